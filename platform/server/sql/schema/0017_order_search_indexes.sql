-- Order handling's detailed searches always name the source; most name a
-- creation window, some a status. A window of one source without a status
-- walks its source's days only; with a status QOR_ORDER_SHOW_SEARCH_IDX
-- (source, status, time) stays the better one.
CREATE INDEX QOR_ORDER_SHOW_FROM_TIME_IDX ON QOR_ORDER_SHOW (ORDERFROM, CREATETIME, ORDERSTATUS);
-- The chosen performances (the searches never give the node code).
CREATE INDEX QOR_ORDER_SHOW_PRODUCT_FROM_IDX ON QOR_ORDER_SHOW (PRODUCTCODE, ORDERFROM, ORDERSTATUS);
-- A member card number, a customer's certificate number.
CREATE INDEX QOR_ORDER_SHOW_MEMBERCARD_IDX ON QOR_ORDER_SHOW (MEMBERCARDNO);
CREATE INDEX QOR_ORDER_CLIENT_SHOW_IDENTCODE_IDX ON QOR_ORDER_CLIENT_SHOW (IDENTCODE);
