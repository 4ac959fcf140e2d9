-- Product management's demo: the property lists, who audits and issues, and
-- performances in every status for the operators' different views of the
-- list (wangjg "A" and lina "C" see all; zhangw and liuy, level "G", see
-- their group's, their ticket centre's and the ones their group sponsors).

INSERT INTO QOR_ENTREPRENEUR_PROPERTY (NODECODE, CODE, CNAME, ENAME) VALUES
    ('01', '01', '国有院团', 'State-owned'),
    ('01', '02', '民营院团', 'Private'),
    ('01', '03', '中外合作', 'Joint venture');

INSERT INTO QOR_PRODUCT_SALE_CLASS (NODECODE, CODE, CNAME, ENAME) VALUES
    ('01', '01', '自营', 'Own sale'),
    ('01', '02', '代理', 'Agency'),
    ('01', '03', '联合销售', 'Joint sale');

INSERT INTO QOR_PRODUCT_PROPERTY (NODECODE, PRODUCTPROPERTYCODE, CNAME, ENAME) VALUES
    ('01', '01', '商业演出', 'Commercial'),
    ('01', '02', '公益演出', 'Charity'),
    ('01', '03', '内部演出', 'Internal');

INSERT INTO QOR_PRODUCT_OPERATOR (NODECODE, USERCODE, ROLE) VALUES
    ('01', 'wangjg', 'A'),
    ('01', 'wangjg', 'I'),
    ('01', 'lina', 'A');

UPDATE QOR_PRODUCT SET ENTREPRENEURPROPERTYCODE = '01', PRODUCTSALECLASSCODE = '01', PRODUCTPROPERTYCODE = '01'
WHERE NODECODE = '01' AND ENTREPRENEURPROPERTYCODE IS NULL;

CREATE TEMP TABLE demo_plan (
    code TEXT, days INTEGER, clock TEXT, cname TEXT, class TEXT, place TEXT, status TEXT,
    createuser TEXT, creategroup TEXT, ownergroup TEXT, checkuser TEXT, issueuser TEXT, saleclass TEXT
);
INSERT INTO demo_plan VALUES
    ('P0000101', 30, '+19:30', '新春音乐会（筹备）',     '0003', 'DF001', '1', 'zhangw',   'BO001', 'TC001', NULL,       NULL,     '02'),
    ('P0000102', 33, '+19:30', '舞剧《朱鹮》',           '0002', 'DF001', '2', 'zhangw',   'BO001', 'TC001', NULL,       NULL,     '02'),
    ('P0000103', 36, '+19:30', '音乐剧《猫》中文版',     '0004', 'DF001', '3', 'lina',     'TC001', 'TC001', 'wangjg',   NULL,     '01'),
    ('P0000104', 40, '+19:30', '民族管弦乐专场',         '0003', 'DF002', '4', 'wangjg',   'DF001', 'BO001', 'wangjg  ', 'wangjg', '01'),
    ('P0000105', 44, '+14:00', '相声专场（已作废）',     '0004', 'DF002', '0', 'liuy',     'BO002', 'TC001', NULL,       NULL,     '02'),
    ('P0000106', 48, '+19:30', '南京路读书会朗诵专场',   '0004', 'DF002', '1', 'liuy',     'BO002', 'TC001', NULL,       NULL,     '02'),
    ('P0000107', 52, '+19:30', '爵士之夜（已取消）',     '0003', 'DF002', '8', 'wangjg',   'DF001', 'TC001', 'lina    ', 'wangjg', '01');

INSERT INTO QOR_PRODUCT (NODECODE, PRODUCTCODE, CNAME, ENAME, HAPPENTIME, DOMAINCODE, MAPCODE, PRODUCTCLASSCODE, PLACECODE,
                         PRODUCTOWNERGROUP, PLACEGROUP, SALEBEGINTIME, SALEENDTIME, SEATAMOUNT, SALEDAMOUNT, CREATEUSER,
                         CREATEGROUP, CHECKUSER, ISSUEUSER, STATUS, ISREGIE, HASPRINTED, ORDERNO, ENTREPRENEUR,
                         BOOKINGAMOUNT, HOLDEDAMOUNT, GIFTAMOUNT, USERREGTYPE, ENTREPRENEURPROPERTYCODE,
                         PRODUCTSALECLASSCODE, PRODUCTPROPERTYCODE, CHILDCODE)
SELECT '01', d.code, d.cname, '', datetime('now', 'localtime', 'start of day', d.days || ' days', d.clock),
       '1', '', d.class, d.place, d.ownergroup, p.GROUPCODE,
       datetime('now', 'localtime', 'start of day', '+1 days'),
       datetime('now', 'localtime', 'start of day', d.days || ' days', d.clock),
       0, 0, d.createuser, d.creategroup, d.checkuser, d.issueuser, d.status, 'N', 'N', substr(d.code, 5, 4),
       '东方大剧院', 0, 0, 0, 'N', '01', d.saleclass, '01', 'C01'
FROM demo_plan d JOIN QOR_PLACE p ON p.NODECODE = '01' AND p.PLACECODE = d.place;

-- The audited musical has its price list already (the hall's twelve levels).
INSERT INTO QOR_PRICE_SHOW (NODECODE, PRODUCTCODE, PRICELEVEL, PRICE, VIPMARK, PRICEMARK)
SELECT NODECODE, 'P0000103', PRICELEVEL, PRICE, VIPMARK, PRICEMARK FROM QOR_PRICE_SHOW
WHERE NODECODE = '01' AND PRODUCTCODE = 'P0000001';

-- The box office of the theatre sponsors the musical of the ticket centre.
INSERT INTO QOR_PRODUCT_DESIGNATED_SPONSOR (NODECODE, PRODUCTCODE, GROUPCODE) VALUES
    ('01', 'P0000103', 'BO001');

-- New performances take codes after the demo's.
INSERT INTO QOR_SEQUENCE (SEQNAME, SEQKEY, SEQVALUE) VALUES ('PRODUCT', '01', 200);

DROP TABLE demo_plan;
