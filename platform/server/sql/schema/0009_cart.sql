-- Shopping carts: orders of several performances collected under one code
-- (QOR_ORDER_SHOW.BATCHCODE) and settled together. A cart is open ('N')
-- until it is released ('C') or accounted ('A'); only an open cart takes orders.
CREATE TABLE QOR_ORDER_BATCH (
    NODECODE    CHAR(2)     NOT NULL,
    BATCHCODE   VARCHAR(16) NOT NULL,
    BATCHSTATUS CHAR(1)     NOT NULL DEFAULT 'N' CHECK (BATCHSTATUS IN ('N', 'C', 'A')),
    CREATEGROUP VARCHAR(5),
    CREATEUSER  VARCHAR(16),
    CREATETIME  DATETIME,
    PRIMARY KEY (NODECODE, BATCHCODE)
) WITHOUT ROWID;
CREATE INDEX QOR_ORDER_SHOW_BATCH_IDX ON QOR_ORDER_SHOW (NODECODE, BATCHCODE) WHERE BATCHCODE IS NOT NULL;
