CREATE TABLE g (a INT, b INT, s INT AS (a + b));
CREATE UNIQUE INDEX gu ON g (a, s);
INSERT INTO g (a, b) VALUES (1, 1), (1, 2);
