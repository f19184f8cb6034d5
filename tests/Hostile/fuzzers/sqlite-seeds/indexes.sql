CREATE TABLE t (a INTEGER, b TEXT, c REAL, d TEXT COLLATE NOCASE);
CREATE INDEX ta ON t (a);
CREATE UNIQUE INDEX tbc ON t (b, c);
CREATE INDEX tpart ON t (c) WHERE c > 0;
CREATE UNIQUE INDEX tupart ON t (a, b) WHERE a IS NOT NULL;
CREATE INDEX texpr ON t (lower(b), a + 1);
CREATE INDEX tdesc ON t (d DESC, a ASC);
INSERT INTO t VALUES (1, 'one', 1.0, 'A'), (2, 'two', -1.0, 'a'), (NULL, NULL, NULL, NULL), (NULL, NULL, NULL, NULL);
