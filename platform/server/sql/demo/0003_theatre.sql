-- The demo theatre: its cities, venues, product classes and performances over
-- the coming weeks, each performance time counted from the day the demo is made.

INSERT INTO QOR_PLACE_CITY (NODECODE, CITYCODE, CNAME, ENAME) VALUES
    ('01', '310000', '上海', 'Shanghai'),
    ('01', '330100', '杭州', 'Hangzhou'),
    ('01', '320100', '南京', 'Nanjing');

INSERT INTO QOR_PLACE (NODECODE, PLACECODE, CNAME, ENAME, CITYCODE, OWNERCODE, GROUPCODE, ORDERNO, ADDRESS, ISVALID) VALUES
    ('01', 'DF001', '东方大剧院歌剧厅', 'Orient Opera Hall',  '310000', 'DF001', 'DF001', '01', '世纪大道1号', 'Y'),
    ('01', 'TY001', '东方体育馆',       'Orient Arena',       '330100', 'DF001', 'DF001', '02', '钱江路88号',  'Y'),
    ('01', 'DF002', '东方大剧院小剧场', 'Orient Studio',      '310000', 'DF001', 'DF001', '03', '世纪大道1号', 'Y'),
    ('01', 'NJ001', '紫金音乐厅',       'Zijin Concert Hall', '320100', 'DF001', 'DF001', '04', '中山路6号',   'N');

INSERT INTO QOR_PRODUCTCLASS (NODECODE, PRODUCTCLASSCODE, CNAME, ENAME) VALUES
    ('01', '0001', '歌剧',   'Opera'),
    ('01', '0002', '舞蹈',   'Dance'),
    ('01', '0003', '音乐会', 'Concert'),
    ('01', '0004', '话剧',   'Drama'),
    ('01', '0005', '儿童剧', 'Children'),
    ('01', '0006', '戏曲',   'Chinese Opera'),
    ('01', '0007', '演唱会', 'Pop Concert');

INSERT INTO QOR_PRODUCT_CHILD (CHILDCODE, DESCRIPTION, OWNERCODE) VALUES
    ('C01', '1.2米以下儿童谢绝入场', 'TC001'),
    ('C02', '儿童一人一票，1.2米以下须有成人陪同', 'TC001');

-- Performances: day offset and clock time from the day the demo is made.
CREATE TEMP TABLE demo_product (
    code TEXT, days INTEGER, clock TEXT, cname TEXT, ename TEXT, class TEXT, place TEXT,
    status TEXT, regie TEXT, creategroup TEXT, createuser TEXT, regtype TEXT, child TEXT,
    entrepreneur TEXT, intro TEXT, curl TEXT, eurl TEXT
);
INSERT INTO demo_product VALUES
    ('P0000001',  2, '+19:30', '歌剧《茶花女》', 'La Traviata', '0001', 'DF001', '5', 'N', 'DF001', 'wangjg', 'N', 'C01',
     '东方大剧院', '威尔第三幕歌剧，意大利语演唱，中文字幕。演出时长约2小时40分钟（含中场休息）。', 'www.orient-theatre.invalid/traviata', 'www.orient-theatre.invalid/en/traviata'),
    ('P0000002',  5, '+19:30', '芭蕾舞剧《天鹅湖》', 'Swan Lake', '0002', 'DF001', '5', 'N', 'DF001', 'wangjg', 'N', 'C01',
     '东方大剧院', '柴可夫斯基四幕芭蕾舞剧，现场交响乐队伴奏。', 'http://www.orient-theatre.invalid/swanlake', ''),
    ('P0000003',  8, '+19:30', '东方交响乐团音乐季开幕音乐会', 'Season Opening Concert', '0003', 'DF001', '5', 'N', 'DF001', 'wangjg', 'S', 'C01',
     '东方交响乐团', '曲目：贝多芬《第七交响曲》、拉赫玛尼诺夫《第二钢琴协奏曲》。', 'https://www.orient-theatre.invalid/season', ''),
    ('P0000004', 12, '+14:00',            '话剧《雷雨》（日场）', 'Thunderstorm (matinee)', '0004', 'DF001', '5', 'N', 'DF001', 'wangjg', 'N', 'C01',
     '东方话剧团', '曹禺经典话剧，四幕。', '', ''),
    ('P0000005', 12, '+19:30', '话剧《雷雨》', 'Thunderstorm', '0004', 'DF001', '6', 'N', 'DF001', 'wangjg', 'O', 'C01',
     '东方话剧团', '曹禺经典话剧，四幕。', '', ''),
    ('P0000006', 16, '+10:00',            '儿童剧《马兰花》', 'The Magic Orchid', '0005', 'DF001', '5', 'N', 'DF001', 'wangjg', 'N', 'C02',
     '东方儿童艺术剧院', '经典童话儿童剧，适合四岁以上儿童观看。预售期内只接受预订。', '', ''),
    ('P0000007', 21, '+19:15', '京剧《霸王别姬》', 'Farewell My Concubine', '0006', 'DF001', '7', 'N', 'DF001', 'wangjg', 'N', 'C01',
     '东方京剧院', '演出信息调整中，暂停售票。', '', ''),
    ('P0000008', 24, '+19:30', '东方大剧院员工专场', 'Staff Performance', '0003', 'DF001', '5', 'Y', 'DF001', 'wangjg', 'S', 'C01',
     '东方大剧院', '剧院内部专场，仅由剧院售票。', '', ''),
    ('P0000009', 18, '+19:00',            '2024巡回演唱会·杭州站', 'Concert Tour Hangzhou', '0007', 'TY001', '5', 'N', 'TC001', 'lina', 'S', NULL,
     '东方票务中心', '体育馆360度舞台，内场站席改座席。', 'www.orient-tickets.invalid/tour', ''),
    ('P0000010', -3, '+19:30', '室内乐之夜', 'Chamber Music Night', '0003', 'DF002', '9', 'N', 'DF001', 'wangjg', 'N', 'C01',
     '东方大剧院', '弦乐四重奏专场。', '', '');

INSERT INTO QOR_PRODUCT (NODECODE, PRODUCTCODE, CNAME, ENAME, HAPPENTIME, DOMAINCODE, MAPCODE, PRODUCTCLASSCODE, PLACECODE,
                         PRODUCTOWNERGROUP, PLACEGROUP, SALEBEGINTIME, SALEENDTIME, CREATEUSER, CREATEGROUP, CHECKUSER,
                         ISSUEUSER, STATUS, ISREGIE, ORDERNO, ENTREPRENEUR, CHINESEURL, ENGLISHURL, PRODUCTINTRO,
                         USERREGTYPE, POINTEDENTREPRENEUR, CHILDCODE)
SELECT '01', d.code, d.cname, d.ename,
       datetime('now', 'localtime', 'start of day', d.days || ' days', d.clock),
       '1', '', d.class, d.place, 'TC001', p.GROUPCODE,
       datetime('now', 'localtime', 'start of day', '-30 days'),
       datetime('now', 'localtime', 'start of day', d.days || ' days', d.clock),
       d.createuser, d.creategroup, 'wangjg', 'wangjg', d.status, d.regie, substr(d.code, 5, 4),
       d.entrepreneur, d.curl, d.eurl, d.intro, d.regtype, '', d.child
FROM demo_product d JOIN QOR_PLACE p ON p.NODECODE = '01' AND p.PLACECODE = d.place;

-- Twelve price levels per performance; the arena has its own list.
CREATE TEMP TABLE demo_level (level TEXT, hall REAL, arena REAL, mark TEXT);
INSERT INTO demo_level VALUES
    ('A', 1280, 1880, 'VIP'), ('B', 980, 1580, ''), ('C', 780, 1280, ''), ('D', 680, 980, ''),
    ('E', 580, 880, ''), ('F', 480, 780, ''), ('G', 380, 680, ''), ('H', 280, 580, ''),
    ('J', 220, 480, ''), ('K', 180, 380, ''), ('M', 120, 280, ''), ('N', 80, 180, '学生');

INSERT INTO QOR_PRICE_SHOW (NODECODE, PRODUCTCODE, PRICELEVEL, PRICE, VIPMARK, PRICEMARK)
SELECT '01', d.code, l.level,
       CASE WHEN d.place = 'TY001' THEN l.arena
            WHEN d.class = '0005' THEN round(l.hall / 2)  -- children's plays cost half
            ELSE l.hall END,
       CASE WHEN l.level = 'A' THEN '贵宾席' ELSE '' END,
       CASE WHEN l.mark = '' THEN CAST(CAST(CASE WHEN d.place = 'TY001' THEN l.arena ELSE l.hall END AS INTEGER) AS TEXT) || '元'
            ELSE l.mark END
FROM demo_product d CROSS JOIN demo_level l
WHERE d.code <> 'P0000010';

-- Sections, floors and rows: the opera hall's stalls (two floors) and
-- balcony, and the arena's one section (field and two tiers of stands).
-- The hall's plan lies in images/ beside the program, plain for the stalls
-- and enciphered for the balcony; the arena's picture is not shipped.
CREATE TEMP TABLE demo_section (place TEXT, code TEXT, cname TEXT, ename TEXT, description TEXT, backpic TEXT,
                                cellrows INTEGER, cellcolumns INTEGER, style TEXT, sectiongroup TEXT, arenaxy TEXT, orderno INTEGER);
INSERT INTO demo_section VALUES
    ('DF001', 'H1', '池座', 'Stalls',  '一层、二层池座',  'hall_plan.png', 42,  64, '0', 'SG01', '0,0',   1),
    ('DF001', 'H2', '楼座', 'Balcony', '三层楼座',        'hall_plan.pic', 28,  64, '0', 'SG02', '0,45',  2),
    ('TY001', 'A1', '场馆', 'Arena',   '内场及一、二层看台', 'arena.jpg', 163, 216, '1', 'SG03', '0,0',   1);

INSERT INTO QOR_SECTION_SHOW (NODECODE, PRODUCTCODE, SECTIONCODE, CNAME, ENAME, DESCRIPTION, EDESCRIPTION, BACKPIC, EXTRASTRING,
                              CELLROWS, CELLCOLUMNS, STYLE, TTC_SECTIONGROUPCODE, ARENAXY, ORDERNO)
SELECT '01', d.code, s.code, s.cname, s.ename, s.description, s.ename, s.backpic, '',
       s.cellrows, s.cellcolumns, s.style, s.sectiongroup, s.arenaxy, s.orderno
FROM demo_product d JOIN demo_section s ON s.place = d.place;

CREATE TEMP TABLE demo_floor (section TEXT, floorno INTEGER, name TEXT, ename TEXT, rows INTEGER);
INSERT INTO demo_floor VALUES
    ('H1', 1, '一层', '1st Floor', 24),
    ('H1', 2, '二层', '2nd Floor', 10),
    ('H2', 3, '三层', '3rd Floor', 8),
    ('A1', 1, '内场', 'Field', 50),
    ('A1', 2, '一层看台', 'Lower Stand', 25),
    ('A1', 3, '二层看台', 'Upper Stand', 25);

INSERT INTO QOR_FLOOR_SHOW (NODECODE, PRODUCTCODE, SECTIONCODE, FLOORNO, NAME, ENAME, EXTRASTRING)
SELECT s.NODECODE, s.PRODUCTCODE, s.SECTIONCODE, f.floorno, f.name, f.ename, ''
FROM QOR_SECTION_SHOW s JOIN demo_floor f ON f.section = s.SECTIONCODE;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)
INSERT INTO QOR_ROW_SHOW (NODECODE, PRODUCTCODE, SECTIONCODE, FLOORNO, ROWNO, NAME, ENAME, ROWKIND)
SELECT fl.NODECODE, fl.PRODUCTCODE, fl.SECTIONCODE, fl.FLOORNO, n.i, n.i || '排', 'Row ' || n.i, 'N'
FROM QOR_FLOOR_SHOW fl
JOIN demo_floor f ON f.section = fl.SECTIONCODE AND f.floorno = fl.FLOORNO
JOIN n ON n.i <= f.rows;

DROP TABLE demo_floor;
DROP TABLE demo_section;
DROP TABLE demo_level;
DROP TABLE demo_product;
