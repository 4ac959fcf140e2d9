-- The answers of the tills' writing calls by request id, kept a while by the
-- server process: a call's row is written in the call's own transaction (so
-- it is there exactly when what the call wrote is), its REPLY once the answer
-- is known, so a till retrying after a server restart gets the first answer.
-- SESSIONKEY is a digest of the session's token: only that till is answered.
CREATE TABLE QOR_REMOTE_ANSWER (
    REQUESTID  VARCHAR(64) PRIMARY KEY,
    SESSIONKEY VARCHAR(64) NOT NULL,
    OPERATION  VARCHAR(80) NOT NULL,
    DONEAT     DATETIME    NOT NULL,
    REPLY      BLOB
);
CREATE INDEX QOR_REMOTE_ANSWER_DONEAT_IDX ON QOR_REMOTE_ANSWER (DONEAT);
