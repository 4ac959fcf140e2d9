-- A search by a masked value commits its count and its log row in one write,
-- and every page it changes is written again at that commit. The log's index
-- by operator served no reading (the administrator lists the log in the
-- order it was written, for everyone or for one user code): it goes, so that
-- a search writes the pace row and the log row only. Every row stays.
DROP INDEX IF EXISTS QOR_MASKED_SEARCH_LOG_USER_IDX;
