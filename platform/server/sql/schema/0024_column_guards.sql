-- The schema version the column guards (triggers named qor_column_guard_...)
-- were built for. The server builds them from the declared types at the
-- open of a file whose schema differs from the one recorded here, and only then.
CREATE TABLE QOR_COLUMN_GUARDS (
    SCHEMAVERSION INTEGER NOT NULL,
    GUARDVERSION INTEGER NOT NULL
);
