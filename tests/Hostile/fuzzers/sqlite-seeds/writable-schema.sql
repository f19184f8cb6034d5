CREATE TABLE t (a INTEGER CHECK (a > 0), b TEXT DEFAULT 'x');
INSERT INTO t VALUES (1, 'one');
CREATE VIEW v AS SELECT * FROM t;
PRAGMA writable_schema = ON;
UPDATE sqlite_master SET sql = 'CREATE TABLE t (a INTEGER CHECK (a > 0), b TEXT DEFAULT ''x'', CHECK (a < 5))' WHERE name = 't';
INSERT INTO sqlite_master VALUES ('view', 'w', 'w', 0, 'CREATE VIEW w AS SELECT x FROM nowhere');
PRAGMA writable_schema = OFF;
