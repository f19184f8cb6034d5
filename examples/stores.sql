-- Key-value stores. Run it with: quillfern-sql stores.zdb < examples/stores.sql

-- A plain store maps texts to values of any type.
CREATE KEYVALUE settings;
KEYVALUE settings INSERT ('theme' : 'dark', 'font.size' : 12, 'font.scale' : 1.25);
KEYVALUE settings UPSERT ('theme' : 'light');
KEYVALUE settings GET ('theme');
KEYVALUE settings GET RLIKE ('^font');

-- A structured key is ordered part by part, and its leading parts make a mask.
CREATE COMPRESSED KEYVALUE rainfall WITH KEY (USHORT, BYTE, VARCHAR);
KEYVALUE rainfall INSERT ('2024.11.Oslo' : 82, '2024.2.Oslo' : 44, '2024.2.Bergen' : 190, '2025.1.Oslo' : 57);
KEYVALUE rainfall GET LIKE ('2024');

-- A store of a table keeps values for its records, and loses them with the record.
CREATE TABLE product (name VARCHAR(20));
INSERT INTO product VALUES ('kettle'), ('lamp');
CREATE KEYVALUE features FOR TABLE product;
KEYVALUE features OF TABLE product INSERT ('litres' : 1.7) FOR RECORD 1;
KEYVALUE features OF TABLE product INSERT ('lumens' : 800, 'dimmable' : TRUE) FOR RECORD 2;
DELETE FROM product WHERE name = 'kettle';
KEYVALUE features OF TABLE product GET (ALL);
