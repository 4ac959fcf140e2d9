-- Taking and cancelling orders in order handling (module "2"):
--   wangjg (level A) and lina's ticket centre (TC001) take and cancel;
--   zhangw's box office (BO001) takes but does not cancel; liuy's group
--   (BO002) takes, his own entry withholds cancelling.
INSERT INTO QOR_SYS_PRIVILEGE (NodeCode, ModuleCode, ObjectType, ObjectCode, PrivilegeName, IsValid) VALUES
    ('01', '2', 'L', 'A',     'CanHandleOrder', 'Y'),
    ('01', '2', 'L', 'A',     'CanCancelOrder', 'Y'),
    ('01', '2', 'G', 'TC001', 'CanHandleOrder', 'Y'),
    ('01', '2', 'G', 'TC001', 'CanCancelOrder', 'Y'),
    ('01', '2', 'G', 'BO001', 'CanHandleOrder', 'Y'),
    ('01', '2', 'G', 'BO002', 'CanHandleOrder', 'Y'),
    ('01', '2', 'G', 'BO002', 'CanCancelOrder', 'Y'),
    ('01', '2', 'U', 'liuy',  'CanCancelOrder', 'N');
