-- The group of the operator who took or cancelled an order in order
-- handling, beside the user and the time.
ALTER TABLE QOR_ORDER_SHOW ADD COLUMN ORDERHANDLERGROUP VARCHAR(5);
