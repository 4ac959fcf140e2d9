-- The operators' privileges of a client module ("2" the seat sale, "3" the
-- cart), granted to a user, a group or a user level. The most specific entry
-- of a privilege decides: user, then group, then level.

CREATE TABLE QOR_SYS_PRIVILEGE (
    NodeCode      CHAR(2)     NOT NULL REFERENCES QOR_NODE (NodeCode),
    ModuleCode    VARCHAR(4)  NOT NULL,
    ObjectType    CHAR(1)     NOT NULL CHECK (ObjectType IN ('U', 'G', 'L')),
    ObjectCode    VARCHAR(16) NOT NULL,
    PrivilegeName VARCHAR(32) NOT NULL,
    IsValid       CHAR(1)     NOT NULL DEFAULT 'Y' CHECK (IsValid IN ('Y', 'N')),
    PRIMARY KEY (NodeCode, ModuleCode, ObjectType, ObjectCode, PrivilegeName)
);
