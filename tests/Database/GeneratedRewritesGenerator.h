#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ZShared/Errors/ErrorCodes.h"

struct UCollator;

namespace ork::test {

/// ICU's own collator for a locale and the attributes as SET PROPERTY names them, which judges the order and
/// the equality of texts under a collation that the database keeps.
class RewriteCollator {
public:
    /// inAttributes maps "Strength" and the others to such values as "Primary"; "Default" leaves the
    /// locale's own.
    RewriteCollator(const std::string& inLocale, const std::map<std::string, std::string>& inAttributes);
    ~RewriteCollator();
    RewriteCollator(const RewriteCollator&) = delete;
    RewriteCollator& operator=(const RewriteCollator&) = delete;

    /// By ICU's comparison, -1, 0 or 1.
    int Compare(const std::u16string& inLeft, const std::u16string& inRight) const;
    /// By the sort keys, which sorts and indexes use.
    int CompareKeys(const std::u16string& inLeft, const std::u16string& inRight) const;
    /// Equal by both, unequal by both, or neither sure.
    enum class EEquality { kEqual, kUnequal, kUnsure };
    EEquality Equality(const std::u16string& inLeft, const std::u16string& inRight) const;
    std::string SortKey(const std::u16string& inText) const;

private:
    UCollator* mCollator = nullptr;
};

/// Makes up tables with text columns of every kind (VARCHAR of several widths, STRING, TEXT) under plain,
/// unique and compound indexes, fills them with texts of every plane of Unicode, composed and decomposed,
/// differing only in case or accents and around their columns' widths, and a seeded run of changes to the
/// settings that rewrite or re-read what is stored: collations and locales of the database, its tables and
/// columns, storage encodings, a column's width, the database's encryption and its keys, among inserts,
/// updates, deletes, flushes, reopens and the maintenance statements, and settings that must be refused. It
/// keeps a model of every record and of every setting: what a step should leave is in the model as soon as
/// the step is made.
class RewritesGenerator {
public:
    using Text = std::optional<std::u16string>;

    enum class EKind { kInteger, kVarChar, kString, kText };
    struct Column {
        std::string name;
        EKind kind;
        std::uint32_t width = 0;  ///< Of a VARCHAR or STRING.
        bool isIndexed = false;
        bool isUnique = false;
        /// Part of the table's compound index, which refuses its MODIFY.
        bool isCompound = false;
        bool IsText() const { return kind != EKind::kInteger; }
        std::string Declaration() const;
    };

    /// A collation's own settings; what it does not set it takes from its parent.
    struct Collation {
        std::optional<std::string> locale;
        std::map<std::string, std::string> attributes;
        std::optional<std::string> encoding;
        bool operator==(const Collation&) const = default;
    };

    /// The first column is "id", a unique BIGINT; "n" an INTEGER; every other a text.
    struct Record {
        std::int64_t n = 0;
        std::vector<Text> texts;  ///< By column, "id" and "n" left empty.
    };
    struct Table {
        std::string name;
        std::vector<Column> columns;
        Collation collation;
        std::map<std::string, Collation> fieldCollations;
        std::map<std::int64_t, Record> records;  ///< By id.
        std::string compoundIndex;               ///< Its name, over two text columns.
        /// The table's own encryption key, or 0; and those of its columns, by name.
        int key = 0;
        std::map<std::string, int> fieldKeys;
        /// Many records, filled by inserts of many rows.
        bool isTall = false;
    };

    enum class EStep {
        kChange,   ///< SQL that changes what the model says.
        kRefusal,  ///< SQL that must fail with the error, and change nothing.
        kFlush,
        kReopen,          ///< With the keys that the model holds.
        kReopenWrongKey,  ///< With other keys, which must be refused and change no byte; then with the right.
        kEncryption,      ///< A call of the database's encryption, which may have to be refused.
        kMaintenance,     ///< Changes no value.
    };
    enum class EEncryption {
        kEncrypt,
        kChangeKey,
        kDecrypt,
        kEncryptStructure,
        kChangeStructureKey,
        kDecryptStructure
    };
    struct Step {
        EStep kind;
        std::string sql = {};
        std::vector<Text> binds = {};
        std::string what = {};
        /// The table that it may change; empty for all.
        std::string table = {};
        /// The column of the table whose own encryption a step changes; with the table alone, the table's.
        std::string field = {};
        /// Of a refusal; 0 takes any.
        ErrorCode error = 0;
        /// Another code that the refusal may give.
        ErrorCode otherError = 0;
        /// Whether it may change a collation or an encoding, so that the settings are compared.
        bool isSetting = false;
        EEncryption encryption = EEncryption::kEncrypt;
        /// Keys by number, 0 for none: the one given (the old one of a change) and the new one.
        int key = 0;
        int newKey = 0;
        /// The data and structure keys of a wrong reopen.
        int wrongDataKey = 0;
        int wrongStructureKey = 0;
    };

    static constexpr const char* kAttributeNames[] = {
        "Strength",         "CaseFirst",         "CaseLevel",      "AlternateHandling",
        "NumericCollation", "NormalizationMode", "FrenchCollation"};

    /// inDatabase is the database's collation as it reads when new: its locale and every attribute.
    RewritesGenerator(std::uint32_t inSeed, Collation inDatabase);

    const std::vector<Table>& get_Tables() const { return mTables; }
    const Collation& get_DatabaseCollation() const { return mDatabase; }
    int get_DataKey() const { return mDataKey; }
    int get_StructureKey() const { return mStructureKey; }
    static std::string KeyText(int inKey) { return "key number " + std::to_string(inKey); }

    /// The statements that make the tables and give some of them and their columns an encoding.
    std::vector<std::string> MakeSchema() const;
    Step MakeStep();

    /// The locale, attributes and storage encoding that the column has, as its own or its parents'.
    std::string LocaleOf(const Table& inTable, const Column& inColumn) const;
    std::map<std::string, std::string> AttributesOf(const Table& inTable, const Column& inColumn) const;
    std::string EncodingOf(const Table& inTable, const Column& inColumn) const;
    /// ICU's collator for the column, made once for each collation.
    const RewriteCollator& CollatorOf(const Table& inTable, const Column& inColumn);

    int Below(int inBound) { return static_cast<int>(mRandom() % static_cast<unsigned>(inBound)); }
    bool OneIn(int inCount) { return Below(inCount) == 0; }

private:
    Table MakeTable(const std::string& inName);

    std::u16string DrawText(const Column& inColumn);
    /// Another text that a collation may find equal to inText: its case, accents or form changed.
    std::u16string Variant(const std::u16string& inText);
    /// A text for the column: new, or a variant of one that the table holds.
    Text DrawValue(const Table& inTable, const Column& inColumn);
    /// What the column keeps of a value.
    Text Stored(const Table& inTable, const Column& inColumn, Text inValue) const;

    Table& PickTable();
    std::int64_t PickId(const Table& inTable);
    std::size_t PickTextColumn(const Table& inTable);

    /// Whether the unique columns of the tables stay unique under the model's collations: true, false, or
    /// empty when ICU is not sure.
    std::optional<bool> AreUnique(const Table& inTable);
    std::optional<bool> AllUnique();
    /// Whether inValue may go into the unique column beside the records other than inExcept.
    std::optional<bool> Fits(const Table& inTable, std::size_t inColumn, const std::u16string& inValue,
                             std::int64_t inExcept);

    /// A value for the unique column of a record other than inExcept: one of its own, or now and then, where
    /// inMayCollide, another's or a variant of it, which outIsRefused says that the column refuses.
    Text UniqueValue(const Table& inTable, std::size_t inColumn, std::int64_t inExcept, bool inMayCollide,
                     bool& outIsRefused);
    Step Insert(Table& ioTable);
    Step Update(Table& ioTable);
    Step Delete(Table& ioTable);
    Step SetCollation();
    Step SetEncoding();
    Step RefusedSetting();
    Step Modify(Table& ioTable);
    Step Encryption();
    /// Encrypts a table or a column with a key of its own, changes its key or takes it off, where the
    /// database has no key of its own.
    Step ObjectEncryption(Table& ioTable);
    Step ReopenWrongKey();
    Step Maintenance();

    std::mt19937 mRandom;
    Collation mDatabase;
    std::vector<Table> mTables;
    std::int64_t mNextId = 1;
    std::int64_t mNextUnique = 1;
    int mDataKey = 0;
    int mStructureKey = 0;
    std::map<std::string, std::unique_ptr<RewriteCollator>> mCollators;
};

}  // namespace ork::test
