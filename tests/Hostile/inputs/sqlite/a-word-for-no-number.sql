CREATE TABLE n (id INTEGER PRIMARY KEY, r REAL, i INTEGER);
CREATE INDEX nr ON n (r);
INSERT INTO n VALUES (1, 'nan', 1), (2, 'inf', 2), (3, '-infinity', 3), (4, 1.5, 4), (5, '  7', ' 8'), (6, '0x10', '1_000');
