#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ORK/publ/Quillfern.h"

namespace ork::test {

/// What a seeded run of store statements needs of the test that holds the database.
class StoresHost {
public:
    virtual zsql::I_SqlDatabase& Sql() = 0;
    /// Closes the database and opens its files through a new object.
    virtual void Reopen() = 0;
    /// A path in the test's temporary folder.
    virtual std::string PathOf(const std::string& inName) = 0;

protected:
    ~StoresHost() = default;
};

/// Makes stores of every kind from one seed, and runs a seeded list of INSERT, UPDATE, UPSERT, GET and DELETE
/// on them in every form, between deletes of records, unlinks of pairs, flushes, reopens, clones and dumps;
/// it keeps a model of each store and holds what every statement gives and every store holds against it.
class StoresGenerator {
public:
    StoresGenerator(std::uint32_t inSeed, StoresHost& ioHost);

    /// Runs that many steps, reporting each mismatch as a test failure.
    void Run(int inSteps);

    /// The key part types of a structured store.
    enum class EPart { kByte, kShort, kUShort, kLong, kULong, kLLong, kULLong, kVarChar, kVarBinary };

    /// One part of a key: a number, or the code units of a text, or the bytes of a binary part.
    struct Part {
        __int128 number = 0;
        std::u16string text;
        std::string bytes;
        bool operator==(const Part&) const = default;
    };
    using Key = std::vector<Part>;

    /// A value as it was written: the engine's own value, kept so that its type and content can be held
    /// against what GET gives.
    struct Value {
        smart_ptr<I_Value> value;
        /// False for a literal, which the statement's parser types its own way.
        bool checksType = true;
    };

    struct Store {
        enum class EKind { kPlain, kWithKey, kForTable, kForLink } kind = EKind::kPlain;
        std::string name;
        std::vector<EPart> parts;  ///< Of every kind; a plain store has one text part.
        bool isTemporary = false;
        bool isInRam = false;
        bool isCompressed = false;
        bool exists = true;
        std::map<Key, Value, bool (*)(const Key&, const Key&)> pairs{&KeyLess};

        bool IsStructured() const { return kind != EKind::kPlain; }
        bool IsKept() const { return !isTemporary && !isInRam; }
    };

    /// Keys are ordered part by part: numbers by value, texts by code point, bytes as unsigned.
    static bool KeyLess(const Key& inLeft, const Key& inRight);

private:
    struct Outcome {
        ErrorCode error = 0;
        std::string message;
    };
    /// What a key text turns into for a store, and the first error that writing under it meets.
    struct ParsedKey {
        std::optional<Key> key;    ///< Absent when the text does not give a key of the store's structure.
        ErrorCode parseError = 0;  ///< ERR_KEYVALUE_BAD_KEY for a text of another structure.
        ErrorCode writeError =
            0;  ///< Found only when writing: a missing record, a pair not linked, a length.
    };
    /// GET finds nothing for a bad piece or too many pieces, where DELETE fails.
    enum class MaskError { kNone, kBadKey, kBadPiece, kTooManyPieces, kNotSupported };
    struct Limit {
        std::uint64_t rows = UINT64_MAX;
        std::uint64_t offset = 0;
    };
    /// A regular expression of a literal, at times held to the start or the end of the key's text.
    struct PatternModel {
        std::u16string literal;  ///< Empty for "." , which matches every key.
        bool atStart = false;
        bool atEnd = false;
        bool isInvalid = false;  ///< Matches nothing.
        bool Matches(std::u16string_view inText) const;
    };
    using Rows = std::vector<std::pair<std::u16string, smart_ptr<I_Value>>>;
    using Expected = std::vector<std::pair<std::u16string, const Value*>>;

    // Steps
    void Write();
    void Delete();
    void Get();
    void ChangeRecords();
    void CreateOrDrop();
    void CheckEveryStore(const char* inWhen);
    /// Every store of the database, or of a copy, whose records are numbered anew; inIsLoaded for the
    /// database that a dump was loaded into.
    void CheckStores(zsql::I_SqlDatabase& ioSql, const char* inWhere, bool inIsCopy, bool inIsLoaded);
    void Flush();
    void Reopen();
    void ChangeDelimiter();
    void Copy();

    // Statements
    static std::string Target(const Store& inStore);
    Outcome Execute(const std::string& inSql, const smart_ptr<zsql::BindValues>& inBinds,
                    std::uint32_t* outCount = nullptr);
    Rows Read(zsql::I_SqlDatabase& ioSql, const std::string& inSql,
              const smart_ptr<zsql::BindValues>& inBinds, Outcome& outOutcome);
    void Fail(const std::string& inWhat, const std::string& inSql);
    void ExpectOutcome(const Outcome& inGot, ErrorCode inExpected, const std::string& inSql);
    void ExpectRows(const Rows& inGot, const Expected& inExpected, const std::string& inSql);
    Limit DrawLimit(std::string& ioSql);
    static Expected Window(Expected inRows, const Limit& inLimit);

    // Keys
    std::u16string DrawText(bool inForStructured);
    std::u16string DrawPiece(EPart inPart);
    std::u16string DrawKeyText(const Store& inStore, bool inWithRecIDs);
    std::u16string DrawMask(const Store& inStore);
    std::u16string DrawPattern(const Store& inStore, PatternModel& outModel);
    ParsedKey ParseKey(const Store& inStore, std::u16string_view inText) const;
    std::optional<Key> ParseMask(const Store& inStore, std::u16string_view inText, MaskError& outError) const;
    std::u16string KeyText(const Store& inStore, const Key& inKey) const;
    /// The SQL for a key or pattern: a literal, or a marker whose value goes to the binds.
    std::string KeySql(const std::u16string& inText, zsql::BindValues& ioBinds);
    /// A key bound to NULL: the ? that takes it, its bind added to ioBinds.
    static std::string NullKey(zsql::BindValues& ioBinds);

    // Values
    Value DrawValue(std::string& outSql, zsql::BindValues& ioBinds);
    Value DrawRareValue(zsql::BindValues& ioBinds);
    static bool SameValue(const I_Value& inGot, const I_Value& inExpected, bool inChecksType,
                          std::string& outWhy);

    // Records of the tables a and b, and the pairs of the link ab between them
    void DeleteRecord(int inSide, RecID inRecID);
    void Unlinked(RecID inLeft, RecID inRight);
    void ReadRecords();
    Store& StoreOf(Store::EKind inKind);

    std::u16string Delimiter() const { return {mDelimiter}; }
    Store* DrawStore();
    unsigned Draw(std::size_t inCount) { return static_cast<unsigned>(mRandom() % inCount); }
    bool Chance(unsigned inPercent) { return Draw(100) < inPercent; }

    const std::uint32_t mSeed;
    StoresHost& mHost;
    std::mt19937_64 mRandom;
    std::vector<Store> mStores;
    /// The store that CreateOrDrop makes, while the run begins.
    Store* mStore = nullptr;
    std::set<RecID> mRecords[2];
    std::set<std::pair<RecID, RecID>> mLinked;
    int mStep = 0;
    int mCopies = 0;
    bool mHasFailed = false;
    /// The database's key delimiter.
    char16_t mDelimiter = u'.';
    bool mTrace = false;
};

/// The seeds to run: QUILLFERN_STORE_SEEDS=FIRST:COUNT, or else the few that a run of the tests takes.
std::vector<std::uint32_t> StoreSeeds();

/// QUILLFERN_STORE_STEPS=N, or else the steps of a seed that a run of the tests takes.
int StoreSteps();

}  // namespace ork::test
