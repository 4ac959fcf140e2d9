-- The chosen performances with a status: the status in the index finds the
-- orders asked for without reading every order of those performances. Only
-- order handling's sources are in it, so a till's sale writes none of it.
DROP INDEX QOR_ORDER_SHOW_PRODUCT_FROM_IDX;
CREATE INDEX QOR_ORDER_SHOW_PRODUCT_FROM_IDX ON QOR_ORDER_SHOW (PRODUCTCODE, ORDERFROM, ORDERSTATUS)
WHERE ORDERFROM <> '1';
