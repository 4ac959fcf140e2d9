-- Bookings made at the box office (order source "1") are collected in order
-- handling too: its pay-mode list for them is the rows without an action
-- module, here the box office's own pay modes.
INSERT INTO QOR_PAYMODE_DISPLAY (PayModeCode, ACTIONMODULE, IsPrintNote)
SELECT PayModeCode, '', IsPrintNote FROM QOR_PAYMODE_DISPLAY WHERE ACTIONMODULE = '01';
