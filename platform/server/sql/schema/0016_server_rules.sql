-- Failed logins per user code as typed, kept by the server so that every
-- connection and process counts the same tries. RETRYAT: when the next try is
-- heard (the clock's days); a successful login removes the row.
CREATE TABLE QOR_LOGIN_FAILURE (
    USERCODE VARCHAR(64) NOT NULL PRIMARY KEY,
    FAILURES INTEGER     NOT NULL DEFAULT 0,
    RETRYAT  REAL        NOT NULL DEFAULT 0
);

-- The customers of orders as order handling and the box office read them
-- through the pipe: for a web sale (sale class WEBQJ) the name keeps its first
-- character, the phones and the certificate number lose their first seven
-- characters. The pipe reads the table's own columns as NULL, so this view is
-- the one road to them; QOR_MASKNAME is the server's.
-- One table and no join, so that a search joining it reads it by its key.
CREATE VIEW QOR_ORDER_CLIENT_MASKED AS
SELECT c.NODECODE, c.PKID, c.ORDERCODE, c.PRODUCTCODE,
       CASE WHEN (SELECT o.SALECLASSCODE FROM QOR_ORDER_SHOW o WHERE o.NODECODE = c.NODECODE
                  AND o.ORDERCODE = c.ORDERCODE) = 'WEBQJ' THEN QOR_MASKNAME(c.CNAME) ELSE c.CNAME END AS CNAME,
       c.ENAME, c.SEX, c.CADDRESS, c.EADDRESS,
       CASE WHEN (SELECT o.SALECLASSCODE FROM QOR_ORDER_SHOW o WHERE o.NODECODE = c.NODECODE
                  AND o.ORDERCODE = c.ORDERCODE) = 'WEBQJ' THEN '*******' || substr(c.TEL, 8) ELSE c.TEL END AS TEL,
       c.CLIENTLEVEL, c.SALESORT, c.REMARK, c.IDENTTYPEID,
       CASE WHEN (SELECT o.SALECLASSCODE FROM QOR_ORDER_SHOW o WHERE o.NODECODE = c.NODECODE
                  AND o.ORDERCODE = c.ORDERCODE) = 'WEBQJ' THEN '*******' || substr(c.IDENTCODE, 8)
            ELSE c.IDENTCODE END AS IDENTCODE,
       CASE WHEN (SELECT o.SALECLASSCODE FROM QOR_ORDER_SHOW o WHERE o.NODECODE = c.NODECODE
                  AND o.ORDERCODE = c.ORDERCODE) = 'WEBQJ' THEN '*******' || substr(c.CELLPHONE, 8)
            ELSE c.CELLPHONE END AS CELLPHONE,
       c.COMMENT, c.EMAIL
FROM QOR_ORDER_CLIENT_SHOW c;
