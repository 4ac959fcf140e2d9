-- The per-order payment report groups pay lines by their order's seat count.
-- Joining a year's pay lines to their orders for it costs seconds, so each
-- pay line carries its order's count (the sum of AMOUNT of its sold-ticket
-- rows; null while it has none), kept by the triggers below whoever writes
-- either table, and the sum walks one covering index in its grouping's order.
ALTER TABLE qor_report_paymode_show ADD COLUMN TICKETS INTEGER;

UPDATE qor_report_paymode_show SET TICKETS =
    (SELECT sum(r.AMOUNT) FROM QOR_REPORT_SHOW r
     WHERE r.NODECODE = qor_report_paymode_show.NODECODE AND r.ORDERCODE = qor_report_paymode_show.ORDERCODE);

CREATE TRIGGER QOR_REPORT_PAYMODE_TICKETS_NEW AFTER INSERT ON qor_report_paymode_show
BEGIN
    UPDATE qor_report_paymode_show SET TICKETS =
        (SELECT sum(r.AMOUNT) FROM QOR_REPORT_SHOW r WHERE r.NODECODE = NEW.NODECODE AND r.ORDERCODE = NEW.ORDERCODE)
    WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER QOR_REPORT_SHOW_TICKETS_NEW AFTER INSERT ON QOR_REPORT_SHOW
BEGIN
    UPDATE qor_report_paymode_show SET TICKETS =
        (SELECT sum(r.AMOUNT) FROM QOR_REPORT_SHOW r WHERE r.NODECODE = NEW.NODECODE AND r.ORDERCODE = NEW.ORDERCODE)
    WHERE NODECODE = NEW.NODECODE AND ORDERCODE = NEW.ORDERCODE;
END;

CREATE TRIGGER QOR_REPORT_SHOW_TICKETS_CHANGED AFTER UPDATE OF NODECODE, ORDERCODE, AMOUNT ON QOR_REPORT_SHOW
BEGIN
    UPDATE qor_report_paymode_show SET TICKETS =
        (SELECT sum(r.AMOUNT) FROM QOR_REPORT_SHOW r WHERE r.NODECODE = OLD.NODECODE AND r.ORDERCODE = OLD.ORDERCODE)
    WHERE NODECODE = OLD.NODECODE AND ORDERCODE = OLD.ORDERCODE;
    UPDATE qor_report_paymode_show SET TICKETS =
        (SELECT sum(r.AMOUNT) FROM QOR_REPORT_SHOW r WHERE r.NODECODE = NEW.NODECODE AND r.ORDERCODE = NEW.ORDERCODE)
    WHERE NODECODE = NEW.NODECODE AND ORDERCODE = NEW.ORDERCODE;
END;

CREATE TRIGGER QOR_REPORT_SHOW_TICKETS_GONE AFTER DELETE ON QOR_REPORT_SHOW
BEGIN
    UPDATE qor_report_paymode_show SET TICKETS =
        (SELECT sum(r.AMOUNT) FROM QOR_REPORT_SHOW r WHERE r.NODECODE = OLD.NODECODE AND r.ORDERCODE = OLD.ORDERCODE)
    WHERE NODECODE = OLD.NODECODE AND ORDERCODE = OLD.ORDERCODE;
END;

CREATE INDEX QOR_REPORT_PAYMODE_SUM_IDX ON qor_report_paymode_show (NODECODE, PRODUCTCODE, PAYMODECODE, TICKETS,
                                                                    AccountGroup, AccountTime, amount);
