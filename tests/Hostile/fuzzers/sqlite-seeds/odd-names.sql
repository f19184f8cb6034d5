CREATE TABLE "odd ""table"" name" ("col with space" INTEGER PRIMARY KEY, [bracket] TEXT, `back``tick` REAL, "select" TEXT, "Ünïcode" TEXT, "a'b" INT);
INSERT INTO "odd ""table"" name" VALUES (1, 'x', 1.5, 's', 'ü', 2);
CREATE INDEX "index ""quoted""" ON "odd ""table"" name" ("select", "a'b");
CREATE TABLE "both""`quotes" (x INT);
CREATE TABLE [sqlite-like] ("" TEXT);
INSERT INTO [sqlite-like] VALUES ('empty name');
