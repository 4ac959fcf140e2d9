-- Orders and what their settlement and ticket output write: the order head,
-- its price-level, pay and buyer rows, the customer row, the report rows,
-- the issued tickets; the sale ceilings, the credit companies, and the
-- sequences that number orders and tickets.

-- Without rowid: an order is written to one b-tree, not to a table and its key.
-- ORDERSTATUS: "N" new, "B" booked, "P" being paid, "A" accounted, "O" issued,
-- "C" cancelled. ISBOOK "Y": made by the book button. MemberID -1: no member.
CREATE TABLE QOR_ORDER_SHOW (
    NODECODE           CHAR(2)      NOT NULL,
    ORDERCODE          VARCHAR(10)  NOT NULL,
    DOMAINCODE         CHAR(1),
    PRODUCTCODE        CHAR(8)      NOT NULL,
    BARCODE            VARCHAR(26),
    SECTIONCODE        VARCHAR(8)   NOT NULL,
    PRINTTICKET        CHAR(1),
    ORDERSTATUS        CHAR(1)      NOT NULL DEFAULT 'N',
    ORDERPASSWORD      VARCHAR(14),
    LASTTICKETCODE     VARCHAR(8),
    ENDTIME            DATETIME,
    RECEIVABLES        REAL         NOT NULL DEFAULT 0,
    SEATCOUNT          INTEGER      NOT NULL DEFAULT 0,
    SYSTEMBOOKING      CHAR(1)      NOT NULL DEFAULT 'N',
    CREATENODE         CHAR(2),
    CREATEGROUP        VARCHAR(5),
    CREATEUSER         VARCHAR(16),
    CREATETIME         DATETIME,
    TERMINALCODE       VARCHAR(5),
    DISCOUNTMENDER     VARCHAR(16),
    DISCOUNTCHANGETIME DATETIME,
    PAYEENODE          CHAR(2),
    PAYEEGROUP         VARCHAR(5),
    PAYEE              VARCHAR(16),
    GATHERINGTIME      DATETIME,
    GATHERINGPLACE     VARCHAR(5),
    ISGIFT             CHAR(1)      NOT NULL DEFAULT 'N',
    ISPRINTPRICE       CHAR(1)      NOT NULL DEFAULT 'Y',
    SALECLASSCODE      VARCHAR(8),
    ISSUITE            CHAR(1)      NOT NULL DEFAULT 'N',
    ISPLACERESERVE     VARCHAR(2)   NOT NULL DEFAULT 'N',
    ORDERFROM          CHAR(1),
    CLIENTTYPE         CHAR(1),
    MEMBERID           INTEGER      NOT NULL DEFAULT -1,
    INVOICEHEAD        VARCHAR(64),
    PAYMODECODE        VARCHAR(20),
    FETCHWAY           CHAR(1),
    MEMBERCLASSID      VARCHAR(16),
    ISFEEMEMBER        VARCHAR(5),
    ISONECARD          CHAR(1),
    MEMBERGROUP        VARCHAR(20),
    MEMBERCARDNO       VARCHAR(32),
    ISBOOK             CHAR(1)      NOT NULL DEFAULT 'N' CHECK (ISBOOK IN ('Y', 'N')),
    FAILTIME           DATETIME,
    ORDERHANDLERUSER   VARCHAR(16),
    ORDERHANDLERTIME   DATETIME,
    ISPRINT            CHAR(1)      NOT NULL DEFAULT 'N',
    BATCHCODE          VARCHAR(16),
    PRIMARY KEY (NODECODE, ORDERCODE)
) WITHOUT ROWID;
CREATE INDEX QOR_ORDER_SHOW_PASSWORD_IDX ON QOR_ORDER_SHOW (ORDERPASSWORD);
CREATE INDEX QOR_ORDER_SHOW_PRODUCT_IDX ON QOR_ORDER_SHOW (NODECODE, PRODUCTCODE);

-- The seats of an order are found by its code; free seats (no code) stay
-- out of the index, so a lock or a release writes one index page, not two.
CREATE INDEX QOR_SEAT_SHOW_ORDER_IDX ON QOR_SEAT_SHOW (ORDERCODE) WHERE ORDERCODE IS NOT NULL;

-- One row per price level of an order, as the sale dialog priced it.
CREATE TABLE QOR_ORDER_DISCOUNT_SHOW (
    NODECODE      CHAR(2)     NOT NULL,
    ORDERCODE     VARCHAR(8)  NOT NULL,
    PRICELEVEL    CHAR(1)     NOT NULL,
    SEATAMOUNT    INTEGER     NOT NULL DEFAULT 0,
    DISCOUNT      SMALLINT,
    PRICE         REAL,
    TICKETPRICE   REAL,
    TOTALPRICE    REAL,
    PRINTORIGINAL CHAR(1)     NOT NULL DEFAULT 'N',
    PRIMARY KEY (NODECODE, ORDERCODE, PRICELEVEL)
);

-- The pay lines of a settled order; CREDITCARDSTYLECODE holds the credit
-- company of a line in pay mode "G".
CREATE TABLE QOR_ORDER_ACCOUNT_SHOW (
    NODECODE            CHAR(2)     NOT NULL,
    PKID                INTEGER     NOT NULL,
    ORDERCODE           VARCHAR(10) NOT NULL,
    PAYMODECODE         VARCHAR(20) NOT NULL,
    CREDITCARDSTYLECODE VARCHAR(18),
    RELACCEPTABLES      REAL        NOT NULL,
    CREDITCARDCODE      VARCHAR(22),
    REMARK              VARCHAR(20),
    PRIMARY KEY (NODECODE, ORDERCODE, PKID)
);

-- Registered buyers: one per order or one per seat (SEATCODE).
CREATE TABLE QOR_ORDER_CLIENTINFO_SHOW (
    NAME        VARCHAR(20)  NOT NULL,
    IDENTTYPEID SMALLINT,
    IDNUM       VARCHAR(20),
    NODECODE    CHAR(2)      NOT NULL,
    PKID        INTEGER      NOT NULL,
    CADDRESS    VARCHAR(100),
    POST        VARCHAR(8),
    SEX         CHAR(1),
    TEL         VARCHAR(24),
    CLIENTLEVEL CHAR(1),
    PRODUCTCODE CHAR(8)      NOT NULL,
    ORDERCODE   VARCHAR(10)  NOT NULL,
    SEATCODE    INTEGER,
    USERREGTYPE CHAR(1),
    PRIMARY KEY (NODECODE, ORDERCODE, PKID)
);

-- The customer of an order: one row per order at most.
CREATE TABLE QOR_ORDER_CLIENT_SHOW (
    NODECODE    CHAR(2)      NOT NULL,
    PKID        INTEGER      NOT NULL DEFAULT 1,
    ORDERCODE   VARCHAR(10)  NOT NULL,
    PRODUCTCODE VARCHAR(10),
    CNAME       VARCHAR(64),
    ENAME       VARCHAR(64),
    SEX         CHAR(1),
    CADDRESS    VARCHAR(128),
    EADDRESS    VARCHAR(128),
    TEL         VARCHAR(24),
    CLIENTLEVEL CHAR(1)      DEFAULT '3',
    SALESORT    VARCHAR(2),
    REMARK      VARCHAR(255),
    IDENTTYPEID INTEGER,
    IDENTCODE   VARCHAR(32),
    CELLPHONE   VARCHAR(24),
    COMMENT     VARCHAR(255),
    EMAIL       VARCHAR(64),
    PRIMARY KEY (NODECODE, ORDERCODE)
);

-- Written at settlement for the payment report: per order its seats
-- (AMOUNT) and money (PRICE) under the order's pay mode ...
CREATE TABLE QOR_REPORT_SHOW (
    NODECODE      CHAR(2)     NOT NULL,
    ORDERCODE     VARCHAR(10) NOT NULL,
    PRODUCTCODE   CHAR(8)     NOT NULL,
    PAYMODECODE   VARCHAR(20),
    AMOUNT        INTEGER     NOT NULL,
    PRICE         REAL        NOT NULL,
    SALECLASSCODE VARCHAR(8),
    SALESORT      VARCHAR(2),
    AccountGroup  VARCHAR(5),
    AccountUser   VARCHAR(16),
    AccountTime   DATETIME,
    PRIMARY KEY (NODECODE, ORDERCODE)
);
CREATE INDEX QOR_REPORT_SHOW_TIME_IDX ON QOR_REPORT_SHOW (AccountGroup, AccountTime);

-- ... and per pay line its amount.
CREATE TABLE qor_report_paymode_show (
    NODECODE     CHAR(2)     NOT NULL,
    ORDERCODE    VARCHAR(10) NOT NULL,
    PKID         INTEGER     NOT NULL,
    PRODUCTCODE  CHAR(8)     NOT NULL,
    PAYMODECODE  VARCHAR(20) NOT NULL,
    amount       REAL        NOT NULL,
    AccountGroup VARCHAR(5),
    AccountUser  VARCHAR(16),
    AccountTime  DATETIME,
    PRIMARY KEY (NODECODE, ORDERCODE, PKID)
);

-- Issued tickets: one per seat of an order; TICKETSERIAL counts per performance.
CREATE TABLE QOR_TICKET_SHOW (
    NODECODE      CHAR(2)      NOT NULL,
    ORDERCODE     VARCHAR(10)  NOT NULL,
    SEATCODE      INTEGER      NOT NULL,
    PRODUCTCODE   CHAR(8)      NOT NULL,
    BARCODE       VARCHAR(24)  NOT NULL UNIQUE,
    TICKETSERIAL  INTEGER      NOT NULL,
    PARVALUE      REAL         NOT NULL,
    ISGIFT        CHAR(1)      NOT NULL DEFAULT 'N',
    SALECLASSCODE VARCHAR(8),
    GIFTMARK      VARCHAR(16),
    DISCOUNTMARK  VARCHAR(16),
    PRINTNODE     CHAR(2),
    PRINTGROUP    VARCHAR(5),
    PRINTUSER     VARCHAR(16),
    PRINTTIME     DATETIME     NOT NULL,
    PRIMARY KEY (NODECODE, ORDERCODE, SEATCODE),
    UNIQUE (NODECODE, PRODUCTCODE, TICKETSERIAL)
);

-- A sale point's money ceiling, per node, sale point and the group the
-- ceiling was set for (CreateGroup; '' for the sale point's own).
CREATE TABLE QOR_GROUPMAXSALEMONY (
    NodeCode        CHAR(2)     NOT NULL,
    GroupCode       VARCHAR(5)  NOT NULL,
    GroupName       VARCHAR(64),
    MaxSaleMoney    REAL        NOT NULL DEFAULT 0,
    ActualSaleMoney REAL        NOT NULL DEFAULT 0,
    CreateUser      VARCHAR(16),
    CreateUserName  VARCHAR(32),
    CreateTime      DATETIME,
    GroupOwnerCode  VARCHAR(5),
    CreateGroup     VARCHAR(5)  NOT NULL DEFAULT '',
    CreateGroupName VARCHAR(64),
    PRIMARY KEY (NodeCode, GroupCode, CreateGroup)
);

-- Style "2": the sale point's sales of that performance stay out of its ceiling.
CREATE TABLE QOR_GROUPMAXSALEMONY_PRODUCTSET (
    NodeCode    CHAR(2)    NOT NULL,
    ProductCode CHAR(8)    NOT NULL,
    GroupCode   VARCHAR(5) NOT NULL,
    Style       CHAR(1)    NOT NULL,
    PRIMARY KEY (NodeCode, ProductCode, GroupCode)
);

-- Tickets per sale; '' in ProductCode or GroupCode applies to every one,
-- and the most specific row decides.
CREATE TABLE QOR_MAXSALETICKETNUM (
    NodeCode     CHAR(2)    NOT NULL,
    ProductCode  CHAR(8)    NOT NULL DEFAULT '',
    GroupCode    VARCHAR(5) NOT NULL DEFAULT '',
    MaxTicketNum INTEGER    NOT NULL CHECK (MaxTicketNum >= 0),
    PRIMARY KEY (NodeCode, ProductCode, GroupCode)
);

-- Companies a sale may be put on account of (pay mode "G").
CREATE TABLE QOR_CREDIT_COMPONY (
    NodeCode         CHAR(2)     NOT NULL,
    COMPONY_CODE     VARCHAR(16) NOT NULL,
    COMPONY_NAME     VARCHAR(64) NOT NULL,
    OwnerCode        VARCHAR(5)  NOT NULL,
    ISVALID          CHAR(1)     NOT NULL DEFAULT 'Y' CHECK (ISVALID IN ('Y', 'N')),
    CREDIT_MAX_MONEY REAL        NOT NULL DEFAULT 0,
    CREDIT_MONEY     REAL        NOT NULL DEFAULT 0,
    LINKMAN          VARCHAR(32),
    TEL              VARCHAR(24),
    REMARK           VARCHAR(255),
    PRIMARY KEY (NodeCode, COMPONY_CODE)
);

-- Every use of a company's credit, with the credit used afterwards.
CREATE TABLE QOR_CREDIT_COMPONY_LOG (
    LOGID        INTEGER     PRIMARY KEY,
    NodeCode     CHAR(2)     NOT NULL,
    COMPONY_CODE VARCHAR(16) NOT NULL,
    ORDERCODE    VARCHAR(10) NOT NULL,
    MONEY        REAL        NOT NULL,
    CREDIT_MONEY REAL        NOT NULL,
    LOGUSER      VARCHAR(16),
    LOGGROUP     VARCHAR(5),
    LOGTIME      DATETIME    NOT NULL
);
CREATE INDEX QOR_CREDIT_COMPONY_LOG_IDX ON QOR_CREDIT_COMPONY_LOG (NodeCode, COMPONY_CODE);

-- Counters: SEQNAME "ORDER" per node, "TICKET" per node and performance.
CREATE TABLE QOR_SEQUENCE (
    SEQNAME  VARCHAR(16) NOT NULL,
    SEQKEY   VARCHAR(16) NOT NULL,
    SEQVALUE INTEGER     NOT NULL,
    PRIMARY KEY (SEQNAME, SEQKEY)
) WITHOUT ROWID;
