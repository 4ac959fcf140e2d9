-- Searches by a value an operator may see only masked (an order's password,
-- a customer's name, phones or certificate number), which the server
-- compares for the operator (QOR_ORDERS_WHERE).
-- QOR_MASKED_SEARCH_PACE: each operator's pace, kept by the server so that
-- every connection and process counts the same searches. NEXTAT (the
-- clock's days) moves on by a fixed step with each search, from now at the
-- earliest; a search is heard while NEXTAT lies at most a few dozen steps
-- ahead, so a burst passes and a steady loop goes at the step's pace.
CREATE TABLE QOR_MASKED_SEARCH_PACE (
    NODECODE CHAR(2)     NOT NULL,
    USERCODE VARCHAR(16) NOT NULL,
    NEXTAT   REAL        NOT NULL,
    PRIMARY KEY (NODECODE, USERCODE)
);

-- The log an administrator reads (QORServerAdmin searches): who searched,
-- when, by which field, and how many orders the value found. The value
-- itself is not kept.
CREATE TABLE QOR_MASKED_SEARCH_LOG (
    PKID       INTEGER     PRIMARY KEY,
    NODECODE   CHAR(2)     NOT NULL,
    USERCODE   VARCHAR(16) NOT NULL,
    SEARCHTIME DATETIME    NOT NULL,
    FIELDNAME  VARCHAR(16) NOT NULL,
    ROWSFOUND  INTEGER     NOT NULL
);
CREATE INDEX QOR_MASKED_SEARCH_LOG_USER_IDX ON QOR_MASKED_SEARCH_LOG (NODECODE, USERCODE, SEARCHTIME);
