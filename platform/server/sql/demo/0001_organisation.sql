-- The demo theatre's node, groups and operators. Passwords are set when the
-- demo database is made, never here.

INSERT INTO QOR_NODE (NodeCode, CName) VALUES ('01', '东方大剧院');

INSERT INTO QOR_GROUP (NodeCode, GroupCode, CName, EName, GroupType, OwnerCode, ISVALID) VALUES
    ('01', 'DF001', '东方大剧院', 'Orient Grand Theatre', 'A', 'DF001', 'Y'),
    ('01', 'TC001', '东方票务中心', 'Orient Ticket Centre', 'C', 'DF001', 'Y'),
    ('01', 'BO001', '大剧院售票处', 'Theatre Box Office', 'S', 'TC001', 'Y'),
    ('01', 'BO002', '南京路售票点', 'Nanjing Road Sale Point', 'S', 'TC001', 'Y');

INSERT INTO QOR_USER (UserCode, UserId, NodeCode, GroupCode, CName, EName, UserLevel, ISVALID) VALUES
    ('wangjg', 1001, '01', 'DF001', '王建国', 'Wang Jianguo', 'A', 'Y'),
    ('lina',   1002, '01', 'TC001', '李娜',   'Li Na',        'C', 'Y'),
    ('zhangw', 1003, '01', 'BO001', '张伟',   'Zhang Wei',    'G', 'Y'),
    ('liuy',   1004, '01', 'BO002', '刘洋',   'Liu Yang',     'G', 'Y'),
    ('chenj',  1005, '01', 'BO001', '陈静',   'Chen Jing',    'G', 'N');
