-- The order's integrity in the schema itself: every seat held by an order,
-- every pay line, price-level row, ticket and customer row belongs to an
-- order that exists, and the order and seat states are the ones the server
-- knows (orders: N new, B booked, P being paid, R paid, A accounted,
-- O issued, C cancelled, U a web order cancelled; seats: F free, B held,
-- A accounted, O issued). The foreign keys are checked at commit, as an
-- operation writes an order's rows in the order it likes.
--
-- The constraints are added to the tables' own definitions, which changes
-- nothing of what is stored: every row is kept as it is, and the
-- constraints hold for every row written from now on. The last statements
-- make every connection read the new definitions, and refuse the migration
-- when a definition did not take its constraint.
PRAGMA writable_schema = ON;

UPDATE sqlite_schema
SET sql = rtrim(substr(sql, 1, length(sql) - length(') WITHOUT ROWID')), char(10, 13, 32)) || ',
    CONSTRAINT QOR_ORDER_STATUS_CHECK CHECK (ORDERSTATUS IN (''N'', ''B'', ''P'', ''R'', ''A'', ''O'', ''C'', ''U''))
) WITHOUT ROWID'
WHERE type = 'table' AND name = 'QOR_ORDER_SHOW' AND sql LIKE '%) WITHOUT ROWID';

UPDATE sqlite_schema
SET sql = rtrim(substr(rtrim(sql, char(10, 13, 32)), 1, length(rtrim(sql, char(10, 13, 32))) - 1), char(10, 13, 32)) ||
    CASE WHEN name = 'QOR_SEAT_SHOW'
         THEN ',
    CONSTRAINT QOR_SEAT_STATUS_CHECK CHECK (STATUS IN (''F'', ''B'', ''A'', ''O''))'
         ELSE '' END || ',
    CONSTRAINT ' || name || '_ORDER_FK FOREIGN KEY (NODECODE, ORDERCODE)
        REFERENCES QOR_ORDER_SHOW (NODECODE, ORDERCODE) DEFERRABLE INITIALLY DEFERRED
)'
WHERE type = 'table'
  AND name IN ('QOR_SEAT_SHOW', 'QOR_ORDER_ACCOUNT_SHOW', 'QOR_ORDER_DISCOUNT_SHOW', 'QOR_TICKET_SHOW',
               'QOR_ORDER_CLIENT_SHOW')
  AND rtrim(sql, char(10, 13, 32)) LIKE '%)' AND sql NOT LIKE '%WITHOUT ROWID';

-- A change of the schema's own tables counts for every other connection,
-- which reads the definitions again; this one reads them again at once.
CREATE TABLE QOR_ORDER_INTEGRITY_STEP (X INTEGER);
DROP TABLE QOR_ORDER_INTEGRITY_STEP;
PRAGMA writable_schema = RESET;

CREATE TEMP TABLE QOR_ORDER_INTEGRITY_DONE (CONSTRAINTS INTEGER CHECK (CONSTRAINTS = 7));
INSERT INTO QOR_ORDER_INTEGRITY_DONE
SELECT (SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN ('QOR_ORDER_SHOW', 'QOR_SEAT_SHOW')
        AND sql LIKE '%\_STATUS\_CHECK CHECK%' ESCAPE '\')
     + (SELECT count(DISTINCT m.name) FROM sqlite_schema m, pragma_foreign_key_list(m.name) f
        WHERE m.type = 'table' AND f."table" = 'QOR_ORDER_SHOW'
        AND m.name IN ('QOR_SEAT_SHOW', 'QOR_ORDER_ACCOUNT_SHOW', 'QOR_ORDER_DISCOUNT_SHOW', 'QOR_TICKET_SHOW',
                       'QOR_ORDER_CLIENT_SHOW'));
DROP TABLE QOR_ORDER_INTEGRITY_DONE;
