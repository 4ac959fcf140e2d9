-- An issued ticket not yet printed is printed by one till at a time: the
-- connection that was last answered it claims its print (its own id, and
-- when). Another connection is answered no ticket while the claim is fresh;
-- a claim given back after a failed print, or gone stale, frees it again.
ALTER TABLE QOR_TICKET_SHOW ADD COLUMN PRINTCLAIM VARCHAR(16);
ALTER TABLE QOR_TICKET_SHOW ADD COLUMN PRINTCLAIMTIME DATETIME;
