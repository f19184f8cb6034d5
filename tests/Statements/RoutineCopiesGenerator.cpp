/*
 * Turns one seed into two lists of SQL statements, one that fills a source database and one that
 * exercises it, then reads the results as rows that can be compared with those of a copy. The
 * constructor writes both lists once, drawing from a single random generator that the helpers
 * share by reference, so adding, dropping or moving a draw changes what comes after it. Fill runs
 * the setup list and adds the index styles, List reads the schema without changing it, and Behave
 * runs the actions and then reads what they left. Behave alters rows and sequences, so two
 * databases compare fairly only if each has had the same runs since it was filled or copied.
 */
#include "tests/Statements/RoutineCopiesGenerator.h"
#include "tests/Support/Seeds.h"

#include <algorithm>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "tests/Statements/RoutinesGenerator.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

// The blank must stay last: drawing from all four entries gives any separator between tokens,
// while drawing modulo 3 gives only a real line end.
constexpr const char* kLineEnds[] = {"\n", "\r", "\r\n", " "};

/// Names that a script must quote, and one that only grave accents can hold.
constexpr const char* kRoutineNames[] = {"\"semi;colon $$\"", "\"it's\"", "`say \"hi\"`",
                                         "\"Gr\xC3\xBC\xC3\x9F"
                                         "e\"",
                                         "\"END\""};

// Crossed with kEvents and the two levels, row and statement, these give the 2 * 3 * 2 = 12 kinds
// of table trigger that MakeTriggers goes through.
constexpr const char* kTimes[] = {"BEFORE", "AFTER"};
constexpr const char* kEvents[] = {"INSERT", "UPDATE", "DELETE"};
// Both MakeTriggers and List build the trigger name as "on " plus the event, quoted, so an entry
// added here is made and read back under one name.
constexpr const char* kDatabaseEvents[] = {"AFTER STARTUP", "AFTER LOGON", "BEFORE SHUTDOWN",
                                           "BEFORE LOGOFF"};

// Uses up one draw per call, whatever the outcome. The remainder lies in 0 to 99, so 0 percent
// never holds and 100 percent always does.
bool Chance(std::mt19937_64& ioRandom, int inPercent) {
    return static_cast<int>(ioRandom() % 100) < inPercent;
}

// Both bounds can come up, and inGreatest must not be below inLeast, or the divisor is no longer
// the size of a range. For -20 to 20 there are 41 values: a draw of 45 leaves 4, which gives
// "-16".
std::string Number(std::mt19937_64& ioRandom, int inLeast, int inGreatest) {
    return std::to_string(
        inLeast + static_cast<int>(ioRandom() % static_cast<std::uint64_t>(inGreatest - inLeast + 1)));
}

}  // namespace

RoutineCopiesGenerator::RoutineCopiesGenerator(std::uint32_t inSeed) {
    // The product is taken in unsigned 64-bit arithmetic and wraps. As the factor is odd, two
    // different seeds cannot arrive at the same starting value.
    std::mt19937_64 random(inSeed * 0x9E3779B97F4A7C15ull + 11);
    const RoutinesGenerator program(inSeed);
    mSetup = program.Setup();
    mProgram = program.Program();
    // Order matters within this list: the type comes before the table that has a column of it, and
    // the table before its view, link and stores. The braces also fix the order in which the
    // entries, and so their draws, are evaluated.
    mSetup.insert(mSetup.end(),
                  {
                      "CREATE SEQUENCE jotseq",
                      "CREATE SEQUENCE down INCREMENT BY -3 MINVALUE -20 MAXVALUE 20 START WITH " +
                          Number(random, -20, 20) + " CYCLE",
                      "CREATE SEQUENCE up INCREMENT BY " + Number(random, 1, 1000) +
                          " MINVALUE -1000 START WITH " + Number(random, -1000, 1000),
                      "CREATE TYPE mood AS ENUM ('calm', 'glad', 'so so', 'sad'), 'de_DE': ('ruhig', 'froh', "
                      "'na ja', 'traurig'), 'fr_FR': ('calme', 'content', 'bof', 'triste')",
                      "CREATE TABLE jot (n LLONG, what VARCHAR(200))",
                      "CREATE TABLE audited (id LLONG, v INT, s VARCHAR(60), m mood)",
                      "CREATE VIEW av AS SELECT id, v, s FROM audited",
                      "CREATE BINARY LINK al ON TABLES (audited, jot) AS MANY TO MANY",
                      "CREATE KEYVALUE plain",
                      "CREATE KEYVALUE keyed WITH KEY (LONG, VARCHAR)",
                      "CREATE KEYVALUE of_audited FOR TABLE audited",
                      "CREATE KEYVALUE of_al FOR LINK al",
                  });
    {
        // An enumeration of many values, each with its name in another language.
        std::string values;
        std::string localized;
        // Gives 2 to 301 values. The lower bound matters because later inserts use 'v0' and 'v1';
        // the upper one takes some seeds beyond the 256 values that a single byte can tell apart.
        const int count = 2 + static_cast<int>(random() % 300);
        for (int value = 0; value < count; ++value) {
            // Both lists grow in step, so that the name at each position translates the value at
            // the same position. With two values they read 'v0', 'v1' and 'w0é', 'w1é'.
            values += (value == 0 ? "'v" : ", 'v") + std::to_string(value) + "'";
            localized += (value == 0 ? "'w" : ", 'w") + std::to_string(value) + "\xC3\xA9'";
        }
        mSetup.push_back("CREATE TYPE \"wide one\" AS ENUM16 (" + values + "), 'ru_RU': (" + localized + ")");
        // The column comes last in the table, so each full-row insert into audited must give its
        // value fifth.
        mSetup.push_back("ALTER TABLE audited ADD COLUMN w \"wide one\"");
    }
    // At least one round runs, because the link and the stores below refer to record 1 of audited
    // and of jot. Ids are drawn from 1 to 40 and may repeat. The triggers on audited do not exist
    // yet, so these rows leave no traces of them in jot.
    for (int row = 1 + static_cast<int>(random() % 6); row > 0; --row) {
        const std::string id = Number(random, 1, 40);
        mSetup.push_back("INSERT INTO audited VALUES (" + id + ", " + Number(random, -5, 5) + ", 'r" + id +
                         "', '" + (Chance(random, 50) ? "glad" : "so so") + "', 'v" + Number(random, 0, 1) +
                         "')");
        mSetup.push_back("INSERT INTO jot VALUES (NEXTVAL('jotseq'), 'row " + id + "')");
    }
    mSetup.push_back("LINK RECORDS (1) OF audited WITH RECORDS (1) OF jot USING al");
    for (const char* sequence : {"down", "up", "jotseq"}) {
        // Takes 0 to 11 values from each sequence, so that a copy has to carry over the current
        // position and not just the definition. A sequence "down" that starts near -20 can also
        // have cycled by then.
        for (int next = static_cast<int>(random() % 12); next > 0; --next) {
            mSetup.push_back(std::string("SELECT NEXTVAL('") + sequence + "')");
        }
    }
    mSetup.insert(mSetup.end(),
                  {
                      "KEYVALUE plain UPSERT ('a;b' : 'it''s $$', 'k' : " + Number(random, 0, 99) + ")",
                      "KEYVALUE keyed UPSERT ('7.x' : 1.5, '-3.;$$' : 'y')",
                      "KEYVALUE of_audited OF TABLE audited UPSERT ('note' : 'n" + Number(random, 0, 99) +
                          "') FOR RECORD 1",
                      "KEYVALUE of_al OF LINK al UPSERT ('pair' : 2) FOR RECORD (1, 1)",
                  });
    // The user variables are the process's: each run starts them afresh.
    mActions.push_back("SET @raised = NULL, @ended = NULL, @total = NULL, @n = NULL, @tr = NULL, @fc = NULL");
    // Routines come before triggers, since trigger bodies call "note it", and the properties set
    // below need the procedure chain as well. The generator is passed on from call to call, so
    // this order also decides which draws each part gets.
    MakeRoutines(random);
    MakeTriggers(random);
    mSetup.insert(mSetup.end(), {
                                    "CREATE TRIGGER kept AFTER DELETE ON t FOR EACH STATEMENT BEGIN END",
                                    "SET PROPERTY note OF TRIGGER kept TO 'x'",
                                    "SET PROPERTY note, \"two words\" OF TABLE av TO 'view''s', '$$'",
                                    "SET PROPERTY note OF PROCEDURE chain TO 'a;b'",
                                    "SET PROPERTY note OF TYPE mood TO 'it''s'",
                                    "SET PROPERTY note OF SEQUENCE up TO 'mid'",
                                });
    MakeActions(random);
}

void RoutineCopiesGenerator::MakeRoutines(std::mt19937_64& ioRandom) {
    // May return the blank, so it must not be used to close a comment that starts with two
    // hyphens.
    const auto end = [&] { return std::string(kLineEnds[ioRandom() % std::size(kLineEnds)]); };
    mSetup.push_back(
        "CREATE PROCEDURE \"note it\"(IN what VARCHAR(60), IN n LLONG = -1) BEGIN INSERT INTO jot "
        "VALUES (NEXTVAL('jotseq'), what || ':' || n); END");
    const std::string name = kRoutineNames[ioRandom() % std::size(kRoutineNames)];
    // A comment that runs to the end of its line ends only at a line end.
    const std::string lineEnd = std::string(kLineEnds[ioRandom() % 3]);
    // The loop adds 1 + 2 + ... + a to c: with c = 2 and a = 3, c passes through 3 and 5 and ends
    // at 8, and with a = 0 it stays 2. The date d is appended to b only if e is true. The text
    // inside the comments and the string holds quotes, semicolons and $$ that must not be taken
    // for the end of anything.
    mSetup.push_back("CREATE PROCEDURE " + name + "(OUT b VARCHAR(80), INOUT c DOUBLE, IN a LLONG = " +
                     Number(ioRandom, 0, 9) + ", IN d DATE = '2024-02-29', IN e BOOLEAN = TRUE)" + end() +
                     "BEGIN" + end() + "-- a comment; with $$ and 'a quote" + lineEnd +
                     "/* a block; \"q\" ' $$" + end() + "*/" + end() + "DECLARE i LLONG DEFAULT 0;" + end() +
                     "SET b = 'it''s; $$ \"q\"" + (Chance(ioRandom, 50) ? "\r\n" : "\n") + "';" + end() +
                     "WHILE i < a DO SET i = i + 1; SET c = c + i; END WHILE" + end() +
                     "IF e THEN SET b = b || d; END IF" + end() + "END");
    // The loop has no exit of its own: the FETCH past the last row raises the error, and the
    // exception section puts the number of rows in @ended. As n grows only after a successful
    // FETCH, the failing one is not counted, and an empty table gives 0 for both results. A NULL
    // adds 0 to the total but still counts as a row.
    mSetup.push_back(
        "CREATE PROCEDURE sums(OUT total LLONG, OUT n INT) BEGIN DECLARE x LLONG; DECLARE c CURSOR "
        "FOR SELECT v FROM audited ORDER BY RecID; SET total = 0; SET n = 0; OPEN c; LOOP FETCH "
        "NEXT FROM c INTO x; SET n = n + 1; SET total = total + COALESCE(x, 0); END LOOP" +
        end() + "EXCEPTION WHEN ERR_CURSOR_WRONG_POSITION THEN SET @ended = n; END");
    // The table name is joined into the text because a parameter marker can stand only for a
    // value; k is such a value and is bound by USING.
    mSetup.push_back(
        "CREATE PROCEDURE dyn(IN tbl VARCHAR(20), IN k LLONG) BEGIN DECLARE q VARCHAR(200); SET q "
        "= 'SELECT COUNT(*) FROM ' || tbl || ' WHERE id > ?'; EXECUTE q USING k; END");
    mSetup.push_back(
        "CREATE FUNCTION fact(n LLONG) RETURNS LLONG BEGIN IF n <= 1 THEN RETURN 1; END IF RETURN n "
        "* fact(n - 1); END");
    // Called without an argument it takes n = 3 and gives 2 * 3 * 2 * 1 = 12.
    mSetup.push_back(
        "CREATE FUNCTION \"Twice fact\"(n LLONG = 3) RETURNS LLONG BEGIN RETURN 2 * fact(n); END");
    // A stand-by body, because is_even and is_odd call each other and one has to exist first. Once
    // is_odd is made, the real body replaces this one, and is_even(3) goes through is_odd(2) and
    // is_even(1) to is_odd(0), which gives 0.
    mSetup.push_back("CREATE FUNCTION is_even(n LLONG) RETURNS LLONG BEGIN RETURN 1; END");
    mSetup.push_back(
        "CREATE FUNCTION is_odd(n LLONG) RETURNS LLONG BEGIN IF n = 0 THEN RETURN 0; END IF RETURN "
        "is_even(n - 1); END");
    mSetup.push_back(
        "CREATE OR REPLACE FUNCTION is_even(n LLONG) RETURNS LLONG BEGIN IF n = 0 THEN RETURN 1; "
        "END IF RETURN is_odd(n - 1); END");
    // A negative argument raises an error that the function's own exception section catches,
    // leaving the error number in @raised. For 2 the result is 'ok 2' and @raised is not touched.
    mSetup.push_back(
        "CREATE FUNCTION safe(a LLONG) RETURNS VARCHAR(40) BEGIN IF a < 0 THEN RAISE 50007, "
        "'negative'; END IF RETURN 'ok ' || a; EXCEPTION WHEN 50007 THEN SET @raised = "
        "@@LastErrorNumber; END");
    // Writes its row before it calls itself, so chain(3) notes 'chain:3', 'chain:2' and 'chain:1'
    // in that order, and chain(0) writes nothing.
    mSetup.push_back(
        "CREATE PROCEDURE chain(IN n LLONG) BEGIN IF n > 0 THEN CALL \"note it\"('chain', n); CALL "
        "chain(n - 1); END IF END");
    mActions.push_back("SET @b = NULL, @c = " + Number(ioRandom, -9, 9));
    mActions.push_back("CALL " + name + "(@b, @c)");
    mActions.push_back("SELECT @b, @c");
    // Here the last three arguments replace the defaults that the first call relied on. @c goes in
    // with the value that the first call left, since c is INOUT, and FALSE keeps the date out of
    // b.
    mActions.push_back("CALL " + name + "(@b, @c, " + Number(ioRandom, 0, 6) + ", '1999-12-31', FALSE)");
    mActions.push_back("SELECT @b, @c");
}

void RoutineCopiesGenerator::MakeTriggers(std::mt19937_64& ioRandom) {
    const auto end = [&] { return std::string(kLineEnds[ioRandom() % std::size(kLineEnds)]); };
    // Holds names just as they are written in SQL, with their quotes, so that they can be put into
    // ALTER TRIGGER unchanged.
    std::vector<std::string> disabled;
    for (const char* time : kTimes) {
        for (const char* event : kEvents) {
            for (const bool isRow : {true, false}) {
                if (!Chance(ioRandom, 70)) {
                    continue;
                }
                const std::string which = std::string(time) + " " + event + (isRow ? " row" : " statement");
                // Time, event and level are all part of the name, which keeps the names of the
                // twelve kinds distinct. An insert trigger for rows is either "t BEFORE INSERT
                // row", in quotes, or t_BEFORE_INSERT_r.
                const std::string name = Chance(ioRandom, 30)
                                             ? "\"t " + which + "\""
                                             : "t_" + std::string(time) + "_" + event + (isRow ? "_r" : "_s");
                const bool isDelete = std::string(event) == "DELETE";
                // A deleted row has only its OLD values; for an insert or an update the body works
                // with the NEW ones.
                std::string record = isDelete ? "OLD" : "NEW";
                std::string trigger = "CREATE TRIGGER " + name + " " + time + " " + event;
                if (std::string(event) == "UPDATE" && Chance(ioRandom, 30)) {
                    trigger += " OF v";
                }
                trigger += " ON audited";
                if (isRow && Chance(ioRandom, 25)) {
                    trigger += std::string(" REFERENCING ") + (isDelete ? "OLD AS gone" : "NEW AS Fresh");
                    // The alias is declared as Fresh but used as fresh, so the trigger relies on
                    // names being matched without regard to case.
                    record = isDelete ? "gone" : "fresh";
                }
                trigger += isRow ? " FOR EACH ROW" : " FOR EACH STATEMENT";
                if (isRow && Chance(ioRandom, 25)) {
                    trigger += " WHEN " + record + ".id % 2 = " + Number(ioRandom, 0, 1);
                }
                trigger += end() + "BEGIN" + end();
                // An SQL expression, not finished text: a row trigger joins its label to the id of
                // the record, while a statement trigger has no record to refer to and gives the
                // label alone.
                const std::string what = isRow ? "'" + which + " ' || " + record + ".id" : "'" + which + "'";
                // Only a BEFORE trigger can still alter the row about to be written, and only for
                // an insert or an update. A NULL in v becomes 1.
                if (isRow && !isDelete && std::string(time) == "BEFORE" && Chance(ioRandom, 50)) {
                    trigger += "SET " + record + ".v = COALESCE(" + record + ".v, 0) + 1;" + end();
                }
                if (Chance(ioRandom, 30)) {
                    // A statement trigger passes no number, so "note it" falls back on its default
                    // and the note ends in ':-1'.
                    trigger += "CALL \"note it\"(" + what + (isRow ? ", " + record + ".v" : "") + ");";
                } else if (!isRow && Chance(ioRandom, 30)) {
                    trigger += "INSERT INTO jot VALUES (NEXTVAL('jotseq'), " + what +
                               " || ' of ' || (SELECT COUNT(*) FROM audited));";
                } else {
                    // The line end after the first comment is fixed, not drawn: a blank there
                    // would make the INSERT part of the comment.
                    trigger += "-- it's; a $$ comment\n/* ; */ INSERT INTO jot VALUES (NEXTVAL('jotseq'), " +
                               what + ");";
                }
                mSetup.push_back(trigger + end() + "END");
                if (Chance(ioRandom, 25)) {
                    disabled.push_back(name);
                }
            }
        }
    }
    if (Chance(ioRandom, 70)) {
        // The words 'via ' mark the rows that came in through the view, so they can be told from
        // direct inserts when audited is read.
        mSetup.push_back(
            "CREATE TRIGGER av_ins INSTEAD OF INSERT ON av FOR EACH ROW BEGIN INSERT INTO audited "
            "(id, v, s) VALUES (NEW.id, NEW.v, 'via ' || NEW.s); END");
    }
    if (Chance(ioRandom, 70)) {
        mSetup.push_back(
            "CREATE TRIGGER av_upd INSTEAD OF UPDATE ON av FOR EACH ROW BEGIN UPDATE audited SET v = "
            "NEW.v WHERE id = OLD.id; CALL \"note it\"('av upd', OLD.id); END");
    }
    if (Chance(ioRandom, 70)) {
        mSetup.push_back(
            "CREATE TRIGGER \"av del\" INSTEAD OF DELETE ON av FOR EACH ROW BEGIN DELETE FROM audited "
            "WHERE id = OLD.id; END");
        if (Chance(ioRandom, 30)) {
            disabled.push_back("\"av del\"");
        }
    }
    // The database's own triggers, on its events.
    for (const char* event : kDatabaseEvents) {
        if (!Chance(ioRandom, 60)) {
            continue;
        }
        const std::string name = std::string("\"on ") + event + "\"";
        mSetup.push_back("CREATE TRIGGER " + name + " " + event + " ON DATABASE" + end() +
                         "BEGIN SET @seen = 'it''s; $$'; END");
        if (Chance(ioRandom, 30)) {
            disabled.push_back(name);
        }
        if (Chance(ioRandom, 50)) {
            mSetup.push_back("SET PROPERTY note OF TRIGGER " + name + " TO '" + event + "'");
        }
    }
    // Disabling waits until all the triggers have been made, and goes through the list in the
    // order of their creation.
    for (const std::string& name : disabled) {
        mSetup.push_back("ALTER TRIGGER " + name + " DISABLE");
    }
}

void RoutineCopiesGenerator::MakeActions(std::mt19937_64& ioRandom) {
    // These follow the calls that MakeRoutines has already queued. The two queries come straight
    // after the program, before the random changes below can disturb what it left.
    mActions.push_back(mProgram);
    mActions.push_back(RoutinesGenerator::VariablesQuery());
    mActions.push_back(RoutinesGenerator::WrittenQuery());
    // Runs 8 to 23 actions, each picked afresh, so one kind may come up several times and another
    // not at all.
    for (int action = 8 + static_cast<int>(ioRandom() % 16); action > 0; --action) {
        const std::string id = Number(ioRandom, 1, 40);
        switch (ioRandom() % 11) {
            case 0:
                // Adds two rows at once, the second with the next id, an empty string, and NULL in
                // v and w, so that triggers and sums also meet missing values.
                mActions.push_back("INSERT INTO audited VALUES (" + id + ", " + Number(ioRandom, -5, 5) +
                                   ", 's" + id + "', 'sad', 'v" + Number(ioRandom, 0, 1) + "'), (" + id +
                                   " + 1, NULL, '', " + "'calm', NULL)");
                break;
            case 1:
                mActions.push_back("UPDATE audited SET v = v + 1 WHERE id % 3 = " + Number(ioRandom, 0, 2));
                break;
            case 2: mActions.push_back("UPDATE audited SET s = s || 'x' WHERE id < " + id); break;
            case 3: mActions.push_back("DELETE FROM audited WHERE id = " + id); break;
            case 4: mActions.push_back("INSERT INTO av VALUES (" + id + ", 3, 'view')"); break;
            case 5: mActions.push_back("UPDATE av SET v = " + id + " WHERE id > " + id); break;
            case 6: mActions.push_back("DELETE FROM av WHERE v < " + Number(ioRandom, -3, 3)); break;
            case 7:
                // 20 is the greatest argument whose factorial, 2432902008176640000, fits a signed
                // 64-bit integer. The range for safe takes in -2 and -1, which raise its error, as
                // well as values that pass.
                mActions.push_back("SELECT fact(" + Number(ioRandom, 0, 20) +
                                   "), \"Twice fact\"(), is_even(" + Number(ioRandom, 0, 30) + "), safe(" +
                                   Number(ioRandom, -2, 2) + "), @raised");
                break;
            case 8: mActions.push_back("CALL chain(" + Number(ioRandom, 0, 4) + ")"); break;
            case 9: mActions.push_back("CALL dyn('audited', " + Number(ioRandom, 0, 30) + ")"); break;
            // Taken for the remainder 10 alone. 'froh' is the German name of 'glad', so the cast
            // needs the translations of mood, and the query moves both sequences on as it reads.
            default:
                mActions.push_back(
                    "SELECT NEXTVAL('down'), NEXTVAL('up'), CAST('froh' AS mood), CAST(m AS "
                    "VARCHAR(20)), m < 'sad', w FROM audited ORDER BY RecID");
                break;
        }
    }
    // Comes after all the changes, so the total and the count reflect the final rows of audited.
    mActions.push_back("CALL sums(@total, @n)");
    mActions.push_back("SELECT @total, @n, @ended");
}

void RoutineCopiesGenerator::Fill(zsql::I_SqlDatabase& ioSql) const {
    for (const std::string& statement : mSetup) {
        try {
            ioSql.SqlExecute(String(statement.c_str()));
        } catch (const xException&) {
            // Names the statement in the test's report before the exception goes on. Filling stops
            // here, because later statements build on earlier ones.
            ADD_FAILURE() << "the source refuses " << statement;
            throw;
        }
    }
    // SQL makes no index style; a host does.
    auto& database = *QueryAs<I_DatabaseEx>(&ioSql);
    database.CreateIndexStyle("Wide one");
    database.CreateIndexStyle("passing", true);
    ioSql.SqlExecute("SET PROPERTY note OF INDEX STYLE \"Wide one\" TO 'kept; $$'");
}

std::vector<CopiesGenerator::Reading> RoutineCopiesGenerator::List(zsql::I_SqlDatabase& ioSql) {
    std::vector<CopiesGenerator::Reading> readings;
    // The columns in inLeftOut are those that may differ between a source and a faithful copy,
    // such as internal ids.
    const auto read = [&](const std::string& inQuery, const std::set<std::string>& inLeftOut = {}) {
        readings.push_back({inQuery, ReadExactly(ioSql, inQuery, inLeftOut)});
    };
    // An SQL script makes its functions before anything else, with empty bodies: the order of the routines is
    // not theirs, and a property is compared by GET PROPERTY.
    const auto readSorted = [&](const std::string& inQuery, const std::set<std::string>& inLeftOut) {
        read(inQuery, inLeftOut);
        // Sorts the reading that was just added, so it has to follow read directly.
        std::ranges::sort(readings.back().mRows);
    };
    readSorted("SHOW PROCEDURES", {});
    readSorted("SHOW PROCEDURES ALL", {"fld_id", "fld_custom_property_count"});
    read("SHOW TRIGGERS", {"fld_id", "fld_custom_property_count"});
    // A trigger of the database names the database, whose file a copy names otherwise.
    for (Row& trigger : readings.back().mRows) {
        // The length is checked first, so that a shorter row is not read past its end. The type is
        // compared with its quotes, as the reading holds it.
        if (trigger.size() > 7 && trigger[6] == "'Database'") {
            trigger[7] = "the database";
        }
    }
    for (const char* event : kDatabaseEvents) {
        // Asks about all four events, although MakeTriggers makes each of these triggers, and its
        // property, only by chance.
        read(std::string("GET PROPERTY note OF TRIGGER \"on ") + event + "\"");
    }
    read("SHOW TYPES", {"fld_id"});
    read("SHOW SEQUENCES", {"fld_id"});
    // A database's store names the database as its owner.
    read("SHOW KEYVALUES", {"fld_id", "fld_owner_name"});
    read("SHOW COLUMNS FROM audited", {"fld_id"});
    read("GET PROPERTY note OF PROCEDURE chain");
    read("GET PROPERTY note OF TRIGGER kept");
    read("GET PROPERTY note, \"two words\" OF TABLE av");
    read("GET PROPERTY note OF TYPE mood");
    read("GET PROPERTY note OF SEQUENCE up");
    CopiesGenerator::Reading styles{"index styles", {}};
    const auto& database = *QueryAs<I_DatabaseEx>(&ioSql);
    // Positions start at 1, so the last one equals the count.
    for (std::uint32_t position = 1; position <= database.get_IndexStyleCount(); ++position) {
        styles.mRows.push_back({database.get_IndexStyle(position)->get_Name().toUtf8()});
    }
    readings.push_back(styles);
    read("GET PROPERTY note OF INDEX STYLE \"Wide one\"");
    // The prefix makes IsOfIndexStyles recognise this reading, whose query alone would begin with
    // GET. The list of names above is recognised by its own title, "index styles".
    readings.back().mWhat = "index style's " + readings.back().mWhat;
    return readings;
}

std::vector<CopiesGenerator::Reading> RoutineCopiesGenerator::Behave(zsql::I_SqlDatabase& ioSql) const {
    std::vector<CopiesGenerator::Reading> readings;
    for (const std::string& action : mActions) {
        // The "run " in front is what IsOfStructure looks for to tell these readings from those of
        // List. Each action is read on its own and in order, since later ones depend on the
        // variables, rows and sequence positions left by earlier ones.
        readings.push_back({"run " + action, ReadExactly(ioSql, action)});
    }
    // Read only after the last action, to catch effects that no action returned, such as the rows
    // that triggers wrote to jot. The table queries state an order, so that the comparison does
    // not hang on the order in which rows happen to come.
    for (const char* query :
         {"SELECT n, what FROM jot ORDER BY n, what", "SELECT id, v, s, m, w FROM audited ORDER BY RecID",
          "SELECT id, v, s FROM t ORDER BY RecID", "KEYVALUE plain GET (ALL)", "KEYVALUE keyed GET (ALL)",
          "KEYVALUE of_audited OF TABLE audited GET (ALL)", "KEYVALUE of_al OF LINK al GET (ALL)", "LINK al",
          "SHOW SEQUENCES"}) {
        readings.push_back({std::string("run ") + query, ReadExactly(ioSql, query, {"fld_id"})});
    }
    return readings;
}

std::vector<std::uint32_t> RoutineCopySeeds() {
    return Seeds("QUILLFERN_ROUTINE_COPY_SEEDS", 1, 4);
}

}  // namespace ork::test
