-- The sweep of stale holds finds the box office's orders in the making by
-- the connection that holds them: an order is held from its seat lock, and
-- its entry here stays through its sale or release, until the first sweep
-- after its hold would have ended clears the holder. So a lock writes one
-- entry and its end none, where the index of open orders wrote one at each.
DROP INDEX QOR_ORDER_SHOW_OPEN_IDX;
-- Only an order in the making has a holder that matters: the rest let go.
-- Open orders from before holders were kept get one no connection has, so
-- that the sweep still frees them.
UPDATE QOR_ORDER_SHOW SET HOLDCONNECTION = NULL WHERE HOLDCONNECTION IS NOT NULL AND ORDERSTATUS <> 'N';
UPDATE QOR_ORDER_SHOW SET HOLDCONNECTION = '0'
WHERE HOLDCONNECTION IS NULL AND ORDERSTATUS = 'N' AND coalesce(ORDERFROM, '1') = '1';
CREATE INDEX QOR_ORDER_SHOW_HELD_IDX ON QOR_ORDER_SHOW (NODECODE, CREATETIME) WHERE HOLDCONNECTION IS NOT NULL;
