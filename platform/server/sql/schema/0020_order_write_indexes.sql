-- Every index of the order head is written on each order made and again on
-- each status change, so one that no search needs is a page write per sale.
-- The creation time alone leads no search: order handling always names the
-- source (QOR_ORDER_SHOW_FROM_TIME_IDX).
DROP INDEX QOR_ORDER_SHOW_CREATETIME_IDX;
-- The sweep's box-office orders in the making are the source "1" (or none)
-- and status "N" of QOR_ORDER_SHOW_SEARCH_IDX, which keeps the web orders
-- waiting out of its look; the open orders' own index is one write more on
-- every order made and every one ended.
DROP INDEX QOR_ORDER_SHOW_OPEN_IDX;
-- A performance's orders are found by QOR_ORDER_SHOW_PRODUCT_FROM_IDX, which
-- begins with the performance and carries the node in its key.
DROP INDEX QOR_ORDER_SHOW_PRODUCT_IDX;
-- A search by member card names the card: orders without one stay out.
DROP INDEX QOR_ORDER_SHOW_MEMBERCARD_IDX;
CREATE INDEX QOR_ORDER_SHOW_MEMBERCARD_IDX ON QOR_ORDER_SHOW (MEMBERCARDNO) WHERE MEMBERCARDNO IS NOT NULL;
