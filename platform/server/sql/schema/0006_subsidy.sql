-- The link of performances to shows of the government-subsidy platform,
-- written by product management from the platform's show list: at most one
-- show per performance and one performance per show, and the show's price
-- items. The box office finds the platform's price id of a ticket by the
-- performance and the ticket's undiscounted face price (ORIGINALPRICE).
CREATE TABLE QOR_PRODUCT_XV (
    PRODUCTCODE CHAR(8)      NOT NULL PRIMARY KEY,
    SHOWID      VARCHAR(36)  NOT NULL UNIQUE,
    SHOWTIME    DATETIME,
    SHOWPLACE   VARCHAR(100),
    SHOWNAME    VARCHAR(100)
);

-- Product management replaces a performance's items by deleting them first,
-- so they carry no reference to the link row.
CREATE TABLE qor_xv_price (
    PRODUCTCODE   CHAR(8)     NOT NULL,
    SHOWPRICEID   VARCHAR(36) NOT NULL,
    ORIGINALPRICE REAL,
    DISCOUNTPRICE REAL,
    SALEPRICE     REAL,
    GETSCORE      REAL,
    SALEDESC      VARCHAR(60),
    PRIMARY KEY (PRODUCTCODE, SHOWPRICEID)
);
CREATE INDEX qor_xv_price_original_idx ON qor_xv_price (PRODUCTCODE, ORIGINALPRICE);
