-- The order and seat states checked by plain comparisons: SQLite builds a
-- list of three or more values as a table of its own for each row a check
-- judges, that is on every seat lock, release and order write. The states
-- allowed stay the same, and every row is kept as it is.
PRAGMA writable_schema = ON;

UPDATE sqlite_schema
SET sql = replace(sql, 'CHECK (ORDERSTATUS IN (''N'', ''B'', ''P'', ''R'', ''A'', ''O'', ''C'', ''U''))',
                  'CHECK (ORDERSTATUS = ''N'' OR ORDERSTATUS = ''B'' OR ORDERSTATUS = ''P'' OR ORDERSTATUS = ''R'' ' ||
                  'OR ORDERSTATUS = ''A'' OR ORDERSTATUS = ''O'' OR ORDERSTATUS = ''C'' OR ORDERSTATUS = ''U'')')
WHERE type = 'table' AND name = 'QOR_ORDER_SHOW';

-- A change of the schema's own tables counts for every other connection,
-- which reads the definitions again; this one reads them again at once.
CREATE TABLE QOR_STATUS_CHECKS_STEP (X INTEGER);
DROP TABLE QOR_STATUS_CHECKS_STEP;
PRAGMA writable_schema = RESET;

-- Refused when a definition did not take its new check.
CREATE TEMP TABLE QOR_STATUS_CHECKS_DONE (CHECKS INTEGER CHECK (CHECKS = 1));
INSERT INTO QOR_STATUS_CHECKS_DONE
SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'QOR_ORDER_SHOW'
   AND sql LIKE '%QOR\_ORDER\_STATUS\_CHECK CHECK (ORDERSTATUS = ''N'' OR %' ESCAPE '\';
DROP TABLE QOR_STATUS_CHECKS_DONE;
