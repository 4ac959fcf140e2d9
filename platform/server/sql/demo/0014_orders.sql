-- Orders waiting in order handling and orders it has handled: bookings made
-- at the box office ("1"), call-centre orders ("2", SYSTEMBOOKING "Y") and
-- web orders ("3"), each with its customer, its price-level rows and its
-- seats. Times count back from the moment the demo is made.
--
-- The seats follow the order: held ("B") while the order is new ("N") or
-- booked ("B"), accounted ("A") once paid ("R"), issued ("O") with their
-- tickets once taken ("A"); a cancelled order ("C", on the web "U") holds
-- none. Order numbers 1-28 of the node are the demo's: the order counter
-- starts after them. The seats lie in the concert, the evening
-- Thunderstorm, the children's play and the arena's stands, so that La
-- Traviata and the arena's field stay wholly free.

-- Who made the order and when, who handled it and how it was paid.
-- ago: days and minutes back from now; fail: the booking lapses that many
-- days ahead at 23:59:59; handled: days back.
CREATE TEMP TABLE demo_order (
    code TEXT, source TEXT, status TEXT, product TEXT, section TEXT, class TEXT, discount INTEGER,
    creategroup TEXT, createuser TEXT, agedays INTEGER, agemins INTEGER, fail INTEGER,
    handler TEXT, handled INTEGER, paymode TEXT, fetchway TEXT, password TEXT,
    clienttype TEXT, member INTEGER, cardno TEXT, invoicehead TEXT
);
INSERT INTO demo_order VALUES
    -- Box-office bookings, taken or lapsed.
    ('01000001', '1', 'B', 'P0000006', 'H1', 'SC01', 100, 'BO001', 'zhangw',   2,  130,    5, NULL,     NULL, NULL, '1', '402881736514', '3', -1,   NULL,       NULL),
    ('01000002', '1', 'B', 'P0000006', 'H1', 'SC08',  90, 'BO002', 'liuy',     1,  300,    4, NULL,     NULL, NULL, '1', '715093264830', '1', 1001, '80000001', NULL),
    ('01000003', '1', 'R', 'P0000003', 'H1', 'SC01', 100, 'BO001', 'zhangw',   6,   45, NULL, 'lina',      3, 'X',  '2', '530618294471', '3', -1,   NULL,       '上海华东电气有限公司'),
    ('01000004', '1', 'A', 'P0000003', 'H1', 'SC01', 100, 'BO002', 'liuy',    10,  200, NULL, 'zhangw',    8, 'X',  '1', '264917305582', '3', -1,   NULL,       NULL),
    ('01000005', '1', 'C', 'P0000006', 'H1', 'SC01', 100, 'BO001', 'zhangw',  20,   15,   -5, NULL,     NULL, NULL, '1', '938260417753', '3', -1,   NULL,       NULL),
    ('0100000R', '1', 'B', 'P0000003', 'H1', 'SC01', 100, 'BO002', 'liuy',     0,  180,    4, NULL,     NULL, NULL, '1', '681524093316', '3', -1,   NULL,       NULL),
    -- Call-centre orders of every group; the last is still being made.
    ('01000006', '2', 'B', 'P0000003', 'H1', 'SC01', 100, 'TC001', 'lina',     1,  190,    3, NULL,     NULL, NULL, '2', NULL,           '3', -1,   NULL,       NULL),
    ('01000007', '2', 'B', 'P0000005', 'H1', 'SC01', 100, 'BO001', 'zhangw',   3,   70,    6, NULL,     NULL, NULL, '1', '157390628844', '3', -1,   NULL,       NULL),
    ('01000008', '2', 'B', 'P0000009', 'A1', 'SC01', 100, 'DF001', 'wangjg',   4,  500,    7, NULL,     NULL, NULL, '3', NULL,           '3', -1,   NULL,       '杭州云帆科技股份有限公司'),
    ('01000009', '2', 'B', 'P0000005', 'H1', 'SC08',  90, 'BO002', 'liuy',     5,   20,    5, NULL,     NULL, NULL, '1', '846201573390', '1', 1002, '80000002', NULL),
    ('0100000A', '2', 'R', 'P0000003', 'H1', 'SC01', 100, 'TC001', 'lina',     7,  610, NULL, 'lina',      6, 'X',  '2', NULL,           '3', -1,   NULL,       NULL),
    ('0100000S', '2', 'R', 'P0000009', 'A1', 'SC01', 100, 'BO002', 'liuy',    28,  240, NULL, 'lina',     27, 'X',  '2', '309175862241', '3', -1,   NULL,       NULL),
    ('0100000B', '2', 'A', 'P0000005', 'H1', 'SC01', 100, 'BO001', 'zhangw',  12,   90, NULL, 'zhangw',    9, 'X',  '1', '572038416695', '3', -1,   NULL,       NULL),
    ('0100000C', '2', 'A', 'P0000009', 'A1', 'SC08',  90, 'TC001', 'lina',    15,  330, NULL, 'lina',     14, 'M',  '1', '493827106658', '1', 1001, '80000001', NULL),
    ('0100000U', '2', 'A', 'P0000003', 'H2', 'SC01', 100, 'DF001', 'wangjg',  22,  100, NULL, 'wangjg',   20, 'X',  '1', NULL,           '3', -1,   NULL,       NULL),
    ('0100000D', '2', 'C', 'P0000003', 'H1', 'SC01', 100, 'TC001', 'lina',     9,  150, NULL, 'lina',      8, NULL, '1', NULL,           '3', -1,   NULL,       NULL),
    ('0100000E', '2', 'C', 'P0000009', 'A1', 'SC01', 100, 'DF001', 'wangjg',  25,  400, NULL, 'wangjg',   24, NULL, '2', NULL,           '3', -1,   NULL,       NULL),
    ('0100000F', '2', 'N', 'P0000003', 'H1', 'SC01', 100, 'TC001', 'lina',     0,   40, NULL, NULL,     NULL, NULL, NULL, NULL,          '3', -1,   NULL,       NULL),
    -- Web orders: new "N", paid online "R", taken "A", cancelled "U"; two of
    -- the WEBQJ channel, whose customers order handling shows masked.
    ('0100000G', '3', 'N', 'P0000009', 'A1', 'SC06', 100, 'TC001', NULL,       0,  125,    2, NULL,     NULL, NULL, '1', '620471935518', '3', -1,   '-1',       NULL),
    ('0100000H', '3', 'N', 'P0000005', 'H1', 'WEBQJ',100, 'TC001', NULL,       1,  260,    3, NULL,     NULL, NULL, '1', '785316240927', '3', -1,   '-1',       NULL),
    ('0100000J', '3', 'N', 'P0000003', 'H2', 'SC06', 100, 'DF001', NULL,       2,  480,    2, NULL,     NULL, NULL, '1', '918462037735', '1', 1003, '80000003', NULL),
    ('0100000T', '3', 'N', 'P0000006', 'H1', 'SC06', 100, 'TC001', NULL,       0,   20,    2, NULL,     NULL, NULL, '1', '236095817463', '3', -1,   '-1',       NULL),
    ('0100000K', '3', 'R', 'P0000009', 'A1', 'SC06', 100, 'TC001', NULL,       3,  350, NULL, NULL,     NULL, 'W',  '2', '457209361184', '3', -1,   '-1',       NULL),
    ('0100000L', '3', 'R', 'P0000005', 'H1', 'WEBQJ',100, 'TC001', NULL,       4,  560, NULL, NULL,     NULL, 'Z',  '1', '864130572296', '3', -1,   '-1',       NULL),
    ('0100000M', '3', 'A', 'P0000003', 'H2', 'SC06', 100, 'TC001', NULL,      11,  210, NULL, 'liuy',      9, 'W',  '1', '391752684407', '3', -1,   '-1',       NULL),
    ('0100000N', '3', 'A', 'P0000009', 'A1', 'SC06', 100, 'TC001', NULL,      18,  290, NULL, 'liuy',     16, 'Z',  '1', '108364927759', '3', -1,   '-1',       NULL),
    ('0100000P', '3', 'U', 'P0000009', 'A1', 'SC06', 100, 'TC001', NULL,       6,  140, NULL, NULL,     NULL, NULL, '1', '742986153320', '3', -1,   '-1',       NULL),
    ('0100000Q', '3', 'U', 'P0000009', 'A1', 'SC06', 100, 'TC001', NULL,     400,   60, NULL, NULL,     NULL, NULL, '1', '563819240076', '3', -1,   '-1',       NULL);

-- The customers. SEX: "F" is 男 and "M" 女, as the booking dialog stores them.
CREATE TEMP TABLE demo_customer (
    code TEXT, cname TEXT, sex TEXT, tel TEXT, cellphone TEXT, identtype INTEGER, identcode TEXT,
    email TEXT, caddress TEXT, comment TEXT, clientlevel TEXT
);
INSERT INTO demo_customer VALUES
    ('01000001', '陈晓明', 'F', '02150381122', '13761205588', 1, '310104198203154417', 'chenxm@example.com', NULL, '带两个孩子', '3'),
    ('01000002', '孙丽',   'M', '01065550100', '13800000001', 1, '110101198001010011', 'sunli@example.com', '北京市东城区东四十条 12 号', NULL, '2'),
    ('01000003', '刘建华', 'F', '02162178800', '13917336201', 1, '310110197511023315', 'ljh@example.com', '上海市杨浦区长阳路 1688 号 3 楼', '工作日送票', '1'),
    ('01000004', '何静',   'M', NULL,          '13601825934', 1, '310101199107287726', NULL, NULL, NULL, '3'),
    ('01000005', '马腾飞', 'F', NULL,          '13524418876', 2, 'E68812034', NULL, NULL, NULL, '3'),
    ('0100000R', '郑雨欣', 'M', NULL,          '15821307745', 1, '310115199905124428', 'zyx@example.com', NULL, NULL, '3'),
    ('01000006', '黄志刚', 'F', '02158821346', '13818850273', 1, '310107196809221239', NULL, '上海市浦东新区张杨路 500 号', '下午送达', '3'),
    ('01000007', '林婉清', 'M', NULL,          '13671930462', 1, '320102198712035526', 'linwq@example.com', NULL, NULL, '3'),
    ('01000008', '杭州云帆科技', 'F', '057187651234', '13957100088', 1, '330106197904183318', 'hr@yunfan.example.com', '杭州市西湖区文三路 90 号', '公司团体观演', '1'),
    ('01000009', '王芳',   'M', '01065550100', '13800000002', 1, '110101198502020022', 'wangfang@example.com', NULL, NULL, '2'),
    ('0100000A', '赵德明', 'F', '02164315570', '13391057724', 1, '310104195603117713', NULL, '上海市徐汇区衡山路 10 号', '请提前电话联系', '3'),
    ('0100000S', '徐丽萍', 'M', '025844123',   '13770923318', 1, '320106197210305524', NULL, '南京市鼓楼区中山北路 30 号', NULL, '3'),
    ('0100000B', '周建国', 'F', NULL,          '13585762019', 3, '军字第 2011035 号', NULL, NULL, NULL, '3'),
    ('0100000C', '孙丽',   'M', '01065550100', '13800000001', 1, '110101198001010011', 'sunli@example.com', NULL, NULL, '2'),
    ('0100000U', '钱伟',   'F', NULL,          '13661728503', 1, '310106198306214415', NULL, NULL, NULL, '3'),
    ('0100000D', '高雪梅', 'M', NULL,          '13917004521', 1, '310112198811056624', NULL, NULL, '客户来电取消', '3'),
    ('0100000E', '吴海涛', 'F', '057186012288', '13806524417', 1, '330102197707134436', NULL, '杭州市上城区解放路 18 号', NULL, '3'),
    ('0100000F', '李思远', 'F', NULL,          '18621947730', 1, '310109199410027731', NULL, NULL, NULL, '3'),
    ('0100000G', '张晓燕', 'M', NULL,          '18516234079', 1, '330104199208197725', 'zxy@example.com', NULL, NULL, '3'),
    ('0100000H', '欧阳娜', 'M', '02168881234', '13912345678', 1, '310105199603182227', 'oyn@example.com', NULL, NULL, '3'),
    ('0100000J', '周强',   'F', '01065550100', '13800000003', 2, 'E12345678', 'zhouqiang@example.com', NULL, NULL, '2'),
    ('0100000T', '唐小雨', 'M', NULL,          '15000681243', 1, '310113201003245528', 'tangxy@example.com', NULL, '儿童一人一票', '3'),
    ('0100000K', '韩磊',   'F', '057188203361', '13735810426', 1, '330108198501226611', 'hanlei@example.com', '杭州市滨江区江南大道 3850 号', '门卫代收', '3'),
    ('0100000L', '林峰',   'F', '02154876612', '13816679025', 1, '310104199011283319', 'linfeng@example.com', NULL, NULL, '3'),
    ('0100000M', '宋佳',   'M', NULL,          '13918206457', 1, '310101199312047722', 'songjia@example.com', NULL, NULL, '3'),
    ('0100000N', '冯博文', 'F', NULL,          '15968113392', 4, 'H02938751', 'fengbw@example.com', NULL, NULL, '3'),
    ('0100000P', '曹雯',   'M', NULL,          '13757162034', 1, '330105199507219928', 'caowen@example.com', NULL, NULL, '3'),
    ('0100000Q', '沈浩',   'F', NULL,          '13588230917', 1, '330103198910056617', 'shenhao@example.com', NULL, NULL, '3');

-- The seats: numbers `first` to `last` of a row (ordinary seats only).
CREATE TEMP TABLE demo_order_seat (code TEXT, floorno INTEGER, rowno INTEGER, first INTEGER, last INTEGER);
INSERT INTO demo_order_seat VALUES
    ('01000001', 1, 16, 1, 4), ('01000002', 1, 17, 1, 2), ('01000003', 1, 5, 1, 2), ('01000004', 1, 5, 3, 4),
    ('01000005', 1, 16, 5, 6), ('0100000R', 1, 7, 1, 4), ('01000006', 1, 8, 1, 4), ('01000007', 2, 3, 1, 2),
    ('01000008', 2, 12, 1, 4), ('01000009', 2, 4, 1, 2), ('0100000A', 1, 6, 1, 2), ('0100000S', 2, 15, 1, 2),
    ('0100000B', 2, 5, 1, 4), ('0100000C', 2, 13, 1, 3), ('0100000U', 3, 5, 1, 3), ('0100000D', 1, 8, 5, 6),
    ('0100000E', 2, 14, 1, 2), ('0100000F', 1, 9, 1, 2), ('0100000G', 2, 20, 1, 2), ('0100000H', 2, 6, 1, 3),
    ('0100000J', 3, 3, 1, 2), ('0100000T', 1, 18, 1, 2), ('0100000K', 2, 21, 1, 4), ('0100000L', 2, 7, 1, 2),
    ('0100000M', 3, 4, 1, 2), ('0100000N', 3, 2, 1, 2), ('0100000P', 2, 22, 1, 2), ('0100000Q', 2, 23, 1, 2);

-- The web channel WEBQJ sells the evening Thunderstorm at list price; no
-- box-office group may sell under it.
INSERT INTO QOR_SALECLASS (NODECODE, PRODUCTCODE, SALECLASSCODE, SORTCODE, CNAME, TICKETNUM, LABEL, APPLYTIME, ENDTIME,
                           ISSUITE, ISPRINTED, ISPRINTORIGINALLY)
SELECT NODECODE, PRODUCTCODE, 'WEBQJ', '00', '网络渠道票', 1, '网络', datetime('now', 'localtime', 'start of day', '-30 days'),
       HAPPENTIME, 'N', 'Y', 'N'
FROM QOR_PRODUCT WHERE NODECODE = '01' AND PRODUCTCODE = 'P0000005';
INSERT INTO QOR_SALECLASSLEVEL (NODECODE, PRODUCTCODE, SALECLASSCODE, PRICELEVEL, DISCOUNT)
SELECT NODECODE, PRODUCTCODE, 'WEBQJ', PRICELEVEL, 100 FROM QOR_PRICE_SHOW WHERE NODECODE = '01' AND PRODUCTCODE = 'P0000005';

CREATE TEMP TABLE demo_pick AS
SELECT o.code, s.SEATCODE AS seatcode, s.PRICELEVEL AS level, s.PRODUCTCODE AS product
FROM demo_order o
JOIN demo_order_seat w ON w.code = o.code
JOIN QOR_SEAT_SHOW s ON s.NODECODE = '01' AND s.PRODUCTCODE = o.product AND s.SECTIONCODE = o.section
 AND s.FLOORNO = w.floorno AND s.ROWNO = w.rowno AND s.SEATNO BETWEEN w.first AND w.last
 AND s.ISADDITION = 'N' AND s.KIND = 'N' AND s.STATUS = 'F';

-- Ticket prices at the switch's whole yuan.
INSERT INTO QOR_ORDER_DISCOUNT_SHOW (NODECODE, ORDERCODE, PRICELEVEL, SEATAMOUNT, DISCOUNT, PRICE, TICKETPRICE,
                                     TOTALPRICE, PRINTORIGINAL)
SELECT '01', o.code, p.level, count(*), o.discount, pr.PRICE, round(pr.PRICE * o.discount / 100.0),
       count(*) * round(pr.PRICE * o.discount / 100.0), 'N'
FROM demo_order o
JOIN demo_pick p ON p.code = o.code
JOIN QOR_PRICE_SHOW pr ON pr.NODECODE = '01' AND pr.PRODUCTCODE = o.product AND pr.PRICELEVEL = p.level
GROUP BY o.code, p.level;

INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, DOMAINCODE, PRODUCTCODE, BARCODE, SECTIONCODE, PRINTTICKET, ORDERSTATUS,
                            ORDERPASSWORD, ENDTIME, RECEIVABLES, SEATCOUNT, SYSTEMBOOKING, CREATENODE, CREATEGROUP,
                            CREATEUSER, CREATETIME, PAYEENODE, PAYEEGROUP, PAYEE, GATHERINGTIME, ISGIFT, ISPRINTPRICE,
                            SALECLASSCODE, ISSUITE, ISPLACERESERVE, ORDERFROM, CLIENTTYPE, MEMBERID, INVOICEHEAD,
                            PAYMODECODE, FETCHWAY, MEMBERCLASSID, ISFEEMEMBER, MEMBERCARDNO, ISBOOK, FAILTIME,
                            ORDERHANDLERUSER, ORDERHANDLERTIME, ISPRINT)
SELECT '01', o.code, pd.DOMAINCODE, o.product,
       o.code || substr('73059182640473829156', 1 + unicode(substr(o.code, 8)) % 5, 16), o.section,
       CASE WHEN o.status IN ('N', 'U') AND o.source <> '1' THEN NULL ELSE '1' END,
       o.status, o.password, pd.HAPPENTIME,
       (SELECT sum(d.TOTALPRICE) FROM QOR_ORDER_DISCOUNT_SHOW d WHERE d.NODECODE = '01' AND d.ORDERCODE = o.code),
       (SELECT count(*) FROM demo_pick p WHERE p.code = o.code),
       CASE o.source WHEN '2' THEN 'Y' ELSE 'N' END,
       '01', o.creategroup, o.createuser,
       datetime('now', 'localtime', (-o.agedays) || ' days', (-o.agemins) || ' minutes'),
       CASE WHEN o.paymode IS NOT NULL THEN '01' END,
       CASE WHEN o.paymode IS NOT NULL THEN coalesce(u.GroupCode, o.creategroup) END,
       CASE WHEN o.paymode IS NOT NULL THEN o.handler END,
       CASE WHEN o.paymode IS NOT NULL THEN
            coalesce(datetime('now', 'localtime', (-o.handled) || ' days', '-30 minutes'),
                     datetime('now', 'localtime', (-o.agedays) || ' days', (-o.agemins + 12) || ' minutes')) END,
       'N', 'Y', o.class, 'N', 'N', o.source, o.clienttype, o.member, o.invoicehead, o.paymode, o.fetchway,
       coalesce((SELECT m.MEMBER_CLASS_ID FROM QOR_MEMBER m WHERE m.MEMBER_ID = o.member), '-1'),
       CASE WHEN o.member > 0 THEN 'N' END, o.cardno,
       CASE WHEN o.source = '1' THEN 'Y' ELSE 'N' END,
       CASE WHEN o.fail IS NOT NULL THEN datetime('now', 'localtime', 'start of day', o.fail || ' days', '+23:59:59') END,
       o.handler,
       CASE WHEN o.handler IS NOT NULL THEN datetime('now', 'localtime', (-o.handled) || ' days', '-30 minutes') END,
       CASE WHEN o.status = 'A' THEN 'Y' ELSE 'N' END
FROM demo_order o
JOIN QOR_PRODUCT pd ON pd.NODECODE = '01' AND pd.PRODUCTCODE = o.product
LEFT JOIN QOR_USER u ON u.UserCode = o.handler;

INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, PKID, ORDERCODE, PRODUCTCODE, CNAME, SEX, CADDRESS, TEL, CLIENTLEVEL,
                                   SALESORT, IDENTTYPEID, IDENTCODE, CELLPHONE, COMMENT, EMAIL)
SELECT '01', 1, c.code, o.product, c.cname, c.sex, c.caddress, c.tel, c.clientlevel,
       (SELECT sc.SORTCODE FROM QOR_SALECLASS sc WHERE sc.NODECODE = '01' AND sc.PRODUCTCODE = o.product
         AND sc.SALECLASSCODE = o.class),
       c.identtype, c.identcode, c.cellphone, c.comment, c.email
FROM demo_customer c JOIN demo_order o ON o.code = c.code;

-- Seats of live orders; a cancelled order's seats stay free.
UPDATE QOR_SEAT_SHOW
SET ORDERCODE = (SELECT p.code FROM demo_pick p WHERE p.seatcode = QOR_SEAT_SHOW.SEATCODE),
    STATUS = (SELECT CASE o.status WHEN 'R' THEN 'A' WHEN 'A' THEN 'O' ELSE 'B' END
              FROM demo_pick p JOIN demo_order o ON o.code = p.code WHERE p.seatcode = QOR_SEAT_SHOW.SEATCODE)
WHERE SEATCODE IN (SELECT p.seatcode FROM demo_pick p JOIN demo_order o ON o.code = p.code
                   WHERE o.status IN ('N', 'B', 'R', 'A'));

-- The pay line and the report rows of every paid order.
INSERT INTO QOR_ORDER_ACCOUNT_SHOW (NODECODE, PKID, ORDERCODE, PAYMODECODE, RELACCEPTABLES)
SELECT NODECODE, 1, ORDERCODE, PAYMODECODE, RECEIVABLES FROM QOR_ORDER_SHOW
WHERE NODECODE = '01' AND ORDERCODE IN (SELECT code FROM demo_order WHERE paymode IS NOT NULL);

INSERT INTO QOR_REPORT_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, PAYMODECODE, AMOUNT, PRICE, SALECLASSCODE, SALESORT,
                             AccountGroup, AccountUser, AccountTime)
SELECT o.NODECODE, o.ORDERCODE, o.PRODUCTCODE, o.PAYMODECODE, o.SEATCOUNT, o.RECEIVABLES, o.SALECLASSCODE,
       (SELECT sc.SORTCODE FROM QOR_SALECLASS sc WHERE sc.NODECODE = o.NODECODE AND sc.PRODUCTCODE = o.PRODUCTCODE
         AND sc.SALECLASSCODE = o.SALECLASSCODE),
       o.PAYEEGROUP, o.PAYEE, o.GATHERINGTIME
FROM QOR_ORDER_SHOW o
WHERE o.NODECODE = '01' AND o.ORDERCODE IN (SELECT code FROM demo_order WHERE paymode IS NOT NULL);

INSERT INTO qor_report_paymode_show (NODECODE, ORDERCODE, PKID, PRODUCTCODE, PAYMODECODE, amount, AccountGroup,
                                     AccountUser, AccountTime)
SELECT NODECODE, ORDERCODE, 1, PRODUCTCODE, PAYMODECODE, RECEIVABLES, PAYEEGROUP, PAYEE, GATHERINGTIME
FROM QOR_ORDER_SHOW
WHERE NODECODE = '01' AND ORDERCODE IN (SELECT code FROM demo_order WHERE paymode IS NOT NULL);

-- The tickets of taken orders, numbered per performance in seat order.
INSERT INTO QOR_TICKET_SHOW (NODECODE, ORDERCODE, SEATCODE, PRODUCTCODE, BARCODE, TICKETSERIAL, PARVALUE, ISGIFT,
                             SALECLASSCODE, PRINTNODE, PRINTGROUP, PRINTUSER, PRINTTIME)
SELECT '01', p.code, p.seatcode, p.product,
       '01' || p.product || substr('000000' || t.serial, -6) || substr('58203917' || p.seatcode, -8),
       t.serial, d.TICKETPRICE, 'N', o.SALECLASSCODE, '01', u.GroupCode, o.ORDERHANDLERUSER, o.ORDERHANDLERTIME
FROM demo_pick p
JOIN (SELECT seatcode, row_number() OVER (PARTITION BY product ORDER BY seatcode) AS serial
      FROM demo_pick WHERE code IN (SELECT code FROM demo_order WHERE status = 'A')) t ON t.seatcode = p.seatcode
JOIN QOR_ORDER_SHOW o ON o.NODECODE = '01' AND o.ORDERCODE = p.code
JOIN QOR_ORDER_DISCOUNT_SHOW d ON d.NODECODE = '01' AND d.ORDERCODE = p.code AND d.PRICELEVEL = p.level
LEFT JOIN QOR_USER u ON u.UserCode = o.ORDERHANDLERUSER;

-- The counters go on after the demo's orders and tickets.
INSERT INTO QOR_SEQUENCE (SEQNAME, SEQKEY, SEQVALUE) VALUES ('ORDER', '01', 28);
INSERT INTO QOR_SEQUENCE (SEQNAME, SEQKEY, SEQVALUE)
SELECT 'TICKET', '01' || PRODUCTCODE, max(TICKETSERIAL) FROM QOR_TICKET_SHOW WHERE NODECODE = '01' GROUP BY PRODUCTCODE;

DROP TABLE demo_pick;
DROP TABLE demo_order_seat;
DROP TABLE demo_customer;
DROP TABLE demo_order;
