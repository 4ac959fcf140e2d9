-- The sweep of stale holds runs inside every order creation: it finds the
-- open orders past their hold and the bookings past their lapse time of a
-- node without reading the settled ones.
CREATE INDEX QOR_ORDER_SHOW_OPEN_IDX ON QOR_ORDER_SHOW (NODECODE, CREATETIME) WHERE ORDERSTATUS = 'N';
CREATE INDEX QOR_ORDER_SHOW_BOOKED_IDX ON QOR_ORDER_SHOW (NODECODE, FAILTIME) WHERE ORDERSTATUS = 'B';
