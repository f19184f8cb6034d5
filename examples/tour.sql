-- A short tour. scripts/run shows each paragraph, and then what it gives.

-- Tables have typed columns, keys and checks.
CREATE TABLE planet (
    name VARCHAR(20) PRIMARY KEY,
    kind VARCHAR(10) NOT NULL,
    radius DOUBLE CHECK (radius > 0),
    moons INTEGER
);
INSERT INTO planet VALUES
    ('Mercury', 'rock', 2439.7, 0), ('Venus', 'rock', 6051.8, 0), ('Earth', 'rock', 6371, 1),
    ('Mars', 'rock', 3389.5, 2), ('Jupiter', 'gas', 69911, 95), ('Saturn', 'gas', 58232, 146),
    ('Uranus', 'ice', 25362, 28), ('Neptune', 'ice', 24622, 16);

-- The three largest.
SELECT name, radius FROM planet ORDER BY radius DESC LIMIT 3;

-- Groups and aggregates.
SELECT kind, COUNT(*) AS planets, SUM(moons) AS all_moons FROM planet GROUP BY kind;

-- Changes, and an index for the search that follows.
UPDATE planet SET moons = 274 WHERE name = 'Saturn';
CREATE INDEX by_moons ON planet (moons);
SELECT name, moons FROM planet WHERE moons BETWEEN 20 AND 300 ORDER BY name;
