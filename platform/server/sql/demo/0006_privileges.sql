-- What each demo operator may do with each performance, and the reserve
-- kinds each group may sell.
--
-- Everyone may sell and book; the ticket centre's managers (level "C") and
-- the theatre's manager have every right; the senior clerk at the theatre's
-- box office has his own rights; the Nanjing Road sale point has group rows.
-- Exceptions: P0000004 withholds sale from the theatre box office's group
-- (zhangw's own rows still decide for him), P0000005 withholds booking from
-- Nanjing Road, P0000006 may only be booked, P0000007 (held for a change)
-- may be neither.

CREATE TEMP TABLE demo_right (objecttype TEXT, objectcode TEXT, actions TEXT);
INSERT INTO demo_right VALUES
    ('D', '',       '12'),
    ('L', 'C',      '128CGHJK'),
    ('U', 'wangjg', '128CGHJK'),
    ('U', 'zhangw', '128CGK'),
    ('G', 'BO001',  '128'),
    ('G', 'BO002',  '12');

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8)
INSERT INTO QOR_PRODUCT_PRIVILEGE (NODECODE, PRODUCTCODE, ObjectType, ObjectCode, ACTIONCODE, IsValid)
SELECT p.NODECODE, p.PRODUCTCODE, r.objecttype, r.objectcode, substr(r.actions, n.i, 1), 'Y'
FROM QOR_PRODUCT p CROSS JOIN demo_right r JOIN n ON n.i <= length(r.actions)
WHERE p.PRODUCTCODE <> 'P0000010'
  AND NOT (p.PRODUCTCODE = 'P0000006' AND substr(r.actions, n.i, 1) = '1');

UPDATE QOR_PRODUCT_PRIVILEGE SET IsValid = 'N'
WHERE PRODUCTCODE = 'P0000004' AND ObjectType = 'G' AND ObjectCode = 'BO001' AND ACTIONCODE = '1';
UPDATE QOR_PRODUCT_PRIVILEGE SET IsValid = 'N'
WHERE PRODUCTCODE = 'P0000005' AND ObjectType = 'G' AND ObjectCode = 'BO002' AND ACTIONCODE = '2';

DROP TABLE demo_right;

-- Reserve kinds per group on every performance with seats.
CREATE TEMP TABLE demo_reserve (groupcode TEXT, kinds TEXT);
INSERT INTO demo_reserve VALUES
    ('BO001', 'EKW'),
    ('TC001', 'E12345'),
    ('BO002', 'T'),
    ('DF001', 'EFKHTW');

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 11)
INSERT INTO qor_reserve_privilege (NodeCode, ProductCode, ObjectCode, PrivilegeType, ReserveCode)
SELECT p.NODECODE, p.PRODUCTCODE, r.groupcode, 'S', substr(r.kinds, n.i, 1)
FROM QOR_PRODUCT p CROSS JOIN demo_reserve r JOIN n ON n.i <= length(r.kinds)
WHERE p.SEATAMOUNT > 0;

DROP TABLE demo_reserve;
