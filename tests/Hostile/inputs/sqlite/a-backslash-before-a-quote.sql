CREATE TABLE b (s TEXT DEFAULT 'a\' CHECK (s <> 'x'), n INT CHECK (n > 0));
CREATE VIEW v AS SELECT 'a\' AS x, 'b' AS y;
