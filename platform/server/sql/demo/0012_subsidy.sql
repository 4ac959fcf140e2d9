-- One subsidised performance: the matinee of Thunderstorm is linked to a show
-- of the government-subsidy platform, whose price items cover the five
-- cheapest levels (280, 220, 180, 120 and 80 yuan); the dearer levels are
-- sold without a subsidy and never reported.

INSERT INTO QOR_PRODUCT_XV (PRODUCTCODE, SHOWID, SHOWTIME, SHOWPLACE, SHOWNAME)
SELECT PRODUCTCODE, '6c1f0b52-93d4-4e8a-a7f1-2b5d8e0c4a19', HAPPENTIME, '东方大剧院歌剧厅', '话剧《雷雨》（惠民日场）'
FROM QOR_PRODUCT WHERE NODECODE = '01' AND PRODUCTCODE = 'P0000004';

INSERT INTO qor_xv_price (PRODUCTCODE, SHOWPRICEID, ORIGINALPRICE, DISCOUNTPRICE, SALEPRICE, GETSCORE, SALEDESC) VALUES
    ('P0000004', 'a3e7d2c0-5b81-4f6e-9c2a-0d4b7e1f8a01', 280, 80, 200, 0, '惠民票：每张补贴80元'),
    ('P0000004', 'a3e7d2c0-5b81-4f6e-9c2a-0d4b7e1f8a02', 220, 60, 160, 0, '惠民票：每张补贴60元'),
    ('P0000004', 'a3e7d2c0-5b81-4f6e-9c2a-0d4b7e1f8a03', 180, 50, 130, 0, '惠民票：每张补贴50元'),
    ('P0000004', 'a3e7d2c0-5b81-4f6e-9c2a-0d4b7e1f8a04', 120, 40, 80, 0, '惠民票：每张补贴40元'),
    ('P0000004', 'a3e7d2c0-5b81-4f6e-9c2a-0d4b7e1f8a05', 80, 30, 50, 0, '学生惠民票：每张补贴30元');
