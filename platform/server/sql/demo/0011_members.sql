-- The demo theatre's member back end: this server answers member searches
-- and consumption posts (mode "Y"); five members with cards, four of them of
-- the Orient ticket centre, one of another centre; purchase limits of the
-- member policy SC08 of La Traviata. The card PINs are drawn when the demo
-- database is made (written to its secrets file beside it), never here.

INSERT INTO QOR_SOAPSERVER_ADDRESS (NODECODE, ADDRESSTYPE, GROUPCODE, ISDEFAULT, WSDL_ADDR, SOAP_ADDR, COMMERCIAL,
                                    PASSWORDKEY, CONNECTJEXBYDB) VALUES
    ('01', 'G', '', 'Y', 'http://127.0.0.1:8089/services/TicketManage?wsdl',
     'http://127.0.0.1:8089/services/TicketManage', '', '', 'Y');

INSERT INTO QOR_MEMBER_CLASS (MEMBER_CLASS_ID, MEMBER_CLASS_NAME) VALUES
    ('1', '金卡会员'),
    ('2', '银卡会员'),
    ('3', '普通会员');

INSERT INTO QOR_MEMBER_CARD_CLASS (MEMBER_CARD_CLASS_ID, MEMBER_CARD_CLASS_NAME) VALUES
    ('01', '储值卡'),
    ('02', '积分卡');

INSERT INTO QOR_MEMBER (MEMBER_ID, NODECODE, MEMBER_CARD_NO, STATUS, FULL_NAME, MEMBER_CLASS_ID, MEMBER_CARD_CLASS_ID,
                        Certificate_Type, id_no, tel_no, mobile_no, contact_address, register_email, balance,
                        recharge_rate, Points, group_code, pay_password, is_one_card, pointsrewardrate, consume_money,
                        cardstatus) VALUES
    (1001, '01', '80000001', '1', '孙丽', '1', '01', '01', '110101198001010011', '01065550100', '13800000001',
     '北京市东城区东四十条 12 号', 'sunli@example.com', 5000, 1, '1200', 'TC001',
     '', 'f', 1, 0, '2'),
    (1002, '01', '80000002', '1', '王芳', '2', '01', '01', '110101198502020022', '01065550100', '13800000002',
     '北京市东城区东四十条 12 号', 'wangfang@example.com', 350.5, 1, '300', 'TC001',
     '', 't', 1, 0, '2'),
    (1003, '01', '80000003', '1', '周强', '3', '02', '02', 'E12345678', '01065550100', '13800000003',
     '北京市东城区东四十条 12 号', 'zhouqiang@example.com', 0, 0, '', 'TC001',
     '', 'f', 1, 0, '2'),
    (1004, '01', '80000004', '0', '吴敏', '1', '01', '01', '110101199003030033', '01065550104', '13800000004',
     '北京市朝阳区建国路 88 号', 'wumin@example.com', 500, 1, '0', 'TC001',
     '', 'f', 1, 0, '3'),
    (1005, '01', '80000005', '1', '赵磊', '2', '01', '01', '110101199504040044', '01065550105', '13800000005',
     '北京市海淀区中关村大街 1 号', 'zhaolei@example.com', 100, 1, '50', 'TC002',
     '', 'f', 1, 0, '2');

-- Gold members may buy four tickets of La Traviata under the member policy, silver two.
INSERT INTO qor_product_member_limit (nodecode, productcode, saleclasscode, member_class_id, MAX_NUM) VALUES
    ('01', 'P0000001', 'SC08', '1', 4),
    ('01', 'P0000001', 'SC08', '2', 2);
