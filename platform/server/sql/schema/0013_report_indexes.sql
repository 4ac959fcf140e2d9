-- The payment report sums a period's sales per performance and pay mode: an
-- index in the order of that grouping, holding every column the sum reads,
-- so the sum walks the index alone and needs no sort.
CREATE INDEX QOR_REPORT_SHOW_SUM_IDX ON QOR_REPORT_SHOW (NODECODE, PRODUCTCODE, PAYMODECODE, AccountGroup, AccountTime,
                                                         AMOUNT, PRICE);
