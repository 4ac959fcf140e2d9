-- Sales for the two reports: the staff performance, the children's play and
-- the concert's balcony sold, taken, booked and cancelled under every pay
-- mode, the two e-ticket channels "Q" and "F" among them. They go on the
-- node's order counter after the order-handling demo's orders (29 to 41),
-- and keep its rules: seats follow the order, paid and taken orders have
-- their pay line and report rows, taken orders their tickets.

-- The e-ticket channels: no module offers them at a till.
INSERT INTO QOR_PAYMODE (PayModeCode, CName, EName, Display) VALUES
    ('Q', '网上银行',   'Online Banking',   '07'),
    ('F', '第三方平台', 'Partner Platform', '08');

CREATE TEMP TABLE rs_order (
    code TEXT, source TEXT, status TEXT, product TEXT, section TEXT, class TEXT,
    creategroup TEXT, createuser TEXT, agedays INTEGER, agemins INTEGER, fail INTEGER,
    handler TEXT, handled INTEGER, paymode TEXT, paid INTEGER, password TEXT,
    floorno INTEGER, rowno INTEGER, first INTEGER, last INTEGER,
    cname TEXT, cellphone TEXT, identcode TEXT
);
INSERT INTO rs_order VALUES
    -- Taken ("A") and paid ("R") orders, one pay mode each.
    ('0100000W', '1', 'A', 'P0000008', 'H1', 'SC01', 'BO001', 'zhangw', 6, 120, NULL, 'zhangw', 5, 'G', 1, '207394815562', 1, 15, 1, 4, '罗志远', '13816620471', '310104198508124413'),
    ('0100000X', '1', 'R', 'P0000008', 'H1', 'SC01', 'BO002', 'liuy',   5,  60, NULL, 'liuy',   4, '8', 1, '318405926673', 1, 15, 5, 6, '许静怡', '13917730582', '310105199202234426'),
    ('0100000Y', '2', 'A', 'P0000008', 'H1', 'SC01', 'TC001', 'lina',   4, 200, NULL, 'lina',   3, 'Q', 1, NULL,           1, 11, 1, 3, '潘建军', '13585541693', '310106197803154435'),
    ('01000010', '2', 'R', 'P0000008', 'H1', 'SC01', 'TC001', 'lina',   3,  90, NULL, 'lina',   2, 'F', 1, NULL,           1, 11, 4, 5, '邓丽君', '13671162704', '310107198912064448'),
    ('01000011', '3', 'A', 'P0000008', 'H1', 'SC06', 'TC001', NULL,     8, 300, NULL, 'liuy',   7, 'W', 1, '429516037784', 1, 12, 1, 2, '谢明', '18516673815', '330102199104174457'),
    ('01000012', '1', 'A', 'P0000006', 'H1', 'SC01', 'BO001', 'zhangw', 7,  30, NULL, 'zhangw', 6, 'F', 1, '530627148895', 1, 19, 1, 2, '韩冰', '13761184926', '310108198607254461'),
    ('01000013', '2', 'A', 'P0000006', 'H1', 'SC01', 'DF001', 'wangjg', 9, 150, NULL, 'wangjg', 8, 'Q', 1, NULL,           1, 19, 3, 4, '曾凡', '13818895037', '310109197909304479'),
    ('01000014', '1', 'A', 'P0000003', 'H2', 'SC01', 'BO002', 'liuy',   5, 210, NULL, 'liuy',   4, 'G', 1, '641738259906', 3, 8, 1, 2, '彭小军', '13917706148', '310110198103054483'),
    ('01000015', '2', 'R', 'P0000003', 'H2', 'SC01', 'TC001', 'lina',   2,  45, NULL, 'lina',   1, '8', 1, NULL,           3, 8, 3, 4, '蒋文', '13585517259', '310112199507164492'),
    -- Booked through the e-ticket channels and WeChat Pay, not yet paid.
    ('01000016', '2', 'B', 'P0000008', 'H1', 'SC01', 'TC001', 'lina',   1,  80,    5, NULL,  NULL, 'W', 0, NULL,           1, 13, 1, 2, '蔡红', '13671128360', '310113198802274415'),
    ('01000017', '2', 'B', 'P0000008', 'H1', 'SC01', 'BO001', 'zhangw', 2, 100,    4, NULL,  NULL, 'Q', 0, '752849360017', 1, 13, 3, 4, '丁伟', '13816639471', '310114197612084426'),
    ('01000018', '2', 'B', 'P0000006', 'H1', 'SC01', 'BO002', 'liuy',   1, 140,    3, NULL,  NULL, 'F', 0, '863950471128', 1, 19, 5, 6, '魏娜', '13917740582', '310115199011194437'),
    -- Cancelled: counted by neither report, holding no seat.
    ('01000019', '2', 'C', 'P0000008', 'H1', 'SC01', 'TC001', 'lina',   3, 250, NULL, 'lina',   2, 'W', 0, NULL,           1, 14, 1, 2, '薛强', '13585562693', '310116198409304448');

CREATE TEMP TABLE rs_pick AS
SELECT o.code, s.SEATCODE AS seatcode, s.PRICELEVEL AS level, s.PRODUCTCODE AS product
FROM rs_order o
JOIN QOR_SEAT_SHOW s ON s.NODECODE = '01' AND s.PRODUCTCODE = o.product AND s.SECTIONCODE = o.section
 AND s.FLOORNO = o.floorno AND s.ROWNO = o.rowno AND s.SEATNO BETWEEN o.first AND o.last
 AND s.ISADDITION = 'N' AND s.KIND = 'N' AND s.STATUS = 'F';

-- List prices at whole yuan.
INSERT INTO QOR_ORDER_DISCOUNT_SHOW (NODECODE, ORDERCODE, PRICELEVEL, SEATAMOUNT, DISCOUNT, PRICE, TICKETPRICE,
                                     TOTALPRICE, PRINTORIGINAL)
SELECT '01', o.code, p.level, count(*), 100, pr.PRICE, round(pr.PRICE), count(*) * round(pr.PRICE), 'N'
FROM rs_order o
JOIN rs_pick p ON p.code = o.code
JOIN QOR_PRICE_SHOW pr ON pr.NODECODE = '01' AND pr.PRODUCTCODE = o.product AND pr.PRICELEVEL = p.level
GROUP BY o.code, p.level;

INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, DOMAINCODE, PRODUCTCODE, BARCODE, SECTIONCODE, PRINTTICKET, ORDERSTATUS,
                            ORDERPASSWORD, ENDTIME, RECEIVABLES, SEATCOUNT, SYSTEMBOOKING, CREATENODE, CREATEGROUP,
                            CREATEUSER, CREATETIME, PAYEENODE, PAYEEGROUP, PAYEE, GATHERINGTIME, ISGIFT, ISPRINTPRICE,
                            SALECLASSCODE, ISSUITE, ISPLACERESERVE, ORDERFROM, CLIENTTYPE, MEMBERID, INVOICEHEAD,
                            PAYMODECODE, FETCHWAY, MEMBERCLASSID, ISFEEMEMBER, MEMBERCARDNO, ISBOOK, FAILTIME,
                            ORDERHANDLERUSER, ORDERHANDLERTIME, ISPRINT)
SELECT '01', o.code, pd.DOMAINCODE, o.product,
       o.code || substr('73059182640473829156', 1 + unicode(substr(o.code, 8)) % 5, 16), o.section, '1',
       o.status, o.password, pd.HAPPENTIME,
       (SELECT sum(d.TOTALPRICE) FROM QOR_ORDER_DISCOUNT_SHOW d WHERE d.NODECODE = '01' AND d.ORDERCODE = o.code),
       (SELECT count(*) FROM rs_pick p WHERE p.code = o.code),
       CASE o.source WHEN '2' THEN 'Y' ELSE 'N' END,
       '01', o.creategroup, o.createuser,
       datetime('now', 'localtime', (-o.agedays) || ' days', (-o.agemins) || ' minutes'),
       CASE WHEN o.paid = 1 THEN '01' END,
       CASE WHEN o.paid = 1 THEN u.GroupCode END,
       CASE WHEN o.paid = 1 THEN o.handler END,
       CASE WHEN o.paid = 1 THEN datetime('now', 'localtime', (-o.handled) || ' days', '-30 minutes') END,
       'N', 'Y', o.class, 'N', 'N', o.source, '3', -1, NULL, o.paymode, '1', '-1', NULL,
       CASE WHEN o.source = '3' THEN '-1' END,
       CASE WHEN o.source = '1' THEN 'Y' ELSE 'N' END,
       CASE WHEN o.fail IS NOT NULL THEN datetime('now', 'localtime', 'start of day', o.fail || ' days', '+23:59:59') END,
       o.handler,
       CASE WHEN o.handler IS NOT NULL THEN datetime('now', 'localtime', (-o.handled) || ' days', '-30 minutes') END,
       CASE WHEN o.status = 'A' THEN 'Y' ELSE 'N' END
FROM rs_order o
JOIN QOR_PRODUCT pd ON pd.NODECODE = '01' AND pd.PRODUCTCODE = o.product
LEFT JOIN QOR_USER u ON u.UserCode = o.handler;

INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, PKID, ORDERCODE, PRODUCTCODE, CNAME, SEX, CLIENTLEVEL, SALESORT,
                                   IDENTTYPEID, IDENTCODE, CELLPHONE)
SELECT '01', 1, o.code, o.product, o.cname, 'F', '3',
       (SELECT sc.SORTCODE FROM QOR_SALECLASS sc WHERE sc.NODECODE = '01' AND sc.PRODUCTCODE = o.product
         AND sc.SALECLASSCODE = o.class),
       1, o.identcode, o.cellphone
FROM rs_order o;

-- Seats of live orders; the cancelled order's stay free.
UPDATE QOR_SEAT_SHOW
SET ORDERCODE = (SELECT p.code FROM rs_pick p WHERE p.seatcode = QOR_SEAT_SHOW.SEATCODE),
    STATUS = (SELECT CASE o.status WHEN 'R' THEN 'A' WHEN 'A' THEN 'O' ELSE 'B' END
              FROM rs_pick p JOIN rs_order o ON o.code = p.code WHERE p.seatcode = QOR_SEAT_SHOW.SEATCODE)
WHERE SEATCODE IN (SELECT p.seatcode FROM rs_pick p JOIN rs_order o ON o.code = p.code WHERE o.status <> 'C');

-- The pay line and the report rows of every paid order.
INSERT INTO QOR_ORDER_ACCOUNT_SHOW (NODECODE, PKID, ORDERCODE, PAYMODECODE, RELACCEPTABLES)
SELECT NODECODE, 1, ORDERCODE, PAYMODECODE, RECEIVABLES FROM QOR_ORDER_SHOW
WHERE NODECODE = '01' AND ORDERCODE IN (SELECT code FROM rs_order WHERE paid = 1);

INSERT INTO QOR_REPORT_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, PAYMODECODE, AMOUNT, PRICE, SALECLASSCODE, SALESORT,
                             AccountGroup, AccountUser, AccountTime)
SELECT o.NODECODE, o.ORDERCODE, o.PRODUCTCODE, o.PAYMODECODE, o.SEATCOUNT, o.RECEIVABLES, o.SALECLASSCODE,
       (SELECT sc.SORTCODE FROM QOR_SALECLASS sc WHERE sc.NODECODE = o.NODECODE AND sc.PRODUCTCODE = o.PRODUCTCODE
         AND sc.SALECLASSCODE = o.SALECLASSCODE),
       o.PAYEEGROUP, o.PAYEE, o.GATHERINGTIME
FROM QOR_ORDER_SHOW o
WHERE o.NODECODE = '01' AND o.ORDERCODE IN (SELECT code FROM rs_order WHERE paid = 1);

INSERT INTO qor_report_paymode_show (NODECODE, ORDERCODE, PKID, PRODUCTCODE, PAYMODECODE, amount, AccountGroup,
                                     AccountUser, AccountTime)
SELECT NODECODE, ORDERCODE, 1, PRODUCTCODE, PAYMODECODE, RECEIVABLES, PAYEEGROUP, PAYEE, GATHERINGTIME
FROM QOR_ORDER_SHOW
WHERE NODECODE = '01' AND ORDERCODE IN (SELECT code FROM rs_order WHERE paid = 1);

-- The tickets of taken orders, numbered on after the performance's earlier tickets.
INSERT INTO QOR_TICKET_SHOW (NODECODE, ORDERCODE, SEATCODE, PRODUCTCODE, BARCODE, TICKETSERIAL, PARVALUE, ISGIFT,
                             SALECLASSCODE, PRINTNODE, PRINTGROUP, PRINTUSER, PRINTTIME)
SELECT '01', p.code, p.seatcode, p.product,
       '01' || p.product || substr('000000' || t.serial, -6) || substr('64913027' || p.seatcode, -8),
       t.serial, d.TICKETPRICE, 'N', o.SALECLASSCODE, '01', u.GroupCode, o.ORDERHANDLERUSER, o.ORDERHANDLERTIME
FROM rs_pick p
JOIN (SELECT r.seatcode, coalesce((SELECT max(x.TICKETSERIAL) FROM QOR_TICKET_SHOW x WHERE x.NODECODE = '01'
                                   AND x.PRODUCTCODE = r.product), 0)
                         + row_number() OVER (PARTITION BY r.product ORDER BY r.seatcode) AS serial
      FROM rs_pick r WHERE r.code IN (SELECT code FROM rs_order WHERE status = 'A')) t ON t.seatcode = p.seatcode
JOIN QOR_ORDER_SHOW o ON o.NODECODE = '01' AND o.ORDERCODE = p.code
JOIN QOR_ORDER_DISCOUNT_SHOW d ON d.NODECODE = '01' AND d.ORDERCODE = p.code AND d.PRICELEVEL = p.level
LEFT JOIN QOR_USER u ON u.UserCode = o.ORDERHANDLERUSER;

-- The counters go on after these orders and tickets.
UPDATE QOR_SEQUENCE SET SEQVALUE = 41 WHERE SEQNAME = 'ORDER' AND SEQKEY = '01';
INSERT INTO QOR_SEQUENCE (SEQNAME, SEQKEY, SEQVALUE)
SELECT 'TICKET', '01' || PRODUCTCODE, max(TICKETSERIAL) FROM QOR_TICKET_SHOW WHERE NODECODE = '01' GROUP BY PRODUCTCODE
ON CONFLICT (SEQNAME, SEQKEY) DO UPDATE SET SEQVALUE = excluded.SEQVALUE;

DROP TABLE rs_pick;
DROP TABLE rs_order;
