-- System switches of the demo node.

INSERT INTO QOR_SYSINFO_SHOW (NodeCode, CUSTOMMODULE, CName, ISVALID, DATEVALUE) VALUES
    ('01', 'MEMBERSYSENABLE',      '启用会员系统',             'Y', NULL),
    ('01', 'POSTMEMBERPURCHAINFO', '上传会员消费信息',         'Y', NULL),
    ('01', 'POSTTICKETPRICE_SORT', '票价取整方式',             '1', NULL),
    ('01', 'COUNT_DOWN',           '售票锁座时间(分钟)',       '5', NULL),
    ('01', 'ORDER_VALID_DAY',      '预订单有效天数',           'Y', NULL),
    ('01', 'CONTROLOUTPRINTKIND',  '订单取票多订单合并出票',   'Y', NULL),
    ('01', 'IsMultiplePayments',   '多种支付方式报表',         'Y', '1');
