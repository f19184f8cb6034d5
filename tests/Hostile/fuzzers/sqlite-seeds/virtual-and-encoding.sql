PRAGMA encoding = 'UTF-16le';
PRAGMA page_size = 512;
CREATE VIRTUAL TABLE f USING fts5 (title, body);
INSERT INTO f VALUES ('one', 'first text'), ('two', 'second');
CREATE VIRTUAL TABLE r USING rtree (id, x0, x1);
INSERT INTO r VALUES (1, 0, 1);
CREATE TABLE plain (a TEXT);
INSERT INTO plain VALUES ('é'), ('ß'), ('日本');
