/*
 * Draws random test steps from a seeded generator and predicts what each must do by running it on
 * an in-memory model of every database. Next takes a step from Draw, which either builds an
 * object-level step itself or hands over to Convert or MakeText. MakeText strings SQL statements
 * together through AddStatement, whose helpers pass each one to Apply. The model changes only
 * while no statement of the text has failed, so mFailed and mCurrentGone carry state from one
 * statement to the next. SetDefaults belongs before the first Next, because it overwrites the
 * delimiter and separator of every model database.
 */
#include "tests/Statements/DatabasesGenerator.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "tests/Support/Seeds.h"

namespace ork::test {
namespace {

/// Names that would lead out of the folder of the databases, or to no file.
const std::vector<std::string> kBadNames = {"..", ".", "a/b", "../up", "/tmp/x"};
// The name lists are short, so random draws often meet a name that is already taken or one that is
// missing, and both outcomes get predicted.
const std::vector<std::string> kTables = {"t1", "t2", "t3"};
// No name here is in the lists of ordinary tables. A name is therefore found in at most one of
// mTables and mTemporaries, which the row lookup and DROP TABLE rely on.
const std::vector<std::string> kTemporaries = {"tmp1", "tmp2"};
const std::vector<std::string> kViews = {"v1", "v2"};
const std::vector<std::string> kSequences = {"s1", "s2"};
const std::vector<std::string> kChannels = {"c1", "c2", "c3"};
// None of these is a digit or a lower-case letter, so a structured key such as 2|b can be split in
// one way only.
const std::vector<std::string> kDelimiters = {";", "|", "#"};
const std::vector<std::string> kSeparators = {"/", "-", "."};
/// The tables of the SQLite files, apart from the native ones so that a conversion adds to what is there.
const std::vector<std::string> kSqliteTables = {"l1", "l2", "l3"};

template <typename T>
bool Has(const std::map<std::string, T>& inMap, const std::string& inKey) {
    return inMap.contains(inKey);
}

std::string Upper(std::string inText) {
    // The lambda takes an unsigned char because std::toupper is undefined for negative values
    // other than EOF.
    std::ranges::transform(inText, inText.begin(), [](unsigned char c) { return std::toupper(c); });
    return inText;
}

}  // namespace

// The names must stay in lower case: AddStatement lowers the name of a USE before it looks it up
// among the keys made from this list.
const std::vector<std::string>& DatabasesGenerator::Names() {
    static const std::vector<std::string> names = {kMain, "alpha", "beta", "gamma", "delta", "omega"};
    return names;
}

// Every name gets a model entry from the start, closed and not on disk. A database that does not
// exist is thus an entry with both flags false, not a missing key. Only the main one begins on
// disk and open.
DatabasesGenerator::DatabasesGenerator(std::uint32_t inSeed, std::string inFolder)
    : mRandom(inSeed), mFolder(std::move(inFolder)) {
    for (const std::string& name : Names()) {
        mDatabases[name];
    }
    mDatabases[kMain].mOnDisk = true;
    mDatabases[kMain].mOpen = true;
}

// The defaults are also kept, since Forget and Copy put them back into a database that is dropped,
// newly made or copied.
void DatabasesGenerator::SetDefaults(std::string inKeyDelimiter, std::string inDateSeparator) {
    mDefaultKeyDelimiter = std::move(inKeyDelimiter);
    mDefaultDateSeparator = std::move(inDateSeparator);
    for (auto& [name, database] : mDatabases) {
        database.mKeyDelimiter = mDefaultKeyDelimiter;
        database.mDateSeparator = mDefaultDateSeparator;
    }
}

// The list is never empty, as Pick needs, because the main database stays open: kClose turns into
// a flush for it, DropDatabase skips it, and Restore and Convert refuse an open target.
std::string DatabasesGenerator::OpenName() {
    std::vector<std::string> open;
    for (const auto& [name, database] : mDatabases) {
        if (database.mOpen) {
            open.push_back(name);
        }
    }
    return Pick(open);
}

std::string DatabasesGenerator::AnyName() {
    return Pick(Names());
}

// One draw in ten gives the whole name in upper case and one in ten only its first letter, so
// alpha becomes ALPHA or Alpha; the other eight leave it alone.
std::string DatabasesGenerator::Spelled(const std::string& inName) {
    const int which = static_cast<int>(mRandom() % 10);
    if (which == 0) {
        return Upper(inName);
    }
    if (which == 1 && !inName.empty()) {
        return Upper(inName.substr(0, 1)) + inName.substr(1);
    }
    return inName;
}

std::string DatabasesGenerator::FileNamed(const std::string& inName) {
    return Spelled(inName) + (Chance(15) ? ".zdb" : "");
}

std::string DatabasesGenerator::Quoted(const std::string& inName) {
    return '"' + inName + '"';
}

// Resets the entry instead of erasing it, so references to it stay valid and the name can be
// created again. Both flags end up false, which the rest of the code reads as a database that does
// not exist.
void DatabasesGenerator::Forget(ModelDatabase& ioDatabase) const {
    ioDatabase = ModelDatabase();
    ioDatabase.mKeyDelimiter = mDefaultKeyDelimiter;
    ioDatabase.mDateSeparator = mDefaultDateSeparator;
}

// Shared by dumps, clones and backups. The result is a closed database on disk: it keeps the key
// delimiter, which is stored, but takes the default date separator, which lasts only as long as
// the database object. Cursors read the source, so nothing in the copy is in use.
void DatabasesGenerator::Copy(const ModelDatabase& inSource, ModelDatabase& outTarget) const {
    outTarget = inSource;
    DropTemporaries(outTarget);
    outTarget.mOnDisk = true;
    outTarget.mOpen = false;
    outTarget.mDateSeparator = mDefaultDateSeparator;
    outTarget.mInUse.clear();
}

void DatabasesGenerator::DropTemporaries(ModelDatabase& ioDatabase) {
    ioDatabase.mTemporaries.clear();
    // Sequences and stores keep temporary and lasting entries in one map, so these are picked out
    // by their flag, while temporary tables have a map of their own.
    std::erase_if(ioDatabase.mSequences, [](const auto& inSequence) { return inSequence.second.mTemporary; });
    std::erase_if(ioDatabase.mStores, [](const auto& inStore) { return inStore.second.mTemporary; });
}

// Records the open databases after the step is drawn, by the state the step ends in. A database
// that one text both creates and drops is not recorded by that step, so kOwnText cannot pick it on
// that account.
DatabasesStep DatabasesGenerator::Next() {
    DatabasesStep step = Draw();
    for (const auto& [name, database] : mDatabases) {
        if (database.mOpen) {
            mOpenedOnce.insert(name);
        }
    }
    return step;
}

// Out of 100 draws about 4 go to kOwnText, 2 to kFlush, 6 to kClose, 5 to kDump, 7 to kPrepareUse,
// 7 to Convert, 4 to kPrepare or kCursor and 65 to a text. A kind that the present state does not
// allow becomes a flush, so a step always comes out.
DatabasesStep DatabasesGenerator::Draw() {
    DatabasesStep step;
    using enum DatabasesStep::EKind;
    const int kind = static_cast<int>(mRandom() % 100);
    if (kind < 4) {
        // A closed database's object has no files to work on, whether it was closed or dropped, and
        // whether or not the database was made again under another object.
        std::vector<std::string> closed;
        for (const std::string& name : mOpenedOnce) {
            if (!mDatabases[name].mOpen) {
                closed.push_back(name);
            }
        }
        if (closed.empty()) {
            step.mKind = kFlush;
            step.mDatabase = OpenName();
            return step;
        }
        step.mKind = kOwnText;
        step.mDatabase = Pick(closed);
        // Both statements must fail alike whatever tables the database has, because the object is
        // closed; the model is left untouched.
        step.mSql = Chance(50) ? "CREATE TABLE " + Pick(kTables) + " (n INT)"
                               : "INSERT INTO " + Pick(kTables) + " VALUES (1)";
        step.mError = ERR_OS_FILE_NOT_OPEN;
    } else if (kind < 6) {
        step.mKind = kFlush;
        step.mDatabase = OpenName();
    } else if (kind < 12) {
        step.mKind = kClose;
        step.mDatabase = OpenName();
        if (step.mDatabase == kMain) {
            step.mKind = kFlush;
        } else {
            ModelDatabase& database = mDatabases[step.mDatabase];
            // Closing keeps what is stored, such as tables, views, the note and the key delimiter,
            // and mOnDisk stays true. Temporaries, the date separator and the cursors' hold on
            // tables go.
            database.mOpen = false;
            DropTemporaries(database);
            database.mDateSeparator = mDefaultDateSeparator;
            database.mInUse.clear();
        }
    } else if (kind < 17) {
        step.mKind = kDump;
        step.mDatabase = OpenName();
        // A dump needs a target that does not exist yet, neither open nor on disk. When every name
        // is taken the step flushes the source instead.
        std::vector<std::string> free;
        for (const auto& [name, database] : mDatabases) {
            if (!database.mOnDisk && !database.mOpen) {
                free.push_back(name);
            }
        }
        if (free.empty()) {
            step.mKind = kFlush;
        } else {
            step.mTarget = Pick(free);
            // Copy leaves the target closed, so the model expects the loaded database on disk but
            // not open after this step.
            Copy(mDatabases[step.mDatabase], mDatabases[step.mTarget]);
        }
    } else if (kind < 24) {
        step.mKind = kPrepareUse;
        // The database may be closed or missing and the table is drawn without a look at the
        // model, so this step predicts no error: mError keeps ERR_OK whatever the state is.
        step.mDatabase = AnyName();
        step.mTarget = Pick(kTables);
        step.mSql = "USE " + step.mDatabase + "; SELECT COUNT(*) FROM " + step.mTarget;
    } else if (kind < 31) {
        return Convert();
    } else if (kind < 35) {
        step.mKind = Chance(50) ? kPrepare : kCursor;
        step.mDatabase = OpenName();
        ModelDatabase& database = mDatabases[step.mDatabase];
        if (database.mTables.empty()) {
            step.mKind = kFlush;
        } else {
            auto table = database.mTables.begin();
            // The check for an empty map above also keeps this remainder from dividing by zero.
            std::advance(table, mRandom() % database.mTables.size());
            step.mTarget = table->first;
            if (step.mKind == kCursor) {
                // From here on DROP TABLE on this table expects ERR_TABLE_IN_USE, until the
                // database is closed or dropped and mInUse is emptied.
                database.mInUse.insert(table->first);
            }
            step.mSql = step.mKind == kPrepare ? "SELECT COUNT(*) FROM " + table->first
                                               : "SELECT n FROM " + table->first + " ORDER BY n";
        }
    } else {
        return MakeText();
    }
    return step;
}

// Draws one to six turns, but a turn may add nothing when its statement does not fit the state, so
// a text can hold fewer statements or even none. Both flags belong to a single text and are reset
// here.
DatabasesStep DatabasesGenerator::MakeText() {
    DatabasesStep step;
    mFailed = false;
    mCurrentGone = false;
    std::string current = kMain;
    const int count = 1 + static_cast<int>(mRandom() % 6);
    for (int statement = 0; statement < count && !current.empty(); ++statement) {
        // The model is looked up afresh each turn because a USE changes current through the
        // reference. Within that turn ioDatabase still means the earlier database, and it stays
        // valid since std::map does not move its entries.
        AddStatement(step, current, mDatabases[current]);
    }
    return step;
}

// Only the first error counts. If PRINT 'w0' is followed by a CREATE TABLE of a taken name, the
// text ends with ERR_TABLE_NAME_NOT_UNIQUE and no outputs. Notifications are kept, so one sent
// before the failure is still expected.
void DatabasesGenerator::Apply(DatabasesStep& ioStep, const std::string& inSql, ErrorCode inError) {
    ioStep.mSql += (ioStep.mSql.empty() ? "" : "; ") + inSql;
    if (!mFailed && inError != ERR_OK) {
        ioStep.mError = inError;
        ioStep.mOutputs.clear();
        mFailed = true;
    }
}

void DatabasesGenerator::AddStatement(DatabasesStep& ioStep, std::string& ioCurrent,
                                      ModelDatabase& ioDatabase) {
    // After the text has dropped its own database, each remaining turn adds the same kind of
    // statement, and the first of them sets the error of the whole text.
    if (mCurrentGone) {
        Apply(ioStep, "CREATE TABLE " + Pick(kTables) + " (n INT)", ERR_OS_FILE_NOT_OPEN);
        return;
    }
    // Each case says its statement and its error; the model changes only when the statement runs.
    const bool runs = !mFailed;
    // The ranges below are weights out of 108, so kind < 14 makes USE the choice 14 times in 108.
    // Since runs was read before Apply can set mFailed, it tells only of earlier statements; each
    // case must also test its own condition before it changes the model.
    const int kind = static_cast<int>(mRandom() % 108);
    if (kind < 14) {
        const int which = static_cast<int>(mRandom() % 10);
        // Seven in ten names are written as they are, two in upper case, and one is a name that no
        // database has.
        std::string name = which < 7 ? AnyName() : which < 9 ? Upper(AnyName()) : "nowhere";
        std::string canonical = name;
        std::ranges::transform(canonical, canonical.begin(), [](unsigned char c) { return std::tolower(c); });
        // Being on disk is not enough for USE: a closed database is expected to give
        // ERR_DB_NOT_FOUND, just like a missing one.
        const bool open = Has(mDatabases, canonical) && mDatabases[canonical].mOpen;
        Apply(ioStep, (Chance(50) ? "USE " : "USE DATABASE ") + name, open ? ERR_OK : ERR_DB_NOT_FOUND);
        if (runs && open) {
            ioCurrent = canonical;
        }
        return;
    }
    if (kind < 22) {
        const std::string& table = Pick(kTables);
        const bool taken = Has(ioDatabase.mTables, table);
        Apply(ioStep, "CREATE TABLE " + table + " (n INT)", taken ? ERR_TABLE_NAME_NOT_UNIQUE : ERR_OK);
        if (runs && !taken) {
            ioDatabase.mTables[table];
        }
        return;
    }
    if (kind < 26) {
        const std::string& table = Pick(kTemporaries);
        const bool taken = Has(ioDatabase.mTemporaries, table);
        Apply(ioStep, "CREATE TEMPORARY TABLE " + table + " (n INT)",
              taken ? ERR_TABLE_NAME_NOT_UNIQUE : ERR_OK);
        if (runs && !taken) {
            ioDatabase.mTemporaries[table];
        }
        return;
    }
    if (kind < 40) {
        std::vector<std::string> tables;
        for (const auto& [name, rows] : ioDatabase.mTables) {
            tables.push_back(name);
        }
        for (const auto& [name, rows] : ioDatabase.mTemporaries) {
            tables.push_back(name);
        }
        // No list holds t9, so it stands for a missing table, both now and then and whenever the
        // database has no table at all.
        const std::string table = tables.empty() || Chance(8) ? "t9" : Pick(tables);
        // The pointer serves as the test for existence too: null means that both INSERT and DELETE
        // expect ERR_TABLE_NOT_FOUND.
        auto* rows = Has(ioDatabase.mTables, table)        ? &ioDatabase.mTables[table]
                     : Has(ioDatabase.mTemporaries, table) ? &ioDatabase.mTemporaries[table]
                                                           : nullptr;
        if (Chance(75)) {
            std::vector<std::int64_t> values;
            std::string sql = "INSERT INTO " + table + " VALUES ";
            for (int value = 1 + static_cast<int>(mRandom() % 3); value > 0; --value) {
                // The value goes into the list and the SQL from one draw, so the model and the
                // statement cannot differ. Value gives -20 to 20.
                values.push_back(std::stoll(Value()));
                sql += "(" + std::to_string(values.back()) + ")" + (value > 1 ? ", " : "");
            }
            Apply(ioStep, sql, rows ? ERR_OK : ERR_TABLE_NOT_FOUND);
            if (runs && rows) {
                rows->insert(rows->end(), values.begin(), values.end());
            }
        } else {
            const std::int64_t bound = std::stoll(Value());
            Apply(ioStep, "DELETE FROM " + table + " WHERE n < " + std::to_string(bound),
                  rows ? ERR_OK : ERR_TABLE_NOT_FOUND);
            if (runs && rows) {
                // The bound itself stays: with a bound of 0, -3 goes and 0 is kept.
                std::erase_if(*rows, [&](std::int64_t inValue) { return inValue < bound; });
            }
        }
        return;
    }
    if (kind < 44) {
        const std::string& table = Chance(70) ? Pick(kTables) : Pick(kTemporaries);
        // A table that a view reads stays.
        if (table == "t1" && !ioDatabase.mViews.empty()) {
            // No statement is added on this turn. Since no statement here drops a view, t1 stays
            // for as long as the database has one.
            return;
        }
        const bool found = Has(ioDatabase.mTables, table) || Has(ioDatabase.mTemporaries, table);
        Apply(ioStep, "DROP TABLE " + table,
              !found                              ? ERR_TABLE_NOT_FOUND
              : ioDatabase.mInUse.contains(table) ? ERR_TABLE_IN_USE
                                                  : ERR_OK);
        // The error has been recorded by now; leaving here keeps the table in the model, as the
        // refused drop must.
        if (ioDatabase.mInUse.contains(table)) {
            return;
        }
        if (runs && found) {
            // The table is in only one of the two maps, and erasing a key that is absent does
            // nothing.
            ioDatabase.mTables.erase(table);
            ioDatabase.mTemporaries.erase(table);
        }
        return;
    }
    if (kind < 48) {
        const std::string& view = Pick(kViews);
        // A view is drawn only when t1 exists and the name is free, so this statement is always
        // expected to succeed.
        if (!Has(ioDatabase.mTables, "t1") || Has(ioDatabase.mViews, view)) {
            return;
        }
        const std::int64_t bound = std::stoll(Value());
        Apply(ioStep, "CREATE VIEW " + view + " AS SELECT n FROM t1 WHERE n > " + std::to_string(bound),
              ERR_OK);
        if (runs) {
            ioDatabase.mViews[view] = bound;
        }
        return;
    }
    if (kind < 53) {
        const std::string& sequence = Pick(kSequences);
        const bool taken = Has(ioDatabase.mSequences, sequence);
        // The start is 1 to 20 and the increment 1 to 3. mNext begins at the start, so the first
        // NEXTVAL gives the start itself.
        const std::int64_t start = 1 + static_cast<std::int64_t>(mRandom() % 20);
        const std::int64_t increment = 1 + static_cast<std::int64_t>(mRandom() % 3);
        const bool temporary = Chance(30);
        Apply(ioStep,
              std::string("CREATE ") + (temporary ? "TEMPORARY " : "") + "SEQUENCE " + sequence +
                  " INCREMENT BY " + std::to_string(increment) + " START WITH " + std::to_string(start),
              taken ? ERR_SEQUENCE_NAME_NOT_UNIQUE : ERR_OK);
        if (runs && !taken) {
            ioDatabase.mSequences[sequence] = {increment, start, temporary};
        }
        return;
    }
    if (kind < 58) {
        if (ioDatabase.mSequences.empty()) {
            return;
        }
        auto sequence = ioDatabase.mSequences.begin();
        std::advance(sequence, mRandom() % ioDatabase.mSequences.size());
        Apply(ioStep, "PRINT NEXTVAL('" + sequence->first + "')", ERR_OK);
        if (runs) {
            // The value is put out before it advances: a sequence that starts with 5 and
            // increments by 2 prints 5, then 7.
            ioStep.mOutputs.push_back(std::to_string(sequence->second.mNext));
            sequence->second.mNext += sequence->second.mIncrement;
        }
        return;
    }
    if (kind < 62) {
        if (Chance(50) || ioDatabase.mTables.empty()) {
            // All generated words, notes and messages share this counter, which moves on even when
            // the statement does not run, so no two of them carry the same number.
            const std::string word = "w" + std::to_string(mMessages++);
            Apply(ioStep, "PRINT '" + word + "'", ERR_OK);
            if (runs) {
                ioStep.mOutputs.push_back(word);
            }
        } else {
            auto table = ioDatabase.mTables.begin();
            std::advance(table, mRandom() % ioDatabase.mTables.size());
            Apply(ioStep, "PRINT (SELECT COUNT(*) FROM " + table->first + ")", ERR_OK);
            if (runs) {
                ioStep.mOutputs.push_back(std::to_string(table->second.size()));
            }
        }
        return;
    }
    if (kind < 70) {
        const int which = static_cast<int>(mRandom() % 3);
        if (which == 0) {
            const std::string note = "n" + std::to_string(mMessages++);
            Apply(ioStep, "SET PROPERTY Note OF DATABASE TO '" + note + "'", ERR_OK);
            if (runs) {
                ioDatabase.mNote = note;
            }
        } else if (which == 1) {
            const std::string& delimiter = Pick(kDelimiters);
            Apply(ioStep, "SET PROPERTY KeyDelimiter OF DATABASE TO '" + delimiter + "'", ERR_OK);
            if (runs) {
                // Later key-value statements write their keys with the new delimiter. The pairs
                // already in the model need no change, because they hold the number and the text
                // apart.
                ioDatabase.mKeyDelimiter = delimiter;
            }
        } else {
            const std::string& separator = Pick(kSeparators);
            Apply(ioStep, "SET PROPERTY DateSeparator OF DATABASE TO '" + separator + "'", ERR_OK);
            if (runs) {
                ioDatabase.mDateSeparator = separator;
            }
        }
        return;
    }
    if (kind < 74) {
        AddStoreStatement(ioStep, ioDatabase);
        return;
    }
    // Subscriptions are kept for the generator as a whole, not for a database, so closing or
    // dropping one leaves them alone. Subscribing twice, or unsubscribing without a subscription,
    // is expected to succeed.
    if (kind < 78) {
        const std::string& channel = Pick(kChannels);
        const int which = static_cast<int>(mRandom() % 3);
        if (which == 0) {
            Apply(ioStep, "SUBSCRIBE CHANNEL '" + channel + "'", ERR_OK);
            if (runs) {
                mSubscribed.insert(channel);
            }
        } else if (which == 1) {
            Apply(ioStep, "UNSUBSCRIBE CHANNEL '" + channel + "'", ERR_OK);
            if (runs) {
                mSubscribed.erase(channel);
            }
        } else {
            const std::string message = "m" + std::to_string(mMessages++);
            Apply(ioStep, "NOTIFY CHANNEL '" + channel + "' WITH '" + message + "'", ERR_OK);
            // Only a channel subscribed at this point in the text gets the message; a later
            // SUBSCRIBE does not bring it back.
            if (runs && mSubscribed.contains(channel)) {
                ioStep.mNotifications.emplace_back(channel, message);
            }
        }
        return;
    }
    if (kind < 86) {
        // The SQL is made in a statement of its own because the call sets ioStep.mError, and the
        // order in which the arguments of one call are evaluated is not fixed. If an earlier
        // statement failed, mError still holds that error, and Apply ignores it.
        const std::string sql = CreateDatabase(ioStep);
        Apply(ioStep, sql, ioStep.mError);
        return;
    }
    if (kind < 92) {
        const std::string sql = DropDatabase(ioStep, ioCurrent);
        if (!sql.empty()) {
            Apply(ioStep, sql, ioStep.mError);
        }
        return;
    }
    if (kind < 95) {
        // A project's name is that of its file without ".zsp", so that "." and ".." name files in the folder
        // and are refused only as missing projects.
        const std::string name = Chance(30) ? Pick(kBadNames) : "reports";
        const bool ifExists = Chance(50);
        // The check of the name comes before IF EXISTS: "a/b" gives ERR_DB_LOCATION either way,
        // while "reports", which no step creates, passes with IF EXISTS and otherwise gives
        // ERR_PROJECT_NOT_FOUND.
        Apply(ioStep, std::string("DROP PROJECT ") + (ifExists ? "IF EXISTS " : "") + Quoted(name),
              name.find('/') != std::string::npos ? ERR_DB_LOCATION
              : ifExists                          ? ERR_OK
                                                  : ERR_PROJECT_NOT_FOUND);
        return;
    }
    if (kind < 100) {
        const std::string sql = Clone(ioStep, ioDatabase);
        Apply(ioStep, sql, ioStep.mError);
        return;
    }
    const std::string sql = kind < 104 ? Backup(ioStep, ioCurrent) : Restore(ioStep);
    if (!sql.empty()) {
        Apply(ioStep, sql, ioStep.mError);
    }
}

void DatabasesGenerator::AddStoreStatement(DatabasesStep& ioStep, ModelDatabase& ioDatabase) {
    const bool runs = !mFailed;
    static const std::vector<std::string> kStores = {"kv1", "kv2", "kvt"};
    const std::string& name = Pick(kStores);
    const auto store = ioDatabase.mStores.find(name);
    // A missing store has to be created before it can be used; one time in ten the creation is
    // drawn regardless, which gives the clash of names when the store is there.
    if (store == ioDatabase.mStores.end() || Chance(10)) {
        // kv2 is keyed by a number and a text, kvt is temporary.
        const bool taken = store != ioDatabase.mStores.end();
        const std::string sql = name == "kv2"   ? "CREATE KEYVALUE kv2 WITH KEY (LONG, VARCHAR)"
                                : name == "kvt" ? "CREATE TEMPORARY KEYVALUE kvt"
                                                : "CREATE KEYVALUE kv1";
        Apply(ioStep, sql, taken ? ERR_KEYVALUE_NAME_NOT_UNIQUE : ERR_OK);
        if (runs && !taken) {
            ioDatabase.mStores[name] = {name == "kv2", name == "kvt", {}};
        }
        return;
    }
    ModelDatabase::Store& pairs = store->second;
    // Plain stores use the number 0, so both sorts share one map type. A structured store has only
    // 12 possible keys, 0 to 3 with a to c, so upserts often overwrite and deletes often find a
    // pair.
    const std::int64_t number = pairs.mStructured ? static_cast<std::int64_t>(mRandom() % 4) : 0;
    const std::string text = std::string(1, static_cast<char>('a' + mRandom() % 3));
    // With the number 2, the text b and the delimiter | the key is written 2|b; a plain store
    // writes just b.
    const std::string key =
        pairs.mStructured ? std::to_string(number) + ioDatabase.mKeyDelimiter + text : text;
    const int which = static_cast<int>(mRandom() % 10);
    if (which < 6) {
        const std::int64_t value = std::stoll(Value());
        Apply(ioStep, "KEYVALUE " + name + " UPSERT ('" + key + "' : " + std::to_string(value) + ")", ERR_OK);
        if (runs) {
            pairs.mPairs[{number, text}] = value;
        }
    } else if (which < 9) {
        // Deleting a key that the store does not hold is expected to succeed as well.
        Apply(ioStep, "KEYVALUE " + name + " DELETE ('" + key + "')", ERR_OK);
        if (runs) {
            pairs.mPairs.erase({number, text});
        }
    } else {
        Apply(ioStep, "DROP KEYVALUE " + name, ERR_OK);
        if (runs) {
            // The name refers to the static list, not to the key in the map, so it outlives the
            // entry. The reference pairs does not, and must not be used after this.
            ioDatabase.mStores.erase(name);
        }
    }
}

// Callers test !runs first in the same condition, so this is not reached after a failure and
// cannot overwrite the first error.
bool DatabasesGenerator::RefusesName(DatabasesStep& ioStep, bool inBad) {
    if (inBad) {
        ioStep.mError = ERR_DB_LOCATION;
    }
    return inBad;
}

// The three statements below leave their error in ioStep.mError when it is the first, for Apply to take up;
// the model changes only when no statement has failed yet.

std::string DatabasesGenerator::CreateDatabase(DatabasesStep& ioStep) {
    const bool runs = !mFailed;
    const bool bad = Chance(10);
    const std::string name = bad ? Pick(kBadNames) : AnyName();
    const bool ifNotExists = Chance(50);
    std::string sql =
        "CREATE DATABASE " + std::string(ifNotExists ? "IF NOT EXISTS " : "") + Quoted(Spelled(name));
    std::string note;
    std::string delimiter;
    // A read-only property refuses the statement, which then makes nothing, nor keeps open what it opened.
    const bool refused = Chance(5);
    if (refused) {
        sql += " WITH SET PROPERTY TableCount OF DATABASE TO 3";
    } else if (Chance(40)) {
        note = "n" + std::to_string(mMessages++);
        delimiter = Pick(kDelimiters);
        sql += Chance(50) ? " WITH SET PROPERTY Note OF DATABASE TO '" + note + "'"
                          : " WITH SET PROPERTY Note, KeyDelimiter OF DATABASE TO '" + note + "', '" +
                                delimiter + "'";
        // Only the second form sets the delimiter. Clearing it here keeps the model from taking a
        // value that the SQL never mentions.
        if (sql.find("KeyDelimiter") == std::string::npos) {
            delimiter.clear();
        }
    }
    // Bad names must leave before the lookup below, which would otherwise add an entry for them to
    // mDatabases.
    if (!runs || RefusesName(ioStep, bad)) {
        return sql;
    }
    ModelDatabase& database = mDatabases[name];
    const bool exists = database.mOpen || database.mOnDisk;
    // The order of the checks decides the error: an existing name without IF NOT EXISTS comes
    // before the refused property.
    if (exists && !ifNotExists) {
        ioStep.mError = ERR_DATABASE_ALREADY_EXISTS;
        return sql;
    }
    if (refused) {
        ioStep.mError = ERR_COMMAND_NOT_ALLOWED;
        return sql;
    }
    // A database that exists keeps its contents and is merely opened. If alpha is closed on disk
    // with t1, CREATE DATABASE IF NOT EXISTS opens it with t1 still there, and a note or delimiter
    // given is set on it all the same.
    if (!exists) {
        Forget(database);
        database.mOnDisk = true;
    }
    database.mOpen = true;
    if (!note.empty()) {
        database.mNote = note;
    }
    if (!delimiter.empty()) {
        database.mKeyDelimiter = delimiter;
    }
    return sql;
}

std::string DatabasesGenerator::DropDatabase(DatabasesStep& ioStep, const std::string& inCurrent) {
    const bool runs = !mFailed;
    const bool bad = Chance(10);
    const std::string name = bad ? Pick(kBadNames) : AnyName();
    // The main database stays, and the one that the text runs on goes only now and then.
    if (name == kMain || (name == inCurrent && Chance(70))) {
        // An empty text tells the caller to add no statement for this turn.
        return {};
    }
    const bool ifExists = Chance(50);
    const std::string sql =
        "DROP DATABASE " + std::string(ifExists ? "IF EXISTS " : "") + Quoted(Spelled(name));
    if (!runs || RefusesName(ioStep, bad)) {
        return sql;
    }
    ModelDatabase& database = mDatabases[name];
    // A closed database that is still on disk can be dropped too.
    if (database.mOpen || database.mOnDisk) {
        Forget(database);
        // Plain assignment is enough, since AddStatement no longer comes here once the flag is
        // set.
        mCurrentGone = name == inCurrent;
    } else if (!ifExists) {
        // With IF EXISTS a missing database is no error, so mError is left at ERR_OK.
        ioStep.mError = ERR_DB_NOT_FOUND;
    }
    return sql;
}

std::string DatabasesGenerator::Clone(DatabasesStep& ioStep, const ModelDatabase& inSource) {
    const bool runs = !mFailed;
    std::string target = AnyName();
    if (target == kMain) {
        // The main database is never a target, which makes omega twice as likely as any other
        // name.
        target = "omega";
    }
    const bool structure = Chance(30);
    std::string sql = std::string("CLONE DATABASE ") + (structure ? "STRUCTURE " : "") + "TO '" + mFolder +
                      "/" + Spelled(target) + ".zdb'";
    std::string note;
    if (Chance(30)) {
        note = "c" + std::to_string(mMessages++);
        sql += " WITH SET PROPERTY Note OF DATABASE TO '" + note + "'";
    }
    if (!runs) {
        return sql;
    }
    ModelDatabase& copy = mDatabases[target];
    // This also covers a clone onto the source itself, which is open, so Copy never gets the same
    // database twice.
    if (copy.mOnDisk || copy.mOpen) {
        ioStep.mError = ERR_FEATURE_NOT_SUPPORTED;
        return sql;
    }
    Copy(inSource, copy);
    // STRUCTURE empties tables and stores but keeps their definitions, along with the views, the
    // properties and the next value of each sequence.
    if (structure) {
        for (auto& [name, rows] : copy.mTables) {
            rows.clear();
        }
        for (auto& [name, store] : copy.mStores) {
            store.mPairs.clear();
        }
    }
    if (!note.empty()) {
        copy.mNote = note;
    }
    return sql;
}

std::string DatabasesGenerator::Backup(DatabasesStep& ioStep, const std::string& inCurrent) {
    // A step has room for one backup name, so a second backup in the same text is skipped.
    if (!ioStep.mBackup.empty()) {
        return {};
    }
    const bool runs = !mFailed;
    const bool bad = Chance(5);
    const bool named = bad || Chance(70);
    const std::string name = bad ? Pick(kBadNames) : named ? AnyName() : inCurrent;
    const std::string sql =
        "BACKUP DATABASE" + (named ? " " + Quoted(bad ? name : FileNamed(name)) : std::string());
    if (!runs || RefusesName(ioStep, bad)) {
        return sql;
    }
    const ModelDatabase& source = mDatabases[name];
    if (!source.mOpen && !source.mOnDisk) {
        ioStep.mError = ERR_OS_FILE_NOT_FOUND;
        return sql;
    }
    // Backups are never removed, so counting them gives b1, b2 and so on without repeats, and b0
    // stays free for Restore to name a missing one.
    ioStep.mBackup = "b" + std::to_string(mBackups.size() + 1);
    auto& [database, copy] = mBackups[ioStep.mBackup];
    database = name;
    Copy(source, copy);
    return sql;
}

std::string DatabasesGenerator::Restore(DatabasesStep& ioStep) {
    const bool runs = !mFailed;
    // The backup that this text makes has its folder's name only once the text has run.
    std::vector<std::string> made;
    for (const auto& [name, backup] : mBackups) {
        if (name != ioStep.mBackup) {
            made.push_back(name);
        }
    }
    const bool missing = made.empty() || Chance(5);
    std::string backup = "b0";
    std::string source = AnyName();
    // Nine times in ten the source is the database that the backup really holds. Otherwise the
    // random name stays, which may still be the right one by chance.
    if (!missing) {
        backup = Pick(made);
        const auto chosen = mBackups.find(backup);
        if (Chance(90)) {
            source = chosen->second.first;
        }
    }
    const bool bad = Chance(5);
    const bool as = bad || Chance(60);
    const std::string target = bad ? Pick(kBadNames) : as ? AnyName() : source;
    // The spelling is drawn once and used both after AS and in the CREATE DATABASE that follows,
    // so both name the target in the same way.
    const std::string spelled = bad ? target : FileNamed(target);
    std::string sql = "RESTORE DATABASE " + Quoted(FileNamed(source)) + " FROM '" + backup + "'" +
                      (as ? " AS " + Quoted(spelled) : std::string());
    const bool opens = !bad && Chance(50);
    if (opens) {
        sql += "; CREATE DATABASE IF NOT EXISTS " + Quoted(spelled);
    }
    if (!runs || RefusesName(ioStep, bad)) {
        return sql;
    }
    ModelDatabase& database = mDatabases[target];
    // The first condition that holds gives the error: a missing folder, then an open target, then
    // a backup of another database. A target that is closed on disk is no obstacle and is
    // replaced.
    if (missing) {
        ioStep.mError = ERR_OS_FOLDER_NOT_FOUND;
    } else if (database.mOpen) {
        ioStep.mError = ERR_FEATURE_NOT_SUPPORTED;
    } else if (source != mBackups[backup].first) {
        ioStep.mError = ERR_OS_FILE_NOT_FOUND;
    } else {
        // The backup was made by Copy, so the restored database is on disk and closed, and only
        // the added CREATE DATABASE opens it.
        database = mBackups[backup].second;
        if (opens) {
            database.mOpen = true;
        }
    }
    return sql;
}

DatabasesStep DatabasesGenerator::Convert() {
    DatabasesStep step;
    step.mKind = DatabasesStep::EKind::kConvert;
    step.mDatabase = AnyName();
    ModelDatabase& database = mDatabases[step.mDatabase];
    // A table of a name that the target has, in any letter case, stops the conversion before it copies.
    const bool clashes = !database.mTables.empty() && Chance(10);
    if (clashes) {
        auto taken = database.mTables.begin();
        std::advance(taken, mRandom() % database.mTables.size());
        // The name may differ in letter case, as T1 for t1. This is the only table of the file
        // then, because the loop below adds none when there is a clash.
        step.mTables[Spelled(taken->first)] = {std::stoll(Value())};
    }
    for (const std::string& table : kSqliteTables) {
        // Tables that the target already has are left out, so without a clash the insertion into
        // the model below adds every table and overwrites nothing.
        if (!clashes && !Has(database.mTables, table) && Chance(60)) {
            std::vector<std::int64_t>& rows = step.mTables[table];
            for (int row = static_cast<int>(mRandom() % 4); row > 0; --row) {
                rows.push_back(std::stoll(Value()));
            }
        }
    }
    // When no table was drawn there is nothing to convert, and the step becomes a flush of an open
    // database.
    if (step.mTables.empty()) {
        step.mKind = DatabasesStep::EKind::kFlush;
        step.mDatabase = OpenName();
        return step;
    }
    // The state of the target is checked before its tables: a clash with an open database gives
    // ERR_OS_FILE_BUSY, and kConversionRefused is expected only for one that is closed and on
    // disk.
    if (database.mOpen) {
        // The target must be closed: the conversion opens it itself.
        step.mError = ERR_OS_FILE_BUSY;
        return step;
    }
    if (!database.mOnDisk) {
        step.mError = ERR_OS_FILE_NOT_FOUND;
        return step;
    }
    if (clashes) {
        step.mError = kConversionRefused;
        return step;
    }
    database.mTables.insert(step.mTables.begin(), step.mTables.end());
    // mOpens is drawn only for a conversion that succeeds; in every refused one it stays false.
    step.mOpens = Chance(50);
    database.mOpen = step.mOpens;
    return step;
}

std::vector<std::uint32_t> DatabaseSeeds() {
    return Seeds("QUILLFERN_DATABASE_SEEDS", 1, 8);
}

std::uint32_t DatabaseSteps() {
    const char* steps = std::getenv("QUILLFERN_DATABASE_STEPS");
    // When the variable is unset the count is 60; a value that does not begin with a number is
    // read as 0, which means no steps.
    return steps ? static_cast<std::uint32_t>(std::strtoul(steps, nullptr, 10)) : 60;
}

}  // namespace ork::test
