-- Order handling's detailed searches find call-centre and web orders only:
-- they name one of those sources, and say so with "ORDERFROM <> '1'". The
-- box office's own sales (source "1", or none) stay out of their indexes, so
-- that a sale made or ended at a till writes none of them.
DROP INDEX QOR_ORDER_SHOW_SEARCH_IDX;
CREATE INDEX QOR_ORDER_SHOW_SEARCH_IDX ON QOR_ORDER_SHOW (ORDERFROM, ORDERSTATUS, CREATETIME) WHERE ORDERFROM <> '1';
DROP INDEX QOR_ORDER_SHOW_FROM_TIME_IDX;
CREATE INDEX QOR_ORDER_SHOW_FROM_TIME_IDX ON QOR_ORDER_SHOW (ORDERFROM, CREATETIME) WHERE ORDERFROM <> '1';
DROP INDEX QOR_ORDER_SHOW_PRODUCT_FROM_IDX;
CREATE INDEX QOR_ORDER_SHOW_PRODUCT_FROM_IDX ON QOR_ORDER_SHOW (PRODUCTCODE, ORDERFROM) WHERE ORDERFROM <> '1';
-- The box office's orders in the making, for the sweep of stale holds: one
-- entry from the seat lock to the sale's end.
CREATE INDEX QOR_ORDER_SHOW_OPEN_IDX ON QOR_ORDER_SHOW (NODECODE, CREATETIME)
WHERE ORDERSTATUS = 'N' AND coalesce(ORDERFROM, '1') = '1';
