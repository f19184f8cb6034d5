PRAGMA foreign_keys = ON;
CREATE TABLE parent (id INTEGER PRIMARY KEY, code TEXT UNIQUE, name TEXT);
CREATE TABLE child (id INTEGER PRIMARY KEY, pid REFERENCES parent ON DELETE CASCADE ON UPDATE SET NULL,
  pcode TEXT REFERENCES parent (code) ON DELETE SET DEFAULT, other INTEGER REFERENCES missing (id),
  self INTEGER REFERENCES child (id));
INSERT INTO parent VALUES (1, 'a', 'first'), (2, 'b', 'second');
INSERT INTO child VALUES (1, 1, 'a', NULL, NULL), (2, 2, 'b', NULL, 1);
