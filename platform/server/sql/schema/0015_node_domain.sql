-- The working domain of a node's operators: the one-character DOMAINCODE
-- that the performances made there carry.
ALTER TABLE QOR_NODE ADD COLUMN DOMAINCODE CHAR(1) NOT NULL DEFAULT '1';
