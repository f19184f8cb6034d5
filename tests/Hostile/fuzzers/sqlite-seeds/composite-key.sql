CREATE TABLE pair (a INTEGER, b TEXT, c REAL, PRIMARY KEY (b, a));
INSERT INTO pair VALUES (1, 'x', 0.5), (2, 'x', 1.5), (1, 'y', NULL);
CREATE TABLE child (id INTEGER PRIMARY KEY AUTOINCREMENT, a INTEGER, b TEXT, FOREIGN KEY (b, a) REFERENCES pair (b, a));
INSERT INTO child (a, b) VALUES (1, 'x'), (2, 'x');
