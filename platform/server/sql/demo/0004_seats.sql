-- Seats of every performance, made from the layout of its venue.
--
-- Opera hall, stalls (section H1): floor 1 has 24 straight rows widening to
-- the back with a cross aisle behind row 12, floor 2 has 10 rows; two aisles
-- split each row into a centre block and two sides. Balcony (section H2):
-- 8 rows whose sides curve towards the stage. Seat numbers run odd to the
-- right and even to the left of the centre line.
-- Arena (section A1): a field of 50 rows of 100 seats and four stands round
-- it, one row a ring, 25 rings on each of two tiers.

CREATE TEMP TABLE demo_layout (
    place TEXT, section TEXT, floorno INTEGER, rowno INTEGER, seatno INTEGER,
    x INTEGER, y INTEGER, level TEXT, kind TEXT, description TEXT, ord INTEGER
);

-- The hall's three floors: rows, seats in row r (first + 2 * (r / per)), the
-- last cell of the left side and the first of the right side before the aisles open.
CREATE TEMP TABLE demo_hall (section TEXT, floorno INTEGER, rows INTEGER, first INTEGER, per INTEGER,
                             leftside INTEGER, rightside INTEGER);
INSERT INTO demo_hall VALUES
    ('H1', 1, 24, 36, 3, 22, 43),
    ('H1', 2, 10, 46, 2, 21, 44),
    ('H2', 3,  8, 28, 1, 21, 44);

-- xr is the seat's cell before the aisles open; 32.5 is the centre line.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60),
hallrow(section, f, r, cnt, leftside, rightside) AS (
    SELECT h.section, h.floorno, n.i, h.first + 2 * (n.i / h.per), h.leftside, h.rightside
    FROM demo_hall h JOIN n ON n.i <= h.rows),
seat(section, f, r, cnt, i, xr, d, leftside, rightside) AS (
    SELECT section, f, r, cnt, n.i, 33 - cnt / 2 + n.i - 1, abs(33 - cnt / 2 + n.i - 1 - 32.5), leftside, rightside
    FROM hallrow JOIN n ON n.i <= hallrow.cnt)
INSERT INTO demo_layout
SELECT 'DF001', section, f, r,
       CASE WHEN xr >= 33 THEN 2 * (xr - 32) - 1 ELSE 2 * (33 - xr) END,
       CASE WHEN xr <= leftside THEN xr - 1 WHEN xr >= rightside THEN xr + 1 ELSE xr END,
       CASE f WHEN 1 THEN 2 + r + (r > 12)  -- a cross aisle behind row 12
              WHEN 2 THEN 30 + r
              -- balcony rows three cells apart, the sides stepping towards the stage
              ELSE 5 + 3 * (r - 1) - CASE WHEN d > 11 THEN CAST((d - 10.5) / 4 AS INTEGER) ELSE 0 END END,
       CASE f WHEN 1 THEN CASE WHEN xr > leftside AND xr < rightside
                               THEN CASE WHEN r <= 6 THEN 'A' WHEN r <= 12 THEN 'B' WHEN r <= 18 THEN 'C' ELSE 'D' END
                               ELSE CASE WHEN r <= 8 THEN 'C' WHEN r <= 16 THEN 'D' ELSE 'E' END END
              WHEN 2 THEN CASE WHEN xr > leftside AND xr < rightside
                               THEN CASE WHEN r <= 5 THEN 'F' ELSE 'G' END
                               ELSE CASE WHEN r <= 5 THEN 'G' ELSE 'H' END END
              ELSE CASE WHEN d < 11 THEN CASE WHEN r <= 2 THEN 'J' WHEN r <= 5 THEN 'K' ELSE 'M' END
                        ELSE CASE WHEN r <= 2 THEN 'K' WHEN r <= 5 THEN 'M' ELSE 'N' END END END,
       CASE WHEN f = 1 AND r = 10 AND d < 4 THEN 'E'
            WHEN f = 1 AND r = 24 AND d < 5 THEN 'X'
            WHEN f = 1 AND r = 1 AND (i <= 2 OR i > cnt - 2) THEN 'W'
            WHEN f = 1 AND r = 15 AND i <= 4 THEN '1'
            WHEN f = 1 AND r = 15 AND i > cnt - 4 THEN '2'
            WHEN f = 1 AND r = 20 AND i <= 4 THEN '3'
            WHEN f = 1 AND r = 20 AND i > cnt - 4 THEN '4'
            WHEN f = 2 AND r = 1 AND d < 6 THEN 'Z'
            WHEN f = 2 AND r = 10 AND (i <= 3 OR i > cnt - 3) THEN 'C'
            WHEN f = 2 AND r = 6 AND i <= 4 THEN '5'
            WHEN f = 2 AND r = 6 AND i > cnt - 4 THEN 'F'
            WHEN f = 3 AND r = 1 AND d < 3 THEN 'K'
            WHEN f = 3 AND r = 2 AND d < 3 THEN 'H'
            WHEN f = 3 AND r = 8 AND (i <= 4 OR i > cnt - 4) THEN 'T'
            ELSE 'N' END,
       CASE WHEN f = 1 AND r = 24 AND d < 5 THEN '调音台'
            WHEN f = 1 AND r = 1 AND (i <= 2 OR i > cnt - 2) THEN '无障碍座位'
            WHEN f = 2 AND r = 1 AND d < 6 THEN '剧院工作席'
            WHEN f = 2 AND r = 10 AND (i <= 3 OR i > cnt - 3) THEN '剧院保留'
            WHEN f = 3 AND r = 1 AND d < 3 THEN '媒体席' END,
       xr
FROM seat;

DROP TABLE demo_hall;

-- Arena field: an aisle after every 20 seats and behind row 25.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)
INSERT INTO demo_layout
SELECT 'TY001', 'A1', 1, r.i, s.i,
       57 + (s.i - 1) + (s.i - 1) / 20,
       57 + (r.i - 1) + (r.i > 25),
       CASE WHEN r.i <= 10 THEN 'A' WHEN r.i <= 25 THEN 'B' WHEN r.i <= 40 THEN 'C' ELSE 'D' END,
       CASE WHEN r.i = 1 AND s.i BETWEEN 46 AND 55 THEN 'Z' ELSE 'N' END,
       CASE WHEN r.i = 1 AND s.i BETWEEN 46 AND 55 THEN '场馆工作席' END,
       s.i
FROM n r JOIN n s ON r.i <= 50;

-- Arena stands: ring k lies t cells off the field on all four sides, its
-- seats in line with the field's seats and aisles; a concourse between tiers.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100),
ring(k, t) AS (SELECT i, 4 + i + 2 * (i > 25) FROM n WHERE i <= 50),
edge(k, t, seatno, x, y) AS (
    SELECT k, t, s.i, 57 + (s.i - 1) + (s.i - 1) / 20, 57 - t FROM ring JOIN n s
    UNION ALL
    SELECT k, t, 100 + r.i, 160 + t, 57 + (r.i - 1) + (r.i > 25) FROM ring JOIN n r ON r.i <= 50
    UNION ALL
    SELECT k, t, 150 + 101 - s.i, 57 + (s.i - 1) + (s.i - 1) / 20, 107 + t FROM ring JOIN n s
    UNION ALL
    SELECT k, t, 250 + 51 - r.i, 57 - t, 57 + (r.i - 1) + (r.i > 25) FROM ring JOIN n r ON r.i <= 50)
INSERT INTO demo_layout
SELECT 'TY001', 'A1', CASE WHEN k <= 25 THEN 2 ELSE 3 END, CASE WHEN k <= 25 THEN k ELSE k - 25 END, seatno, x, y,
       CASE WHEN k <= 8 THEN 'E' WHEN k <= 16 THEN 'F' WHEN k <= 25 THEN 'G'
            WHEN k <= 31 THEN 'H' WHEN k <= 37 THEN 'J' WHEN k <= 43 THEN 'K' WHEN k <= 47 THEN 'M' ELSE 'N' END,
       CASE WHEN k = 50 AND seatno BETWEEN 41 AND 60 THEN 'X'
            WHEN k = 1 AND seatno BETWEEN 101 AND 110 THEN 'E'
            ELSE 'N' END,
       CASE WHEN k = 50 AND seatno BETWEEN 41 AND 60 THEN '摄像机位' END,
       seatno
FROM edge;

INSERT INTO QOR_SEAT_SHOW (NODECODE, PRODUCTCODE, SECTIONCODE, FLOORNO, ROWNO, SEATNO, ISADDITION, ORDERCODE,
                           STATUS, KIND, PRICELEVEL, X, Y, DESCRIPTION)
SELECT p.NODECODE, p.PRODUCTCODE, l.section, l.floorno, l.rowno, l.seatno, 'N', NULL, 'F', l.kind, l.level, l.x, l.y,
       l.description
FROM QOR_PRODUCT p JOIN demo_layout l ON l.place = p.PLACECODE
ORDER BY p.PRODUCTCODE, l.section, l.floorno, l.rowno, l.ord;

DROP TABLE demo_layout;

UPDATE QOR_PRODUCT SET SEATAMOUNT = (
    SELECT count(*) FROM QOR_SEAT_SHOW s
    WHERE s.PRODUCTCODE = QOR_PRODUCT.PRODUCTCODE AND s.NODECODE = QOR_PRODUCT.NODECODE AND s.KIND <> 'X'),
    SALEDAMOUNT = 0, BOOKINGAMOUNT = 0, HOLDEDAMOUNT = 0, GIFTAMOUNT = 0;
