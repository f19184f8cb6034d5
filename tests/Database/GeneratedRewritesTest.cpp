/*
 * Plays a seeded run of generated SQL, encryption and reopen steps against a disk database and
 * holds what the database reads back against the generator's model in memory. The test body draws
 * a step, applies it and then compares one table or all of them by scans, reads by RecID,
 * searches, ranges, sorts, groups and settings. The model has already moved on when a step is
 * handed out, so the step must be applied before the next comparison. A failed check reports
 * through Mismatch, and its callers hand the result up to an ASSERT_TRUE in the test body.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <set>

#include "ORK/publ/Field/ORK_FieldContent.h"
#include "ORK/publ/Quillfern.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Database/GeneratedRewritesGenerator.h"
#include "tests/Support/GeneratedRun.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/UnicodeUnits.h"

// QUILLFERN_REWRITE_SEEDS=FIRST:COUNT runs those seeds in place of the few that run by default, and
// QUILLFERN_REWRITE_STEPS=N gives each seed that many steps. QUILLFERN_REWRITE_TRACE=1 writes every step to
// the error stream.

namespace ork::test {
namespace {

using Generator = RewritesGenerator;
using EStep = Generator::EStep;
using EEncryption = Generator::EEncryption;
using Text = Generator::Text;

// Read while the parameterised tests are being registered, so the variable has to be set before
// the test program starts.
std::vector<std::uint32_t> SeedsToRun() {
    return Seeds("QUILLFERN_REWRITE_SEEDS", 1, 4);
}

// atoi gives 0 for text that is not a number. A seed then takes no step, but the test still makes
// the tables, compares them, reopens the database and compares them again.
int StepsToRun() {
    const char* steps = std::getenv("QUILLFERN_REWRITE_STEPS");
    return steps ? std::atoi(steps) : 150;
}

// The call inside has to be qualified: this overload hides the function of the same name in the
// enclosing namespace, which an unqualified call would not find.
std::string Escaped(const Text& inValue) {
    return inValue ? test::Escaped(*inValue, 60) : "NULL";
}

// One value is made for each bind, in order, so that they line up with the question marks of the
// statement. A text that is absent still takes its place as a NULL value; leaving it out would
// shift the binds after it. The values are VARCHAR whatever the kind of the column they go to.
// Without binds the result is null.
smart_ptr<zsql::BindValues> BindsOf(const std::vector<Text>& inBinds) {
    if (inBinds.empty()) {
        return nullptr;
    }
    std::vector<smart_ptr<I_Value>> values;
    for (const Text& bind : inBinds) {
        smart_ptr<I_Value> value = CreateValue(EValueType::kVarChar);
        if (bind) {
            value->put_String(*bind);
        } else {
            value->put_IsNull(true);
        }
        values.push_back(value);
    }
    return MakeRef<zsql::BindValues>(values);
}

// Fields count from 1. The text is copied out of the value, so it stays good after the cursor
// moves on, which CompareOrder relies on when it keeps the text of the former row.
Text TextOf(zsql::I_Cursor& inCursor, std::uint16_t inField) {
    const smart_ptr<I_Value> value = ReadFieldContent(*inCursor.get_Field(inField));
    return value->get_IsNull() ? Text() : Text(std::u16string(value->get_String().view()));
}

/// What the database reads as its collation when it is new.
Generator::Collation DatabaseCollation(zsql::I_SqlDatabase& inSql) {
    // The properties are read back by position, so this order is a contract with the reads below:
    // the locale is field 1, the encoding field 2, and the attributes follow from field 3 in the
    // order of kAttributeNames, which puts Strength at 3 and FrenchCollation at 9.
    std::string names = "LocaleName, StorageEncoding";
    for (const char* name : Generator::kAttributeNames) {
        names += std::string(", ") + name;
    }
    const auto cursor = inSql.SqlSelect("GET PROPERTY " + names + " OF DATABASE", {}, nullptr);
    Generator::Collation collation;
    if (!cursor || !cursor->NextRecord()) {
        // ADD_FAILURE records the failure and lets the function go on to return a value; the
        // ASSERT macros return without one and work only in functions that return void.
        ADD_FAILURE() << "the database's collation reads no row";
        return collation;
    }
    collation.locale = String(*TextOf(*cursor, 1)).toUtf8();
    collation.encoding = String(*TextOf(*cursor, 2)).toUtf8();
    std::uint16_t field = 3;
    for (const char* name : Generator::kAttributeNames) {
        collation.attributes[name] = String(*TextOf(*cursor, field++)).toUtf8();
    }
    return collation;
}

// The base class is constructed before the members, so mSql can already be queried when mGenerator
// is initialised, and the model starts from the settings that the new database itself reports. The
// test's parameter is the seed: it chooses the cache size and starts both random sequences, the
// generator's and the one for reads.
class GeneratedRewritesTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    /// Even seeds have a small cache, so that pages go out and come back while a change rewrites them.
    GeneratedRewritesTest()
        : SqlTest(GetParam() % 2 == 0 ? 1024 * 1024 : StartedKernel::kDefaultCacheSize),
          mGenerator(GetParam(), DatabaseCollation(*mSql)) {}

    // Steps and the model name keys by number only, and the same number gives the same bytes each
    // time: 2 becomes the text "key number 2". The number 0 gives a null pointer, which stands for
    // no key when a database is opened.
    smart_ptr<EncryptionKey> Key(int inNumber) const {
        if (inNumber == 0) {
            return nullptr;
        }
        const std::string text = Generator::KeyText(inNumber);
        return MakeRef<EncryptionKey>(text.data(), text.size());
    }

    // Asked for anew at each use, because OpenWith replaces mDatabase; a reference kept across a
    // reopen would belong to the former database object.
    I_Encryptable& Encryptable() { return *QueryAs<I_Encryptable>(mDatabase); }

    /// The database, or the table or column of the step.
    I_Encryptable& EncryptableOf(const Generator::Step& inStep) {
        if (inStep.table.empty()) {
            return Encryptable();
        }
        I_TableEx* table = mDatabase->FindTable(String(inStep.table));
        return inStep.field.empty() ? *QueryAs<I_Encryptable>(table)
                                    : *QueryAs<I_Encryptable>(table->FindField(String(inStep.field)));
    }

    /// The tables and columns with keys of their own need them again after each opening; now and then a
    /// wrong key comes first, which must be refused.
    void OfferObjectKeys() {
        // Gives one object its key after an opening. In about one of three cases a wrong key is
        // tried first, to see that it is refused with the proper code and that the right key is
        // still taken afterwards.
        const auto offer = [&](I_Encryptable& ioObject, int inKey, const std::string& inName) {
            if (ReadBelow(3) == 0) {
                // This differs from inKey for every key above 0: 1 gives 2, 2 gives 3, 3 gives 1
                // and 4 gives 2. A wrong key that happened to equal the right one would be
                // accepted and reported as a mismatch.
                const int wrong = 1 + inKey % 3;
                try {
                    ioObject.put_EncryptionKey(Key(wrong).get());
                    Mismatch("wrong key", inName + " took the key " + std::to_string(wrong) +
                                              " in the place of " + std::to_string(inKey));
                } catch (const xException& error) {
                    if (error.get_ErrorCode() != ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY) {
                        Mismatch("wrong key",
                                 inName + " refused a wrong key with " + Code(error.get_ErrorCode()));
                    }
                }
            }
            // Outside the try block, so that a refusal of the right key is not swallowed but
            // leaves OpenWith as an exception.
            ioObject.put_EncryptionKey(Key(inKey).get());
        };
        // The keys come from the model as it stands now, so a key that a step has just changed is
        // offered in its new form. A key of 0 means that the object has none, also where fieldKeys
        // still holds an entry for the column, and such an object is passed over.
        for (const Generator::Table& table : mGenerator.get_Tables()) {
            I_TableEx* object = mDatabase->FindTable(String(table.name));
            if (table.key != 0) {
                offer(*QueryAs<I_Encryptable>(object), table.key, table.name);
            }
            for (const auto& [field, key] : table.fieldKeys) {
                if (key != 0) {
                    offer(*QueryAs<I_Encryptable>(object->FindField(String(field))), key,
                          table.name + "." + field);
                }
            }
        }
    }

    // The caller must have closed the former database, because both pointers are replaced here.
    // The location and the database's own keys are set before Open, which needs them; the keys of
    // tables and columns come after it, since those objects are looked up in the opened database.
    // If Open throws, mSql and mDatabase already point to the refused database, and ReopenWrongly
    // examines it there.
    void OpenWith(int inDataKey, int inStructureKey) {
        mSql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        mDatabase = QueryAs<I_DatabaseEx>(mSql);
        mDatabase->put_Location(mFolder.LocationOf("test.zdb").get());
        Encryptable().put_EncryptionKey(Key(inDataKey).get());
        Encryptable().put_StructureEncryptionKey(Key(inStructureKey).get());
        mDatabase->Open();
        OfferObjectKeys();
    }

    /// The bytes of every file of the database.
    std::map<std::string, std::string> Files() const {
        // Keyed by file name with the whole content as the value, so comparing two of these maps
        // notices a file that was added, removed or changed. Other files in the folder are left
        // out.
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.PathOf())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("test.")) {
                files[name] = mFolder.ReadFile(name);
            }
        }
        return files;
    }

    // Returns whether the statement ran. outError and outCode are written only when it fails with
    // an xException; any other exception passes through to the test.
    bool Run(const std::string& inSql, const std::vector<Text>& inBinds, std::string& outError,
             ErrorCode& outCode) {
        // Noted before it runs, so that a statement that fails is itself among the recent ones in
        // the report.
        Remember(inSql, inBinds);
        try {
            mSql->SqlExecute(inSql, BindsOf(inBinds));
            return true;
        } catch (const xException& error) {
            outError = error.get_ErrorString().toUtf8();
            outCode = error.get_ErrorCode();
            return false;
        }
    }

    // The buffer has room to spare: a 32-bit code takes at most "0x", eight digits and the closing
    // zero, 11 characters of the 16.
    static std::string Code(ErrorCode inCode) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(inCode));
        return text;
    }

    // Here an error of 0 means that the call must succeed. That differs from a kRefusal step in
    // Apply, where 0 means that it must fail but with any code. With an error set, the call must
    // throw that code or otherError, and going through without an exception is the mismatch.
    bool Encrypt(const Generator::Step& inStep) {
        const smart_ptr<EncryptionKey> key = Key(inStep.key);
        const smart_ptr<EncryptionKey> newKey = Key(inStep.newKey);
        // Indexed by the value of EEncryption, so the names must stand in the order of its
        // enumerators; a new or moved one has to be matched here, or the report names the wrong
        // call.
        static const char* const kNames[] = {
            "Encrypt",          "ChangeEncryptionKey",          "Decrypt",
            "EncryptStructure", "ChangeStructureEncryptionKey", "DecryptStructure"};
        Remember("(" + std::string(kNames[static_cast<int>(inStep.encryption)]) +
                     (inStep.table.empty()
                          ? ""
                          : " of " + inStep.table + (inStep.field.empty() ? "" : "." + inStep.field)) +
                     " with key " + std::to_string(inStep.key) +
                     (inStep.newKey ? " to " + std::to_string(inStep.newKey) : "") + ")",
                 {});
        try {
            // Despite the variable's name this may be a table or a column. The lookup stands
            // inside the try block, so an xException from it is judged like one from the call
            // itself.
            I_Encryptable& database = EncryptableOf(inStep);
            switch (inStep.encryption) {
                case EEncryption::kEncrypt: database.Encrypt(key.get()); break;
                case EEncryption::kChangeKey: database.ChangeEncryptionKey(key.get(), newKey.get()); break;
                case EEncryption::kDecrypt: database.Decrypt(key.get()); break;
                case EEncryption::kEncryptStructure: database.EncryptStructure(key.get()); break;
                case EEncryption::kChangeStructureKey:
                    database.ChangeStructureEncryptionKey(key.get(), newKey.get());
                    break;
                case EEncryption::kDecryptStructure: database.DecryptStructure(key.get()); break;
            }
        } catch (const xException& error) {
            if (inStep.error == 0) {
                return Mismatch("encryption", "failed: " + error.get_ErrorString().toUtf8());
            }
            if (error.get_ErrorCode() != inStep.error && error.get_ErrorCode() != inStep.otherError) {
                return Mismatch("encryption", "failed with " + Code(error.get_ErrorCode()) +
                                                  " in the place of " + Code(inStep.error) + ": " +
                                                  error.get_ErrorString().toUtf8());
            }
            // An expected refusal should have left everything as it was. That is not checked here
            // but by the comparison that the test body makes after each step.
            return true;
        }
        return inStep.error == 0 ||
               Mismatch("encryption", "succeeded, and should have failed with " + Code(inStep.error));
    }

    // Closes the database, tries to open it with the step's wrong keys, and wants three things: a
    // refusal with one of two codes, a database that is not open afterwards, and files that are
    // byte for byte as before. Then it opens the database with the model's keys, so that the next
    // comparison has one to read.
    bool ReopenWrongly(const Generator::Step& inStep) {
        Remember("(reopen with keys " + std::to_string(inStep.wrongDataKey) + " and " +
                     std::to_string(inStep.wrongStructureKey) + ")",
                 {});
        mDatabase->Close();
        // Taken after Close, so that whatever closing writes is already in the files and is not
        // blamed on the refused open.
        const auto before = Files();
        bool isRefused = false;
        try {
            OpenWith(inStep.wrongDataKey, inStep.wrongStructureKey);
        } catch (const xException& error) {
            isRefused = error.get_ErrorCode() == ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY ||
                        error.get_ErrorCode() == ERR_ENCRYPTION_NOT_ENCRYPTED;
            if (!isRefused) {
                return Mismatch("wrong key", "refused with " + Code(error.get_ErrorCode()) + ": " +
                                                 error.get_ErrorString().toUtf8());
            }
        }
        if (!isRefused) {
            return Mismatch("wrong key", "the database opened with the keys " +
                                             std::to_string(inStep.wrongDataKey) + " and " +
                                             std::to_string(inStep.wrongStructureKey));
        }
        // By now mDatabase is the object that OpenWith made for the failed attempt, not the one
        // closed above.
        if (mDatabase->get_IsOpen()) {
            return Mismatch("wrong key", "the refused database is open");
        }
        if (Files() != before) {
            return Mismatch("wrong key", "the refused open changed the files");
        }
        // This has to wait until the files have been compared, because a successful open may write
        // to them.
        OpenWith(mGenerator.get_DataKey(), mGenerator.get_StructureKey());
        return true;
    }

    // Carries out one step and judges only whether it succeeded or failed as it should; the
    // contents are compared afterwards by the test body. Reopens use the keys that the model holds
    // now, which already include the change of any step before.
    bool Apply(const Generator::Step& inStep) {
        std::string error;
        ErrorCode code = 0;
        switch (inStep.kind) {
            case EStep::kFlush:
                Remember("(flush)", {});
                mDatabase->Flush();
                return true;
            case EStep::kReopen:
                Remember("(reopen)", {});
                mDatabase->Close();
                OpenWith(mGenerator.get_DataKey(), mGenerator.get_StructureKey());
                return true;
            case EStep::kReopenWrongKey: return ReopenWrongly(inStep);
            case EStep::kEncryption: return Encrypt(inStep);
            case EStep::kRefusal:
                if (Run(inStep.sql, inStep.binds, error, code)) {
                    return Mismatch(inStep.what,
                                    "succeeded, and should have failed with " + Code(inStep.error));
                }
                // An error of 0 accepts whatever code the refusal gave. Otherwise the code must be
                // the expected one or the step's alternative.
                if (inStep.error != 0 && code != inStep.error && code != inStep.otherError) {
                    return Mismatch(inStep.what, "failed with " + Code(code) + " in the place of " +
                                                     Code(inStep.error) + ": " + error);
                }
                return true;
            // Takes the SQL that must succeed, both kChange and kMaintenance.
            default:
                if (!Run(inStep.sql, inStep.binds, error, code)) {
                    return Mismatch(inStep.what, "failed with " + Code(code) + ": " + error);
                }
                return true;
        }
    }

    // A failing query is reported here, once, with its text. Callers that get null therefore only
    // return false, and some write "cursor && Mismatch(...)" so that just the case of a missing
    // row adds a report of its own.
    smart_ptr<zsql::I_Cursor> Select(const std::string& inSql, const std::vector<Text>& inBinds = {}) {
        try {
            return mSql->SqlSelect(inSql, {}, BindsOf(inBinds));
        } catch (const xException& error) {
            Mismatch("read", inSql + " failed: " + error.get_ErrorString().toUtf8());
            return nullptr;
        }
    }

    // Fixes the field numbers that the readers rely on: RecID is field 1, "id" field 2, "n" field
    // 3, and in general the column at index c is field c + 2. So the first text column, at index
    // 2, is read from field 4.
    static std::string Columns(const Generator::Table& inTable) {
        std::string names = "RecID";
        for (const Generator::Column& column : inTable.columns) {
            names += ", " + column.name;
        }
        return names;
    }

    /// Compares the row where the cursor stands (RecID, then the table's columns) with the model, byte for
    /// byte, and returns its id, or 0 after a mismatch.
    std::int64_t CompareRow(const Generator::Table& inTable, zsql::I_Cursor& inCursor,
                            const std::string& inHow) {
        const auto recID =
            static_cast<RecID>(ReadFieldContent(*inCursor.get_Field(std::uint16_t{1}))->get_LLong());
        const std::int64_t id = ReadFieldContent(*inCursor.get_Field(std::uint16_t{2}))->get_LLong();
        const auto record = inTable.records.find(id);
        if (record == inTable.records.end()) {
            Mismatch("contents", inHow + " of " + inTable.name + " shows id " + std::to_string(id) +
                                     ", which the model does not hold");
            return 0;
        }
        // The first sighting of an id records its RecID, and try_emplace leaves an entry that is
        // already there untouched. Each later read, by whatever path, must then show the same
        // RecID, so a rewrite that moves a record to another one is noticed.
        auto [known, isNew] = mRecIDs[inTable.name].try_emplace(id, recID);
        if (known->second != recID) {
            Mismatch("contents", inHow + " of " + inTable.name + " shows id " + std::to_string(id) +
                                     " at RecID " + std::to_string(recID) + ", before at " +
                                     std::to_string(known->second));
            return 0;
        }
        if (ReadFieldContent(*inCursor.get_Field(std::uint16_t{3}))->get_LLong() != record->second.n) {
            Mismatch("contents",
                     inHow + " of " + inTable.name + ", id " + std::to_string(id) + ": n differs");
            return 0;
        }
        // Starts at 2 because "id" and "n" were dealt with above. The texts are compared unit by
        // unit and not under the collation: a value that came back in another case or another
        // normal form is a mismatch even where the collation calls it equal.
        for (std::size_t c = 2; c < inTable.columns.size(); ++c) {
            const Text read = TextOf(inCursor, static_cast<std::uint16_t>(c + 2));
            if (read != record->second.texts[c]) {
                Mismatch("contents", inHow + " of " + inTable.name + ", id " + std::to_string(id) + ", " +
                                         inTable.columns[c].Declaration() + " under " +
                                         Describe(inTable, inTable.columns[c]) + ": read " + Escaped(read) +
                                         ", the model holds " + Escaped(record->second.texts[c]));
                return 0;
            }
        }
        return id;
    }

    // Gives the settings in force by the model, inherited ones included, so that a report can be
    // understood without following the steps that led to them.
    std::string Describe(const Generator::Table& inTable, const Generator::Column& inColumn) const {
        std::string text =
            mGenerator.LocaleOf(inTable, inColumn) + " " + mGenerator.EncodingOf(inTable, inColumn);
        for (const auto& [name, value] : mGenerator.AttributesOf(inTable, inColumn)) {
            text += " " + name + "=" + value;
        }
        return text;
    }

    // Reads the whole table without a condition. The other comparisons build on it, because it is
    // what enters the RecID of each record in mRecIDs.
    bool CompareScan(const Generator::Table& inTable) {
        const auto cursor = Select("SELECT " + Columns(inTable) + " FROM " + inTable.name);
        if (!cursor) {
            return false;
        }
        std::set<std::int64_t> seen;
        while (cursor->NextRecord()) {
            const std::int64_t id = CompareRow(inTable, *cursor, "a scan");
            if (id == 0) {
                return false;
            }
            if (!seen.insert(id).second) {
                return Mismatch("contents",
                                "a scan of " + inTable.name + " shows id " + std::to_string(id) + " twice");
            }
        }
        // Forgets the RecIDs of ids that the scan no longer shows, so that a deleted record does
        // not tie its id to an old RecID. erase returns the iterator after the erased entry, which
        // is why the loop header does not advance.
        for (auto known = mRecIDs[inTable.name].begin(); known != mRecIDs[inTable.name].end();) {
            known = seen.contains(known->first) ? std::next(known) : mRecIDs[inTable.name].erase(known);
        }
        // Equal counts are enough at this point: each row matched a record of the model and no id
        // came twice, so with as many rows as records none can be missing.
        return seen.size() == inTable.records.size() ||
               Mismatch("contents", "a scan of " + inTable.name + " shows " + std::to_string(seen.size()) +
                                        " rows, the model " + std::to_string(inTable.records.size()));
    }

    bool CompareByRecID(const Generator::Table& inTable, std::int64_t inId) {
        // at throws for an id that no scan has shown, so CompareScan must have passed for this
        // table first.
        const RecID recID = mRecIDs[inTable.name].at(inId);
        const auto cursor = Select("SELECT " + Columns(inTable) + " FROM " + inTable.name +
                                   " WHERE RecID = " + std::to_string(recID));
        if (!cursor) {
            return false;
        }
        if (!cursor->NextRecord()) {
            return Mismatch("contents", "no row of " + inTable.name + " has RecID " + std::to_string(recID));
        }
        return CompareRow(inTable, *cursor, "a read by RecID") == inId ||
               Mismatch("contents", "the read by RecID " + std::to_string(recID) + " shows another record");
    }

    /// The ids of the records that a search finds, each row held against its record in the model; none where
    /// a row differs, which is reported, or the search fails.
    std::optional<std::set<std::int64_t>> Found(const Generator::Table& inTable, const std::string& inWhere,
                                                const std::vector<Text>& inBinds) {
        const auto cursor =
            Select("SELECT " + Columns(inTable) + " FROM " + inTable.name + " WHERE " + inWhere, inBinds);
        if (!cursor) {
            return std::nullopt;
        }
        std::set<std::int64_t> found;
        while (cursor->NextRecord()) {
            const std::int64_t id = CompareRow(inTable, *cursor, "a search for " + inWhere);
            if (id == 0) {
                return std::nullopt;
            }
            found.insert(id);
        }
        return found;
    }

    /// A search through an index must find every record whose value the collation finds equal to the one
    /// searched, and no other; where ICU's comparison and its sort keys differ, either may hold.
    bool CompareThroughIndex(const Generator::Table& inTable, const std::vector<std::size_t>& inColumns,
                             std::int64_t inId) {
        // Searches with the values of one record and then goes through all records of the model,
        // so it notices rows that the search missed as well as rows that it should not have found.
        // With several columns the conditions are joined by AND, as a compound index would serve
        // them.
        const Generator::Record& wanted = inTable.records.at(inId);
        std::string where;
        std::vector<Text> binds;
        for (const std::size_t c : inColumns) {
            // In SQL "= NULL" is true for no row, not even for the record the value came from, so
            // there is nothing to search for.
            if (!wanted.texts[c]) {
                return true;
            }
            where += (where.empty() ? "" : " AND ") + inTable.columns[c].name + " = ?";
            binds.push_back(wanted.texts[c]);
        }
        const std::optional<std::set<std::int64_t>> found = Found(inTable, where, binds);
        if (!found) {
            return false;
        }
        for (const auto& [id, record] : inTable.records) {
            // isEqual gathers what the collation says over all columns, isSure whether ICU's two
            // ways of comparing agree in each of them, and isSame whether the texts are identical
            // unit by unit.
            bool isSure = true;
            bool isEqual = true;
            bool isSame = true;
            for (const std::size_t c : inColumns) {
                const Generator::Column& column = inTable.columns[c];
                // A NULL matches no value that is searched for, so the record is surely not to be
                // found by this column, whatever the others say.
                if (!record.texts[c]) {
                    isEqual = isSame = false;
                    continue;
                }
                isSame = isSame && record.texts[c] == wanted.texts[c];
                switch (mGenerator.CollatorOf(inTable, column).Equality(*record.texts[c], *wanted.texts[c])) {
                    case RewriteCollator::EEquality::kEqual: break;
                    case RewriteCollator::EEquality::kUnequal: isEqual = false; break;
                    case RewriteCollator::EEquality::kUnsure: isSure = false; break;
                }
            }
            const bool isFound = found->contains(id);
            // Doubt excuses a difference, except for a record with the very same texts, which must
            // be found in any case. For example, if one column is unsure and the other unequal,
            // isEqual and isSure are both false, and the search may find the record or not; if
            // both columns are sure and equal, a record not found is a mismatch.
            if (isFound != isEqual && (isSure || isSame)) {
                std::string values;
                for (const std::size_t c : inColumns) {
                    values += " " + Escaped(record.texts[c]) + " against " + Escaped(wanted.texts[c]) +
                              " under " + Describe(inTable, inTable.columns[c]) + ";";
                }
                return Mismatch("index", "a search of " + inTable.name + " for " + where +
                                             " with the values of id " + std::to_string(inId) +
                                             (isFound ? " finds" : " does not find") + " id " +
                                             std::to_string(id) + ":" + values);
            }
        }
        return true;
    }

    /// A range of an indexed column, between two values that the table holds, must find the records whose
    /// values lie within it under the column's collation, by its sort keys.
    bool CompareRange(const Generator::Table& inTable, std::size_t inColumn, std::int64_t inLow,
                      std::int64_t inHigh) {
        // Both bounds are values that records hold, so the ends of the range fall on entries of
        // the index, where an inclusive bound is easiest to get wrong.
        const Generator::Column& column = inTable.columns[inColumn];
        Text low = inTable.records.at(inLow).texts[inColumn];
        Text high = inTable.records.at(inHigh).texts[inColumn];
        if (!low || !high) {
            return true;
        }
        const RewriteCollator& collator = mGenerator.CollatorOf(inTable, column);
        // The two records were drawn in no order. BETWEEN with its bounds the wrong way round
        // finds nothing, so they are put in order by the sort keys first.
        if (collator.CompareKeys(*low, *high) > 0) {
            std::swap(low, high);
        }
        // Where ICU's comparison orders the bounds otherwise than its keys, as it may digits of other scripts
        // under numeric collation, its order is not even transitive, and the range means nothing sure.
        if (collator.Compare(*low, *high) > 0) {
            return true;
        }
        const std::string where = column.name + " BETWEEN ? AND ?";
        const std::optional<std::set<std::int64_t>> found = Found(inTable, where, {low, high});
        if (!found) {
            return false;
        }
        for (const auto& [id, record] : inTable.records) {
            const Text& text = record.texts[inColumn];
            if (!text) {
                // A comparison with NULL is not true, so a record without a value belongs to no
                // range, however wide.
                if (found->contains(id)) {
                    return Mismatch("index", "a search of " + inTable.name + " for " + where + " finds NULL");
                }
                continue;
            }
            // Where ICU's comparison and its keys differ about a bound, either may hold.
            const int fromLow = collator.CompareKeys(*low, *text);
            const int toHigh = collator.CompareKeys(*text, *high);
            const bool isSure =
                fromLow == collator.Compare(*low, *text) && toHigh == collator.Compare(*text, *high);
            // BETWEEN includes both bounds. A text equal to the upper one gives toHigh 0 and, with
            // fromLow at -1, counts as within; a text above it gives a positive toHigh and does
            // not.
            const bool isWithin = fromLow <= 0 && toHigh <= 0;
            if (isSure && isWithin != found->contains(id)) {
                return Mismatch("index", "a search of " + inTable.name + " for " + where + " between " +
                                             Escaped(low) + " and " + Escaped(high) + " under " +
                                             Describe(inTable, column) +
                                             (isWithin ? " does not find " : " finds ") + Escaped(text) +
                                             " of id " + std::to_string(id));
            }
        }
        return true;
    }

    /// GROUP BY must put together the values that the collation finds equal, NULL in a group of its own.
    bool CompareGroups(const Generator::Table& inTable, std::size_t inColumn) {
        // Counts the model's records by sort key and expects the same groups with the same counts.
        // Under Primary strength, for instance, the texts "a" and "A" and two NULLs make two
        // groups of two records each.
        const Generator::Column& column = inTable.columns[inColumn];
        const RewriteCollator& collator = mGenerator.CollatorOf(inTable, column);
        std::map<std::string, std::int64_t> groups;
        std::vector<const std::u16string*> values;
        std::int64_t nulls = 0;
        for (const auto& [id, record] : inTable.records) {
            if (const Text& text = record.texts[inColumn]) {
                ++groups[collator.SortKey(*text)];
                values.push_back(&*text);
            } else {
                ++nulls;
            }
        }
        // Where ICU's comparison and its keys differ about two of the values, either grouping may hold; many
        // values are not judged.
        if (values.size() > 200) {
            return true;
        }
        // Looks at each pair of values once, which is why the number of values is capped: 200 of
        // them already take 19900 comparisons. One unsure pair is enough to give up, since the
        // groups could then rightly fall out in two ways.
        for (std::size_t i = 0; i < values.size(); ++i) {
            for (std::size_t j = i + 1; j < values.size(); ++j) {
                if (collator.Equality(*values[i], *values[j]) == RewriteCollator::EEquality::kUnsure) {
                    return true;
                }
            }
        }
        const auto cursor =
            Select("SELECT " + column.name + ", COUNT(*) FROM " + inTable.name + " GROUP BY " + column.name);
        if (!cursor) {
            return false;
        }
        std::size_t count = 0;
        while (cursor->NextRecord()) {
            ++count;
            const Text text = TextOf(*cursor, 1);
            const std::int64_t shown = ReadFieldContent(*cursor->get_Field(std::uint16_t{2}))->get_LLong();
            // The text shown may be any member of its group, so it is looked up by sort key and
            // not by its spelling. A key that the model lacks is entered with a count of 0, which
            // cannot match a group that has rows; the function returns there, so the extra entry
            // does not reach the count of groups below.
            const std::int64_t wanted = text ? groups[collator.SortKey(*text)] : nulls;
            if (shown != wanted) {
                return Mismatch("groups", "GROUP BY " + inTable.name + "." + column.name + " under " +
                                              Describe(inTable, column) + " counts " + std::to_string(shown) +
                                              " records of " + Escaped(text) + ", the model " +
                                              std::to_string(wanted));
            }
        }
        // The counts alone would not reveal a group that is missing altogether, so the number of
        // groups is compared too, with one more for NULL if there is any.
        const std::size_t wanted = groups.size() + (nulls != 0 ? 1 : 0);
        return count == wanted ||
               Mismatch("groups", "GROUP BY " + inTable.name + "." + column.name + " under " +
                                      Describe(inTable, column) + " makes " + std::to_string(count) +
                                      " groups, the model " + std::to_string(wanted));
    }

    /// MIN and MAX, which an index may answer from its ends, must be the least and the greatest text under
    /// the column's collation, or one equal to it.
    bool CompareExtremes(const Generator::Table& inTable, std::size_t inColumn) {
        // Finds both ends in the model by sort keys. The pointers go into the model's own records
        // and stay valid because nothing changes the model during a comparison.
        const Generator::Column& column = inTable.columns[inColumn];
        const RewriteCollator& collator = mGenerator.CollatorOf(inTable, column);
        const std::u16string* least = nullptr;
        const std::u16string* greatest = nullptr;
        for (const auto& [id, record] : inTable.records) {
            if (const Text& text = record.texts[inColumn]) {
                least = !least || collator.CompareKeys(*text, *least) < 0 ? &*text : least;
                greatest = !greatest || collator.CompareKeys(*text, *greatest) > 0 ? &*text : greatest;
            }
        }
        const auto cursor =
            Select("SELECT MIN(" + column.name + "), MAX(" + column.name + ") FROM " + inTable.name);
        if (!cursor || !cursor->NextRecord()) {
            return cursor && Mismatch("extremes", "MIN and MAX of " + inTable.name + " give no row");
        }
        const Text shown[] = {TextOf(*cursor, 1), TextOf(*cursor, 2)};
        const std::u16string* wanted[] = {least, greatest};
        for (int end = 0; end < 2; ++end) {
            // MIN and MAX pass over NULL, so a column that holds nothing else must give NULL, here
            // a null pointer in wanted. Otherwise any text that the collation does not surely tell
            // apart from the expected one will do, since several records may tie for an end.
            const bool isEqual = shown[end] && wanted[end] ? collator.Equality(*shown[end], *wanted[end]) !=
                                                                 RewriteCollator::EEquality::kUnequal
                                                           : !shown[end] && !wanted[end];
            if (!isEqual) {
                return Mismatch("extremes", std::string(end == 0 ? "MIN(" : "MAX(") + inTable.name + "." +
                                                column.name + ") under " + Describe(inTable, column) +
                                                " is " + Escaped(shown[end]) + ", the model " +
                                                Escaped(wanted[end] ? Text(*wanted[end]) : Text()));
            }
        }
        return true;
    }

    /// ORDER BY must follow the column's collation, NULL first.
    bool CompareOrder(const Generator::Table& inTable, std::size_t inColumn) {
        const Generator::Column& column = inTable.columns[inColumn];
        const auto cursor =
            Select("SELECT " + Columns(inTable) + " FROM " + inTable.name + " ORDER BY " + column.name);
        if (!cursor) {
            return false;
        }
        const RewriteCollator& collator = mGenerator.CollatorOf(inTable, column);
        Text former;
        bool isFirst = true;
        std::size_t count = 0;
        while (cursor->NextRecord()) {
            ++count;
            if (CompareRow(inTable, *cursor, "a sort by " + column.name) == 0) {
                return false;
            }
            const Text text = TextOf(*cursor, static_cast<std::uint16_t>(inColumn + 2));
            // Only neighbouring rows are compared. A NULL after a text is out of order, while
            // anything may follow a NULL. Two texts are out of order only if the sort keys and
            // ICU's comparison both put the former one after the latter, so a pair on which the
            // two disagree passes.
            const bool isOutOfOrder =
                !isFirst && (former && !text ? true
                                             : former && text && collator.CompareKeys(*former, *text) > 0 &&
                                                   collator.Compare(*former, *text) > 0);
            if (isOutOfOrder) {
                return Mismatch("order", "ORDER BY " + inTable.name + "." + column.name + " under " +
                                             Describe(inTable, column) + " puts " + Escaped(former) +
                                             " before " + Escaped(text));
            }
            former = text;
            isFirst = false;
        }
        return count == inTable.records.size() ||
               Mismatch("order", "a sort of " + inTable.name + " shows " + std::to_string(count) + " rows");
    }

    /// What GET PROPERTY tells of each text column's collation and encoding.
    bool CompareSettings(const Generator::Table& inTable) {
        // The database resolves what a column inherits from its table and from the database, and
        // so does the model, so this compares the outcome of that inheritance and not just the
        // settings a step has written.
        for (const Generator::Column& column : inTable.columns) {
            if (!column.IsText()) {
                continue;
            }
            std::string names = "LocaleName, StorageEncoding";
            for (const char* name : Generator::kAttributeNames) {
                names += std::string(", ") + name;
            }
            const auto cursor =
                Select("GET PROPERTY " + names + " OF FIELD " + inTable.name + "." + column.name);
            if (!cursor || !cursor->NextRecord()) {
                return cursor && Mismatch("settings", "GET PROPERTY of " + column.name + " gives no row");
            }
            // A property that reads NULL becomes the word NULL in the text and so shows up as a
            // difference in the report.
            std::string read = String(TextOf(*cursor, 1).value_or(u"NULL")).toUtf8() + " " +
                               String(TextOf(*cursor, 2).value_or(u"NULL")).toUtf8();
            std::uint16_t field = 3;
            for (const char* name : Generator::kAttributeNames) {
                read += std::string(" ") + name + "=" +
                        String(TextOf(*cursor, field++).value_or(u"NULL")).toUtf8();
            }
            // Built in the same order and form as the text read above, because the two are
            // compared as whole strings. The attributes come from a map that sorts by name, hence
            // the walk along kAttributeNames; at throws if the model lacks one, so it must hold a
            // value for each of them.
            std::string model =
                mGenerator.LocaleOf(inTable, column) + " " + mGenerator.EncodingOf(inTable, column);
            const auto attributes = mGenerator.AttributesOf(inTable, column);
            for (const char* name : Generator::kAttributeNames) {
                model += std::string(" ") + name + "=" + attributes.at(name);
            }
            if (read != model) {
                return Mismatch("settings",
                                inTable.name + "." + column.name + " reads " + read + ", the model " + model);
            }
        }
        return true;
    }

    // The scan comes first because the reads by RecID need what it records. A thorough comparison
    // adds the settings and makes certain most of what is otherwise left to chance, to keep
    // ordinary steps quick.
    bool CompareTable(const Generator::Table& inTable, bool inIsThorough) {
        if (!CompareScan(inTable)) {
            return false;
        }
        if (inIsThorough && !CompareSettings(inTable)) {
            return false;
        }
        // With no records there is nothing to pick: ReadBelow(0) would divide by zero.
        if (inTable.records.empty()) {
            return true;
        }
        auto pick = [&] {
            auto at = inTable.records.begin();
            std::advance(at, ReadBelow(static_cast<int>(inTable.records.size())));
            return at->first;
        };
        for (int n = 0; n < 2; ++n) {
            if (!CompareByRecID(inTable, pick())) {
                return false;
            }
        }
        // Every index, and now and then a column without one.
        std::vector<std::vector<std::size_t>> searches = {{2}, {4}, {5}, {2, 5}};
        // The columns at 2, 4 and 5 and the pair of 2 and 5 are searched each time; 3 and 6 depend
        // on whether this table gave them an index. The fixed positions require that each table
        // has at least seven columns.
        for (const std::size_t column : {3, 6}) {
            if (inTable.columns[column].isIndexed || inIsThorough || ReadBelow(3) == 0) {
                searches.push_back({column});
            }
        }
        for (const auto& columns : searches) {
            for (int n = inIsThorough ? 3 : 1; n > 0; --n) {
                if (!CompareThroughIndex(inTable, columns, pick())) {
                    return false;
                }
            }
        }
        // A column with an index gets a range in one of three ordinary comparisons and in each
        // thorough one; a column without an index in one of four, thorough or not.
        for (const std::size_t column : {2, 3, 4, 5, 6}) {
            const bool isDrawn = inTable.columns[column].isIndexed || inTable.columns[column].isUnique
                                     ? inIsThorough || ReadBelow(3) == 0
                                     : ReadBelow(4) == 0;
            // The language leaves open which of the two picks is made first, and both may fall on
            // the same record. Neither matters, as CompareRange orders its bounds itself and a
            // range of one value is still a valid one.
            if (isDrawn && !CompareRange(inTable, column, pick(), pick())) {
                return false;
            }
        }
        if (inIsThorough || ReadBelow(3) == 0) {
            // Draws among the text columns only, by skipping "id" and "n": with seven columns
            // ReadBelow(5) gives 0 to 4, and so a column from 2 to 6.
            const std::size_t column =
                2 + static_cast<std::size_t>(ReadBelow(static_cast<int>(inTable.columns.size()) - 2));
            if (!CompareOrder(inTable, column) || !CompareGroups(inTable, column) ||
                !CompareExtremes(inTable, column)) {
                return false;
            }
        }
        return true;
    }

    bool Compare(const std::string& inTable, bool inIsThorough) {
        return CompareTables(mGenerator.get_Tables(), inTable, [&](const Generator::Table& inOne) {
            return CompareTable(inOne, inIsThorough);
        });
    }

    /// The diagnosis reads every file of the tables, and DIAGNOSE in SQL must say the same.
    bool IsSound(const std::string& inWhen) {
        // The SQL statement is tried only if the direct call finds nothing wrong. Otherwise the
        // findings themselves go into the report, cut to 3000 characters.
        if (mDatabase->Diagnose()) {
            const auto cursor = Select("DIAGNOSE DATABASE");
            return cursor && cursor->NextRecord();
        }
        return Mismatch("diagnosis", inWhen + ":" + DiagnosisFindings(*mDatabase).substr(0, 3000));
    }

    // Adds what is needed to repeat a failure: the seed, the step, the statements that made the
    // tables and the latest ones run.
    bool Mismatch(const std::string& inKind, const std::string& inWhat) {
        return ReportMismatch(GetParam(), mStep, inKind, inWhat, mGenerator.MakeSchema(), mRecent);
    }

    // Steps that are not SQL, such as a flush or a reopen, are noted here as words in parentheses,
    // so that the list shows them in their place among the statements.
    void Remember(const std::string& inSql, const std::vector<Text>& inBinds) {
        std::string text = inSql;
        for (const Text& bind : inBinds) {
            text += " [" + Escaped(bind) + "]";
        }
        if (std::getenv("QUILLFERN_REWRITE_TRACE")) {
            std::cerr << mStep << ": " << text << '\n';
        }
        mRecent.Add(std::move(text));
    }

    /// What the reads pick comes from a sequence of its own, so that a seed makes the same changes whatever
    /// they find.
    int ReadBelow(int inBound) { return static_cast<int>(mReadRandom() % static_cast<unsigned>(inBound)); }

    Generator mGenerator;
    std::mt19937 mReadRandom{GetParam()};
    /// The RecID that each id was seen at, by table.
    std::map<std::string, std::map<std::int64_t, RecID>> mRecIDs;
    // Stays 0 while the tables are made and first compared, so a report at step 0 means that
    // something differed before any step was taken.
    int mStep = 0;
    RecentStatements mRecent{8};
};

// Makes the tables, compares them once as the starting point, then alternates steps and
// comparisons. Each check is an ASSERT, because after a first difference the model and the
// database have parted and later ones would only repeat it.
TEST_P(GeneratedRewritesTest, KeepEveryRecordAndIndexOfTheModel) {
    for (const std::string& statement : mGenerator.MakeSchema()) {
        std::string error;
        ErrorCode code = 0;
        ASSERT_TRUE(Run(statement, {}, error, code)) << statement << ": " << error;
    }
    ASSERT_TRUE(Compare("", true));
    const int steps = StepsToRun();
    // The member itself is the counter, so that reports and the trace carry the number of the
    // current step. After the loop it is one more than the number of steps, which marks a failure
    // in the closing checks.
    for (mStep = 1; mStep <= steps; ++mStep) {
        const Generator::Step step = mGenerator.MakeStep();
        if (std::getenv("QUILLFERN_REWRITE_TRACE")) {
            std::cerr << mStep << ": (" << step.what
                      << (step.error ? ", to be refused with " + Code(step.error) : "") << ")\n";
        }
        ASSERT_TRUE(Apply(step));
        // Thorough after a step that may change a collation or an encoding, and after each flush,
        // reopen, encryption call and maintenance statement, as these can touch what is stored
        // anywhere. An ordinary change or a refusal gets the short comparison.
        const bool isThorough =
            step.isSetting || (step.kind != EStep::kChange && step.kind != EStep::kRefusal);
        // A flush is followed by the thorough comparison but not by the diagnosis, which reads all
        // the tables' files.
        if (isThorough && step.kind != EStep::kFlush) {
            ASSERT_TRUE(IsSound("after " + step.what));
        }
        // An insert that names its table has only that table compared, while after a reopen or a
        // change of key the empty name takes in all of them.
        ASSERT_TRUE(Compare(isThorough ? "" : step.table, isThorough));
    }
    ASSERT_TRUE(IsSound("at the end"));
    // The last comparison is made on a database opened afresh, so it judges what has reached the
    // disk and not what the former object still held in its cache.
    mDatabase->Close();
    OpenWith(mGenerator.get_DataKey(), mGenerator.get_StructureKey());
    ASSERT_TRUE(Compare("", true));
    ASSERT_TRUE(IsSound("at the end, reopened"));
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedRewritesTest, testing::ValuesIn(SeedsToRun()),
                         [](const testing::TestParamInfo<std::uint32_t>& inInfo) {
                             // Names each test by its seed and not by its position in the list, so
                             // the test for seed 3 ends in "/3" and can be picked by that name
                             // whichever seeds are run with it. The names must differ, so a seed
                             // may appear only once in the list.
                             return std::to_string(inInfo.param);
                         });

}  // namespace
}  // namespace ork::test
