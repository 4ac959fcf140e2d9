-- The connection that locked an order in the making holds it: only that
-- connection settles it, books it or puts it in a cart's settlement. Orders
-- made before this were never held by a connection that still exists.
ALTER TABLE QOR_ORDER_SHOW ADD COLUMN HOLDCONNECTION VARCHAR(16);
