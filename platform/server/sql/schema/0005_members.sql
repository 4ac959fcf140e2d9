-- The member back end of the application server: where the member service
-- is reached, member and card classes, members, the members' purchase
-- limits per performance and policy, and the consumptions posted for orders.

-- One row per node, address type and group; ISDEFAULT "Y" marks the row a
-- node's groups fall back on (its GROUPCODE is then usually ''). PASSWORDKEY
-- is the loyalty service's key. CONNECTJEXBYDB: "Y" this server, "N" the
-- member SOAP service, "H" the loyalty service.
CREATE TABLE QOR_SOAPSERVER_ADDRESS (
    NODECODE       CHAR(2)      NOT NULL REFERENCES QOR_NODE (NodeCode),
    ADDRESSTYPE    VARCHAR(8)   NOT NULL,
    GROUPCODE      VARCHAR(5)   NOT NULL DEFAULT '',
    ISDEFAULT      CHAR(1)      NOT NULL DEFAULT 'N' CHECK (ISDEFAULT IN ('Y', 'N')),
    WSDL_ADDR      VARCHAR(255),
    SOAP_ADDR      VARCHAR(255),
    COMMERCIAL     VARCHAR(64),
    PASSWORDKEY    VARCHAR(128),
    CONNECTJEXBYDB VARCHAR(2),
    PRIMARY KEY (NODECODE, ADDRESSTYPE, GROUPCODE)
);
-- One default row per node and address type, so "the first default row" is one.
CREATE UNIQUE INDEX QOR_SOAPSERVER_ADDRESS_DEFAULT_IDX ON QOR_SOAPSERVER_ADDRESS (NODECODE, ADDRESSTYPE)
    WHERE ISDEFAULT = 'Y';

-- Member classes are what member policies name (sale-class privileges of
-- object type "M"); card classes say what a card holds (stored value, points).
CREATE TABLE QOR_MEMBER_CLASS (
    MEMBER_CLASS_ID   VARCHAR(16) NOT NULL PRIMARY KEY,
    MEMBER_CLASS_NAME VARCHAR(64) NOT NULL
);

CREATE TABLE QOR_MEMBER_CARD_CLASS (
    MEMBER_CARD_CLASS_ID   VARCHAR(16) NOT NULL PRIMARY KEY,
    MEMBER_CARD_CLASS_NAME VARCHAR(64) NOT NULL
);

-- A member belongs to one ticket centre of its node (group_code); searches
-- see only the members of the searching operator's ticket centre.
-- STATUS "1" valid, "0" not; recharge_rate 0: not a stored-value member;
-- pay_password: lower-case hex MD5 of the card PIN, as the card-swipe dialog
-- compares it; is_one_card "t"/"f"; cardstatus "1" made, "2" issued,
-- "3" reported lost (empty: not issued). Points is text as the back end keeps it.
CREATE TABLE QOR_MEMBER (
    MEMBER_ID            INTEGER      NOT NULL PRIMARY KEY,
    NODECODE             CHAR(2)      NOT NULL REFERENCES QOR_NODE (NodeCode),
    MEMBER_CARD_NO       VARCHAR(32)  NOT NULL,
    STATUS               CHAR(1)      NOT NULL DEFAULT '1' CHECK (STATUS IN ('1', '0')),
    FULL_NAME            VARCHAR(64)  NOT NULL,
    MEMBER_CLASS_ID      VARCHAR(16)  REFERENCES QOR_MEMBER_CLASS (MEMBER_CLASS_ID),
    MEMBER_CARD_CLASS_ID VARCHAR(16)  REFERENCES QOR_MEMBER_CARD_CLASS (MEMBER_CARD_CLASS_ID),
    Certificate_Type     VARCHAR(8),
    id_no                VARCHAR(32),
    tel_no               VARCHAR(24),
    mobile_no            VARCHAR(24),
    contact_address      VARCHAR(128),
    register_email       VARCHAR(64),
    balance              REAL         NOT NULL DEFAULT 0,
    recharge_rate        REAL         NOT NULL DEFAULT 0,
    Points               VARCHAR(16),
    group_code           VARCHAR(5)   NOT NULL,
    pay_password         VARCHAR(32),
    is_one_card          CHAR(1)      NOT NULL DEFAULT 'f' CHECK (is_one_card IN ('t', 'f')),
    pointsrewardrate     REAL,
    consume_money        REAL         NOT NULL DEFAULT 0,
    cardstatus           VARCHAR(2)
);
CREATE UNIQUE INDEX QOR_MEMBER_CARD_IDX ON QOR_MEMBER (MEMBER_CARD_NO);
CREATE INDEX QOR_MEMBER_MOBILE_IDX ON QOR_MEMBER (mobile_no);
CREATE INDEX QOR_MEMBER_TEL_IDX ON QOR_MEMBER (tel_no);
CREATE INDEX QOR_MEMBER_IDNO_IDX ON QOR_MEMBER (id_no);
CREATE INDEX QOR_MEMBER_NAME_IDX ON QOR_MEMBER (FULL_NAME);

-- Tickets a member of a class may buy of a performance under a policy.
CREATE TABLE qor_product_member_limit (
    nodecode        CHAR(2)     NOT NULL REFERENCES QOR_NODE (NodeCode),
    productcode     CHAR(8)     NOT NULL,
    saleclasscode   VARCHAR(8)  NOT NULL,
    member_class_id VARCHAR(16) NOT NULL,
    MAX_NUM         INTEGER     NOT NULL CHECK (MAX_NUM >= 0),
    PRIMARY KEY (nodecode, productcode, saleclasscode, member_class_id)
);

-- The member consumption posted for an accounted order: one row per order,
-- a later post replacing the earlier. CONSUMEINFO holds the MC_ name=value
-- lines as posted; CONSUMESOURCE "B" the box office, "H" order handling.
CREATE TABLE QOR_MEMBER_CONSUME (
    NODECODE      CHAR(2)     NOT NULL,
    ORDERCODE     VARCHAR(10) NOT NULL,
    MEMBER_ID     INTEGER     NOT NULL,
    CONSUMEINFO   TEXT        NOT NULL,
    CONSUMESOURCE CHAR(1)     NOT NULL CHECK (CONSUMESOURCE IN ('B', 'H')),
    POSTGROUP     VARCHAR(5),
    POSTUSER      VARCHAR(16),
    POSTTIME      DATETIME    NOT NULL,
    PRIMARY KEY (NODECODE, ORDERCODE)
);
CREATE INDEX QOR_MEMBER_CONSUME_MEMBER_IDX ON QOR_MEMBER_CONSUME (MEMBER_ID);

-- A member's orders: bought counts against the limits and booked amounts.
CREATE INDEX QOR_ORDER_SHOW_MEMBER_IDX ON QOR_ORDER_SHOW (NODECODE, MEMBERID);
