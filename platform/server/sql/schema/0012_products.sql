-- What product management reads and writes beside the performance table of
-- the box office (QOR_PRODUCT, its prices and designated sponsors stay where
-- they are): the three property lists a performance is filed under, and who
-- may audit and issue performances.
--
-- The ten performance statuses (QOR_PRODUCT.STATUS):
--   "0" voided, "1" draft, "2" submitted for audit, "3" audited, waiting to be
--   issued, "4" sale suspended, "5" on sale, "6" on sale after a change,
--   "7" held for a change, "8" cancelled, "9" finished.
-- The lifecycle: submit 1 -> 2, audit 2 -> 3, issue 3 -> 5, allow a change
-- 5 or 6 -> 7, finish the change 7 -> 6, cancel 1, 2, 3, 4, 5, 6 or 7 -> 8.

-- 经营性质
CREATE TABLE QOR_ENTREPRENEUR_PROPERTY (
    NODECODE CHAR(2)     NOT NULL REFERENCES QOR_NODE (NodeCode),
    CODE     VARCHAR(4)  NOT NULL,
    CNAME    VARCHAR(64) NOT NULL,
    ENAME    VARCHAR(64),
    PRIMARY KEY (NODECODE, CODE)
);

-- 销售方式
CREATE TABLE QOR_PRODUCT_SALE_CLASS (
    NODECODE CHAR(2)     NOT NULL REFERENCES QOR_NODE (NodeCode),
    CODE     VARCHAR(4)  NOT NULL,
    CNAME    VARCHAR(64) NOT NULL,
    ENAME    VARCHAR(64),
    PRIMARY KEY (NODECODE, CODE)
);

-- 演出性质
CREATE TABLE QOR_PRODUCT_PROPERTY (
    NODECODE            CHAR(2)     NOT NULL REFERENCES QOR_NODE (NodeCode),
    PRODUCTPROPERTYCODE VARCHAR(4)  NOT NULL,
    CNAME               VARCHAR(64) NOT NULL,
    ENAME               VARCHAR(64),
    PRIMARY KEY (NODECODE, PRODUCTPROPERTYCODE)
);

-- ROLE "A": the user audits submitted performances of the node; "I": the
-- user issues audited ones.
CREATE TABLE QOR_PRODUCT_OPERATOR (
    NODECODE CHAR(2)     NOT NULL REFERENCES QOR_NODE (NodeCode),
    USERCODE VARCHAR(16) NOT NULL REFERENCES QOR_USER (UserCode),
    ROLE     CHAR(1)     NOT NULL CHECK (ROLE IN ('A', 'I')),
    PRIMARY KEY (NODECODE, USERCODE, ROLE)
);

-- The level-"G" product list looks up its group's sponsored performances.
CREATE INDEX QOR_PRODUCT_CREATEGROUP_IDX ON QOR_PRODUCT (NODECODE, CREATEGROUP);
