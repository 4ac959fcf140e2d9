-- The subsidy amount the government-subsidy platform granted a booking, kept
-- until order handling takes the booked order and fills its subsidy pay line
-- from it. The booking module replaces an order's row by deleting it first;
-- a cancel at the platform leaves it in place.
CREATE TABLE qor_subsidy_booking (
    ORDERCODE    VARCHAR(10) NOT NULL PRIMARY KEY,
    SUBSIDYPRICE REAL        NOT NULL
);
