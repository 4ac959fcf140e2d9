-- Ticket faces of every performance with seats: the general face "1", a
-- balcony face for the opera hall (named by section) and an arena face
-- (named by section group). Sizes in 0.01 inch: 8 by 3.25 inches with a
-- 2-inch stub on the right.

CREATE TEMP TABLE demo_face (place TEXT, style TEXT, cname TEXT, backpic TEXT, sectiontype TEXT, sectioncode TEXT);
INSERT INTO demo_face VALUES
    ('DF001', '1', '歌剧厅普通票面', 'face_hall.jpg',    '2', 'H1'),
    ('DF001', '2', '歌剧厅楼座票面', 'face_balcony.jpg', '2', 'H2'),
    ('TY001', '1', '体育馆普通票面', 'face_arena.jpg',   '2', 'A1'),
    ('TY001', '3', '体育馆演唱会票面', 'face_tour.jpg',  '1', 'SG03');

INSERT INTO QOR_TICKETFACE_SHOW (NODECODE, PRODUCTCODE, TICKETSTYLE, CNAME, TICKETWIDTH, TICKETHEIGHT, SUBQUANTITY,
                                 SUBWIDTH, SUBATLEFT, PRINTNAME, PRINTORDER, BACKPIC)
SELECT p.NODECODE, p.PRODUCTCODE, f.style, f.cname, 800, 325, 1, 200, 'N', 'BOCA-2', CAST(f.style AS INTEGER), f.backpic
FROM QOR_PRODUCT p JOIN demo_face f ON f.place = p.PLACECODE
WHERE p.SEATAMOUNT > 0;

INSERT INTO QOR_TICKETFACE_SECTION_SHOW (NODECODE, PRODUCTCODE, TICKETSTYLE, SectionType, SectionCode)
SELECT p.NODECODE, p.PRODUCTCODE, f.style, f.sectiontype, f.sectioncode
FROM QOR_PRODUCT p JOIN demo_face f ON f.place = p.PLACECODE
WHERE p.SEATAMOUNT > 0;

-- Elements; "#PRODUCT" and "#PLACE" stand for the performance's and venue's names.
CREATE TEMP TABLE demo_element (
    style TEXT, no INTEGER, type TEXT, caption TEXT, datafield TEXT, fontname TEXT, fontsize INTEGER,
    fontcolor INTEGER, fontstyle TEXT, l INTEGER, t INTEGER, w INTEGER, h INTEGER, align TEXT, rotation INTEGER,
    extra TEXT
);
INSERT INTO demo_element VALUES
    ('*',  1, 'TSImage',   '',            '',             '',     0,  0,        '',  0,   0,   600, 325, 'L', 0,  'pic|'),
    ('*',  2, 'TSLabel',   '#PRODUCT',    '',             '黑体', 14, 0,        'B', 20,  15,  560, 30,  'C', 0,  ''),
    ('*',  3, 'TSLabel',   '#PLACE',      '',             '宋体', 10, 0,        '',  20,  50,  560, 20,  'C', 0,  ''),
    ('*',  4, 'TSField',   '演出时间：',  'HAPPENTIME',   '宋体', 10, 0,        '',  30,  85,  330, 20,  'L', 0,  'yyyy-mm-dd hh:nn'),
    ('*',  5, 'TSField',   '',            'DAYOFWEEK',    '宋体', 10, 0,        '',  370, 85,  100, 20,  'L', 0,  ''),
    ('*',  6, 'TSField',   '座位：',      'FULLSEATNAME', '黑体', 12, 0,        'B', 30,  115, 450, 25,  'L', 0,  ''),
    ('*',  7, 'TSField',   '票价：',      'PARVALUE',     '宋体', 11, 0,        'B', 30,  150, 200, 22,  'L', 0,  '0.00'),
    ('*',  8, 'TSField',   '',            'PRICEMARK',    '宋体', 9,  0,        '',  240, 150, 150, 22,  'L', 0,  ''),
    ('*',  9, 'TSBarCode', '',            'BARCODE',      '',     0,  0,        '',  30,  190, 300, 60,  'L', 0,  'CODE128'),
    ('*', 10, 'TSQRCode',  '',            'QRCODE',       '',     0,  0,        '',  470, 180, 100, 100, 'L', 0,  ''),
    ('*', 11, 'TSField',   '售票点：',    'saleplace',    '宋体', 8,  0,        '',  30,  265, 250, 18,  'L', 0,  ''),
    ('*', 12, 'TSField',   '流水号：',    'TICKETSERIAL', '宋体', 8,  0,        '',  300, 265, 150, 18,  'L', 0,  '00000'),
    ('*', 13, 'TSField',   '',            'FULLSEATNAME', '黑体', 10, 0,        'B', 615, 40,  175, 60,  'L', 0,  ''),
    ('*', 14, 'TSField',   '票价：',      'PARVALUE',     '宋体', 10, 0,        '',  615, 110, 175, 20,  'L', 0,  '0.00'),
    ('*', 15, 'TSField',   '场次：',      'ORDERNO',      '宋体', 8,  0,        '',  615, 140, 175, 18,  'L', 0,  ''),
    ('*', 16, 'TSLabel',   '副券',        '',             '宋体', 8,  8421504,  '',  615, 290, 175, 18,  'R', 0,  ''),
    ('2', 17, 'TSLabel',   '楼座请走3号入口', '',         '宋体', 8,  255,      'B', 30,  290, 300, 18,  'L', 0,  ''),
    ('3', 17, 'TSField',   '有效期至：',  'Duenum',       '宋体', 8,  0,        '',  30,  290, 300, 18,  'L', 0,  'duenum|30'),
    ('3', 18, 'TSLabel',   '请提前一小时入场', '',        '宋体', 8,  255,      'B', 340, 290, 240, 18,  'L', 0,  '');

INSERT INTO QOR_TICKETFACE_ELEMENT_SHOW (NODECODE, PRODUCTCODE, TICKETSTYLE, ELEMENTNO, ELEMENTTYPE, CAPTION, DATAFIELD,
                                         FONTNAME, FONTSIZE, FONTCOLOR, FONTSTYLE, ELEMENTLEFT, ELEMENTTOP, ELEMENTWIDTH,
                                         ELEMENTHEIGHT, ALIGNMENT, ROTATION, EXTRASTRING)
SELECT f.NODECODE, f.PRODUCTCODE, f.TICKETSTYLE, e.no, e.type,
       CASE e.caption WHEN '#PRODUCT' THEN p.CNAME WHEN '#PLACE' THEN pl.CNAME ELSE e.caption END,
       e.datafield, e.fontname, e.fontsize, e.fontcolor, e.fontstyle, e.l, e.t, e.w, e.h, e.align, e.rotation, e.extra
FROM QOR_TICKETFACE_SHOW f
JOIN QOR_PRODUCT p ON p.NODECODE = f.NODECODE AND p.PRODUCTCODE = f.PRODUCTCODE
JOIN QOR_PLACE pl ON pl.NODECODE = p.NODECODE AND pl.PLACECODE = p.PLACECODE
JOIN demo_element e ON e.style = '*' OR e.style = f.TICKETSTYLE;

DROP TABLE demo_element;
DROP TABLE demo_face;
