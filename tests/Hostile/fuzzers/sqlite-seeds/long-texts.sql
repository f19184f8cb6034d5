CREATE TABLE l (id INTEGER PRIMARY KEY, v VARCHAR(10), t TEXT, b BLOB);
INSERT INTO l VALUES (1, 'short', 'short', x'00');
INSERT INTO l VALUES (2, printf('%.3000c', 'x'), printf('%.9000c', 'y'), randomblob(9000));
INSERT INTO l VALUES (3, NULL, char(0, 1, 65, 55357, 56832), zeroblob(100));
INSERT INTO l SELECT id + 10, v, t, b FROM l;
