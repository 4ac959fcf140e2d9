-- Sale classes of every performance: one of each policy kind, with their
-- terms per price level and who may use them.

CREATE TEMP TABLE demo_saleclass (
    code TEXT, sortcode TEXT, cname TEXT, ticketnum INTEGER, label TEXT, issuite TEXT, isprinted TEXT,
    isprintoriginally TEXT, term TEXT, levels TEXT, value REAL, expired INTEGER, system INTEGER
);
-- term: which of TOTALPRICES (a share of N list prices), GIFTNUM, DISCOUNT the levels fill.
INSERT INTO demo_saleclass VALUES
    ('SC01', '00', '普通票',       1,  '',         'N', 'Y', 'N', 'DISCOUNT',    'ABCDEFGHJKMN', 100, 0, 1),
    ('SC02', '01', '三人套票',     3,  '套票',     'Y', 'N', 'N', 'TOTALPRICES', 'ABCDEF',       0.8, 0, 1),
    ('SC03', '02', '买二赠一',     2,  '赠一',     'N', 'Y', 'N', 'GIFTNUM',     'CDEFGH',       1,   0, 1),
    ('SC04', '03', '学生票',       1,  '学生',     'N', 'Y', 'N', 'DISCOUNT',    'GHJKMN',       50,  0, 1),
    ('SC05', '03', '团体票(十张)', 10, '团体',     'N', 'Y', 'Y', 'DISCOUNT',    'ABCDEFGHJKMN', 85,  0, 1),
    ('SC06', '05', '网络订单提票', 1,  '提票',     'N', 'Y', 'N', 'DISCOUNT',    'ABCDEFGHJKMN', 100, 0, 1),
    ('SC07', '08', '赠票',         1,  '赠票',     'N', 'N', 'N', 'DISCOUNT',    'ABCDEFGHJKMN', 0,   0, 0),
    ('SC08', '09', '会员九折',     1,  '会员',     'N', 'Y', 'Y', 'DISCOUNT',    'ABCDEFGHJKMN', 90,  0, 1),
    ('SC09', '04', '早鸟票',       1,  '早鸟',     'N', 'Y', 'N', 'DISCOUNT',    'ABCDEFGHJKMN', 70,  1, 1);

INSERT INTO QOR_SALECLASS (NODECODE, PRODUCTCODE, SALECLASSCODE, SORTCODE, CNAME, TICKETNUM, LABEL, APPLYTIME, ENDTIME,
                           ISSUITE, ISPRINTED, ISPRINTORIGINALLY)
SELECT p.NODECODE, p.PRODUCTCODE, c.code, c.sortcode, c.cname, c.ticketnum, c.label,
       datetime('now', 'localtime', 'start of day', '-30 days'),
       CASE WHEN c.expired THEN datetime('now', 'localtime', 'start of day', '-1 days') ELSE p.HAPPENTIME END,
       c.issuite, c.isprinted, c.isprintoriginally
FROM QOR_PRODUCT p CROSS JOIN demo_saleclass c
WHERE EXISTS (SELECT 1 FROM QOR_PRICE_SHOW x WHERE x.NODECODE = p.NODECODE AND x.PRODUCTCODE = p.PRODUCTCODE);

INSERT INTO QOR_SALECLASSLEVEL (NODECODE, PRODUCTCODE, SALECLASSCODE, PRICELEVEL, TOTALPRICES, GIFTNUM, DISCOUNT)
SELECT pr.NODECODE, pr.PRODUCTCODE, c.code, pr.PRICELEVEL,
       CASE WHEN c.term = 'TOTALPRICES' THEN round(pr.PRICE * c.ticketnum * c.value) END,
       CASE WHEN c.term = 'GIFTNUM' THEN CAST(c.value AS INTEGER) END,
       CASE WHEN c.term = 'DISCOUNT' THEN CAST(c.value AS INTEGER) END
FROM QOR_PRICE_SHOW pr JOIN demo_saleclass c ON instr(c.levels, pr.PRICELEVEL) > 0;

-- Who may use a class: the system default where the class has one, and rows
-- for a group and user level ("A" is looked up as "C").
CREATE TEMP TABLE demo_classright (class TEXT, groupcode TEXT, level TEXT, changediscount TEXT, changeprint TEXT, isvalid TEXT);
INSERT INTO demo_classright VALUES
    ('SC01', 'BO001', 'G', 'Y', 'Y', 'Y'),
    ('SC01', 'TC001', 'C', 'Y', 'Y', 'Y'),
    ('SC01', 'DF001', 'C', 'Y', 'Y', 'Y'),
    ('SC04', 'BO002', 'G', 'N', 'N', 'N'),
    ('SC07', 'TC001', 'C', 'Y', 'Y', 'Y'),
    ('SC07', 'DF001', 'C', 'Y', 'Y', 'Y'),
    ('SC07', 'BO001', 'C', 'N', 'Y', 'Y');

INSERT INTO QOR_SALECLASSPRIVILEGES (NODECODE, PRODUCTCODE, OBJECTCODE, GROUPCODE, SALECLASSCODE, SALECLASSLEVEL,
                                     CHANGEDISCOUNT, CHANGEPRINT, ISVALID, OBJECTTYPE)
SELECT l.NODECODE, l.PRODUCTCODE, '(SYSTEM)', '', l.SALECLASSCODE, l.PRICELEVEL, 'N', 'N', 'Y', 'S'
FROM QOR_SALECLASSLEVEL l JOIN demo_saleclass c ON c.code = l.SALECLASSCODE
WHERE c.system
UNION ALL
SELECT l.NODECODE, l.PRODUCTCODE, r.level, r.groupcode, l.SALECLASSCODE, l.PRICELEVEL,
       r.changediscount, r.changeprint, r.isvalid, 'L'
FROM QOR_SALECLASSLEVEL l JOIN demo_classright r ON r.class = l.SALECLASSCODE
UNION ALL
-- The member policy names the member classes "1" (gold) and "2" (silver).
SELECT l.NODECODE, l.PRODUCTCODE, m.code, '', l.SALECLASSCODE, l.PRICELEVEL, 'N', 'N', 'Y', 'M'
FROM QOR_SALECLASSLEVEL l JOIN (SELECT '1' AS code UNION ALL SELECT '2') m
WHERE l.SALECLASSCODE = 'SC08';

DROP TABLE demo_classright;
DROP TABLE demo_saleclass;
