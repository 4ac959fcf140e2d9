-- Identity types, pay modes and where they are offered, object properties
-- and designated sponsors.

INSERT INTO QOR_MEMBER_IDENTTYPE (NODECODE, IDENTTYPEID, IDENTTYPENAME, CERTIFICATETYPE) VALUES
    ('01', 1, '身份证',         '01'),
    ('01', 2, '护照',           '02'),
    ('01', 3, '军官证',         '03'),
    ('01', 4, '港澳居民来往内地通行证', '04'),
    ('01', 5, '台湾居民来往大陆通行证', '05'),
    ('01', 6, '学生证',         '06');

-- "W" and "Z" are the codes the online payment component collects with.
INSERT INTO QOR_PAYMODE (PayModeCode, CName, EName, Display) VALUES
    ('X', '现金',     'Cash',         '01'),
    ('M', '会员卡',   'Member Card',  '02'),
    ('G', '挂账',     'On Account',   '03'),
    ('W', '微信支付', 'WeChat Pay',   '04'),
    ('Z', '支付宝',   'Alipay',       '05'),
    ('8', '政府补贴', 'Subsidy',      '06');

-- A member receipt is printed for member-card payments.
INSERT INTO QOR_PAYMODE_DISPLAY (PayModeCode, ACTIONMODULE, IsPrintNote)
SELECT p.PayModeCode, m.module, CASE WHEN p.PayModeCode = 'M' THEN 'Y' ELSE 'N' END
FROM QOR_PAYMODE p CROSS JOIN (SELECT '01' AS module UNION ALL SELECT '02' UNION ALL SELECT '03') m;

-- The Nanjing Road sale point sees only its own performances and those it sponsors.
INSERT INTO QOR_OBJECT_PROPERTY_SHOW (NODECODE, OBJECTTYPE, OBJECTCODE, ObjectProperty) VALUES
    ('01', 'G', 'BO002', '1');

INSERT INTO QOR_PRODUCT_DESIGNATED_SPONSOR (NODECODE, PRODUCTCODE, GROUPCODE) VALUES
    ('01', 'P0000004', 'BO002'),
    ('01', 'P0000005', 'BO002'),
    ('01', 'P0000009', 'BO002');
