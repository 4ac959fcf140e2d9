-- Roads of order handling and product management that the demo's other
-- data leaves closed.
--
-- A member order is taken by an operator of the member's ticket centre (the
-- member search runs within the login sub-owner): the theatre (DF001) keeps
-- a member of its own, 方云帆, whose company's call-centre booking wangjg
-- takes; zhangw's call-centre booking 01000007 is made for 周强 of the
-- Orient ticket centre.

INSERT INTO QOR_MEMBER (MEMBER_ID, NODECODE, MEMBER_CARD_NO, STATUS, FULL_NAME, MEMBER_CLASS_ID, MEMBER_CARD_CLASS_ID,
                        Certificate_Type, id_no, tel_no, mobile_no, contact_address, register_email, balance,
                        recharge_rate, Points, group_code, pay_password, is_one_card, pointsrewardrate, consume_money,
                        cardstatus) VALUES
    (1006, '01', '80000006', '1', '方云帆', '1', '01', '01', '330106197904183318', '057187651234', '13957100088',
     '杭州市西湖区文三路 90 号', 'fangyf@yunfan.example.com', 2000, 1, '600', 'DF001', '', 'f', 1, 0, '2');

UPDATE QOR_ORDER_SHOW SET CLIENTTYPE = '1', MEMBERID = 1006, MEMBERCLASSID = '1', ISFEEMEMBER = 'N',
                          MEMBERCARDNO = '80000006'
WHERE NODECODE = '01' AND ORDERCODE = '01000008';
UPDATE QOR_ORDER_CLIENT_SHOW SET CNAME = '方云帆' WHERE NODECODE = '01' AND ORDERCODE = '01000008';

UPDATE QOR_ORDER_SHOW SET CLIENTTYPE = '1', MEMBERID = 1003, MEMBERCLASSID = '3', ISFEEMEMBER = 'N',
                          MEMBERCARDNO = '80000003'
WHERE NODECODE = '01' AND ORDERCODE = '01000007';
UPDATE QOR_ORDER_CLIENT_SHOW SET CNAME = '周强', SEX = 'F', TEL = '01065550100', CELLPHONE = '13800000003',
                                 IDENTTYPEID = 2, IDENTCODE = 'E12345678', EMAIL = 'zhouqiang@example.com'
WHERE NODECODE = '01' AND ORDERCODE = '01000007';

-- Two paid call-centre orders behind one order password: 订单精确查询 by it
-- opens 订单取票-多订单.
UPDATE QOR_ORDER_SHOW SET ORDERPASSWORD = '309175862241' WHERE NODECODE = '01' AND ORDERCODE = '0100000A';

-- The subsidy desk: the group TVRK (a sale point of the ticket centre) and
-- its clerk, with a draft of his own to link to a subsidy show.
INSERT INTO QOR_GROUP (NodeCode, GroupCode, CName, EName, GroupType, OwnerCode, ISVALID) VALUES
    ('01', 'TVRK', '惠民票务服务站', 'Subsidy Ticket Desk', 'S', 'TC001', 'Y');
INSERT INTO QOR_USER (UserCode, UserId, NodeCode, GroupCode, CName, EName, UserLevel, ISVALID) VALUES
    ('zhaoxv', 1006, '01', 'TVRK', '赵旭', 'Zhao Xu', 'G', 'Y');

INSERT INTO QOR_SYS_PRIVILEGE (NodeCode, ModuleCode, ObjectType, ObjectCode, PrivilegeName, IsValid) VALUES
    ('01', '2', 'G', 'TVRK', 'CanSelectMember', 'Y'),
    ('01', '2', 'G', 'TVRK', 'CanViewOrders2',  'Y'),
    ('01', '2', 'G', 'TVRK', 'CanHandleOrder',  'Y');

INSERT INTO QOR_PRODUCT (NODECODE, PRODUCTCODE, CNAME, ENAME, HAPPENTIME, DOMAINCODE, MAPCODE, PRODUCTCLASSCODE, PLACECODE,
                         PRODUCTOWNERGROUP, PLACEGROUP, SALEBEGINTIME, SALEENDTIME, SEATAMOUNT, SALEDAMOUNT, CREATEUSER,
                         CREATEGROUP, STATUS, ISREGIE, HASPRINTED, ORDERNO, ENTREPRENEUR, BOOKINGAMOUNT, HOLDEDAMOUNT,
                         GIFTAMOUNT, USERREGTYPE, ENTREPRENEURPROPERTYCODE, PRODUCTSALECLASSCODE, PRODUCTPROPERTYCODE,
                         CHILDCODE)
SELECT '01', 'P0000108', '儿童剧《马兰花》惠民专场', '', datetime('now', 'localtime', 'start of day', '+45 days', '+14:00'),
       '1', '', '0005', 'DF001', 'TC001', p.GROUPCODE, datetime('now', 'localtime', 'start of day', '+1 days'),
       datetime('now', 'localtime', 'start of day', '+45 days', '+14:00'), 0, 0, 'zhaoxv', 'TVRK', '1', 'N', 'N',
       '0108', '东方大剧院', 0, 0, 0, 'N', '01', '01', '02', 'C01'
FROM QOR_PLACE p WHERE p.NODECODE = '01' AND p.PLACECODE = 'DF001';
