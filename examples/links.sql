-- Links. Run it with: quillfern-sql links.zdb < examples/links.sql

-- An object pointer holds the RecID of another record, and is a link too.
CREATE TABLE office (city VARCHAR(20));
CREATE TABLE person (
    name VARCHAR(20),
    office OBJECTPTR CONSTRAINT works_at REFERENCES office ON DELETE SET NULL,
    boss OBJECTPTR CONSTRAINT reports_to REFERENCES person ON DELETE SET NULL
);
INSERT INTO office VALUES ('Oslo'), ('Rome');
INSERT INTO person VALUES ('Ada', 1, NULL), ('Bob', 2, 1), ('Cy', 2, 2), ('Di', 1, 1);

-- A path follows pointers without a join.
SELECT name, office->city AS city, boss->office->city AS boss_city FROM person;

-- A binary link stores pairs of records, so many-to-many needs no table in between.
CREATE TABLE site (title VARCHAR(20), budget LONG);
INSERT INTO site VALUES ('Bridge', 900), ('Tunnel', 2500);
CREATE BINARY LINK works_on ON TABLES (person, site) AS MANY TO MANY ON DELETE SET NULL;
LINK RECORDS (1, 2) OF person WITH RECORDS (2, 1) OF site;
LINK RECORDS (SELECT RecID FROM person WHERE office->city = 'Rome') OF person
    WITH EACH RECORD (LAST) OF site;

SELECT name, title FROM person JOIN site ON works_on ORDER BY name, title;
SELECT name, COUNT_LINKED(person, works_on) AS sites, SUM_LINKED(person, works_on, budget) AS budget
FROM person;

-- A link from a table to itself can be walked to any depth.
SELECT name, depth, is_junior
FROM (DESCENDANTS OF (name = 'Ada') USING reports_to WITH COLUMNS LEVEL depth, IS_LEAF is_junior) AS staff;

-- The pairs of a deleted record go with it.
DELETE FROM site WHERE title = 'Tunnel';
LINK works_on;
