-- Module privileges: every box office may choose a member in the sale dialogs;
-- the cart's buyer data only the theatre's box office; the level-A operator
-- everything; the Nanjing Road clerk is barred from members.

INSERT INTO QOR_SYS_PRIVILEGE (NodeCode, ModuleCode, ObjectType, ObjectCode, PrivilegeName, IsValid) VALUES
    ('01', '2', 'L', 'A',     'CanSelectMember', 'Y'),
    ('01', '3', 'L', 'A',     'CanTempInfo',     'Y'),
    ('01', '2', 'G', 'BO001', 'CanSelectMember', 'Y'),
    ('01', '2', 'G', 'BO002', 'CanSelectMember', 'Y'),
    ('01', '2', 'G', 'TC001', 'CanSelectMember', 'Y'),
    ('01', '3', 'G', 'BO001', 'CanTempInfo',     'Y'),
    ('01', '2', 'U', 'liuy',  'CanSelectMember', 'N');
