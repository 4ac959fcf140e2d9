-- Sale ceilings and credit companies of the demo theatre: the theatre's own
-- box office may sell a lot, the Nanjing Road sale point little, so its
-- ceiling can be reached; the staff performance stays out of the box
-- office's ceiling.

INSERT INTO QOR_GROUPMAXSALEMONY (NodeCode, GroupCode, GroupName, MaxSaleMoney, ActualSaleMoney, CreateUser,
                                  CreateUserName, CreateTime, GroupOwnerCode, CreateGroup, CreateGroupName) VALUES
    ('01', 'BO001', '大剧院售票处', 500000, 0, 'lina', '李娜', datetime('now', 'localtime', 'start of day', '-30 days'),
     'TC001', '', ''),
    ('01', 'BO002', '南京路售票点', 3000, 0, 'lina', '李娜', datetime('now', 'localtime', 'start of day', '-30 days'),
     'TC001', '', '');

INSERT INTO QOR_GROUPMAXSALEMONY_PRODUCTSET (NodeCode, ProductCode, GroupCode, Style) VALUES
    ('01', 'P0000008', 'BO001', '2');

-- Ten tickets a sale, twenty for the arena concert.
INSERT INTO QOR_MAXSALETICKETNUM (NodeCode, ProductCode, GroupCode, MaxTicketNum) VALUES
    ('01', '', '', 10),
    ('01', 'P0000009', '', 20);

INSERT INTO QOR_CREDIT_COMPONY (NodeCode, COMPONY_CODE, COMPONY_NAME, OwnerCode, ISVALID, CREDIT_MAX_MONEY, CREDIT_MONEY,
                                LINKMAN, TEL, REMARK) VALUES
    ('01', 'CC001', '东方文化传媒有限公司', 'DF001', 'Y', 50000, 12000, '赵敏', '021-58880001', ''),
    ('01', 'CC002', '浦江旅行社',           'DF001', 'Y', 5000,  4500,  '孙磊', '021-58880002', ''),
    ('01', 'CC003', '申城会展服务公司',     'DF001', 'N', 20000, 0,     '周洁', '021-58880003', '合同已到期');
