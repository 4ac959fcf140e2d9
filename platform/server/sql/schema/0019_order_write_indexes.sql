-- Every index of the order head is written on each order made and again on
-- each status change, so one that no search needs is a page write per sale.
-- The creation time alone leads no search: order handling always names the
-- source (QOR_ORDER_SHOW_FROM_TIME_IDX), the sweep reads its open orders'
-- own index.
DROP INDEX QOR_ORDER_SHOW_CREATETIME_IDX;
-- A performance's orders are found by QOR_ORDER_SHOW_PRODUCT_FROM_IDX, which
-- begins with the performance and carries the node in its key.
DROP INDEX QOR_ORDER_SHOW_PRODUCT_IDX;
-- A search by member card names the card: orders without one stay out.
DROP INDEX QOR_ORDER_SHOW_MEMBERCARD_IDX;
CREATE INDEX QOR_ORDER_SHOW_MEMBERCARD_IDX ON QOR_ORDER_SHOW (MEMBERCARDNO) WHERE MEMBERCARDNO IS NOT NULL;
