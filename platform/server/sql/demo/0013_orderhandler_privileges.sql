-- Order-handling privileges (module "2"), so that every answer is given to
-- some demo operator:
--   wangjg (level A): every order source, edits others' orders, searches every
--     group, exports every customer column.
--   lina (ticket centre, TC001): both sources, searches the groups of the
--     login sub-owner, must give a telephone or cellphone, exports with the
--     customer's name and cellphone only.
--   zhangw (theatre box office, BO001): call-centre orders only, his own group,
--     must give the customer's name and certificate; no export.
--   liuy (Nanjing Road, BO002): web orders only, his own group; the group may
--     export, but his own "N" withholds it; certificate and telephone columns.

INSERT INTO QOR_SYS_PRIVILEGE (NodeCode, ModuleCode, ObjectType, ObjectCode, PrivilegeName, IsValid) VALUES
    ('01', '2', 'L', 'A',      'CanViewOrders2',                   'Y'),
    ('01', '2', 'L', 'A',      'CanViewOrders3',                   'Y'),
    ('01', '2', 'L', 'A',      'CanEditOtherUserOrdersInfo',       'Y'),
    ('01', '2', 'L', 'A',      'CanSeachOtherGroupOrders',         'Y'),
    ('01', '2', 'L', 'A',      'CanCustomerToExcel1',              'Y'),
    ('01', '2', 'L', 'A',      'CanCustomerToExcel2',              'Y'),
    ('01', '2', 'L', 'A',      'CanCustomerToExcel3',              'Y'),
    ('01', '2', 'L', 'A',      'CanCustomerToExcel4',              'Y'),
    ('01', '2', 'L', 'A',      'CanToExcel',                       'Y'),
    ('01', '2', 'G', 'TC001',  'CanViewOrders2',                   'Y'),
    ('01', '2', 'G', 'TC001',  'CanViewOrders3',                   'Y'),
    ('01', '2', 'G', 'TC001',  'CanSeachSubOwnerGroupOrders',      'Y'),
    ('01', '2', 'G', 'TC001',  'MustHavePhoneOrCellPhoneInSearch', 'Y'),
    ('01', '2', 'G', 'TC001',  'CanCustomerToExcel1',              'Y'),
    ('01', '2', 'G', 'TC001',  'CanCustomerToExcel2',              'Y'),
    ('01', '2', 'G', 'TC001',  'CanToExcel',                       'Y'),
    ('01', '2', 'G', 'BO001',  'CanViewOrders2',                   'Y'),
    ('01', '2', 'G', 'BO001',  'MustHaveNameInSearch',             'Y'),
    ('01', '2', 'G', 'BO001',  'MustHaveIDNumberInSearch',         'Y'),
    ('01', '2', 'G', 'BO002',  'CanViewOrders3',                   'Y'),
    ('01', '2', 'G', 'BO002',  'CanToExcel',                       'Y'),
    ('01', '2', 'U', 'liuy',   'CanToExcel',                       'N'),
    ('01', '2', 'U', 'liuy',   'CanCustomerToExcel3',              'Y'),
    ('01', '2', 'U', 'liuy',   'CanCustomerToExcel4',              'Y');
