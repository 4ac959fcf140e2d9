-- Nodes, groups (venue group, ticket centres, sale points), operators and
-- the system switches.

CREATE TABLE QOR_NODE (
    NodeCode    VARCHAR(2)  NOT NULL PRIMARY KEY,
    CName       VARCHAR(64) NOT NULL,
    ISVALID     CHAR(1)     NOT NULL DEFAULT 'Y' CHECK (ISVALID IN ('Y', 'N'))
);

-- GroupType: "A" venue group, "C" ticket centre, "S" sale point.
-- OwnerCode: the group this one belongs to; the venue group owns itself.
CREATE TABLE QOR_GROUP (
    NodeCode    VARCHAR(2)  NOT NULL REFERENCES QOR_NODE (NodeCode),
    GroupCode   VARCHAR(5)  NOT NULL,
    CName       VARCHAR(64) NOT NULL,
    EName       VARCHAR(64),
    GroupType   CHAR(1)     NOT NULL,
    OwnerCode   VARCHAR(5)  NOT NULL,
    ISVALID     CHAR(1)     NOT NULL DEFAULT 'Y' CHECK (ISVALID IN ('Y', 'N')),
    PRIMARY KEY (NodeCode, GroupCode)
);

-- PASSWORDHASH: "pbkdf2-sha256$iterations$salt-hex$hash-hex"; the SQL pipe
-- reads it as NULL and never writes it.
CREATE TABLE QOR_USER (
    UserCode     VARCHAR(16) NOT NULL PRIMARY KEY,
    UserId       INTEGER     NOT NULL UNIQUE,
    NodeCode     VARCHAR(2)  NOT NULL,
    GroupCode    VARCHAR(5)  NOT NULL,
    CName        VARCHAR(32) NOT NULL,
    EName        VARCHAR(32),
    UserLevel    CHAR(1)     NOT NULL,
    ISVALID      CHAR(1)     NOT NULL DEFAULT 'Y' CHECK (ISVALID IN ('Y', 'N')),
    PASSWORDHASH VARCHAR(160),
    FOREIGN KEY (NodeCode, GroupCode) REFERENCES QOR_GROUP (NodeCode, GroupCode)
);

-- One row per switch and node; ISVALID holds the switch's value.
CREATE TABLE QOR_SYSINFO_SHOW (
    NodeCode     VARCHAR(2)  NOT NULL REFERENCES QOR_NODE (NodeCode),
    CUSTOMMODULE VARCHAR(32) NOT NULL,
    CName        VARCHAR(64),
    ISVALID      VARCHAR(16),
    DATEVALUE    VARCHAR(32),
    PRIMARY KEY (NodeCode, CUSTOMMODULE)
);
