#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ORK/publ/Sql/ORK_I_SqlDatabase.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Values/ValueType.h"

namespace ork {
class I_DatabaseEx;
class I_TableEx;
}  // namespace ork

namespace ork::zsql {

class SqlDatabase;

/// The variable of a table's own script that holds the RecID before the first that its records take: the
/// script names its own records by their ranks added to it. A database's script follows it with the
/// table's place among its tables.
inline constexpr std::string_view kRecIDBase = "@__RecIDBase";
/// The first line of every SQL dump, which ends each of its statements with a ';'.
inline constexpr std::string_view kDumpFirstLine = "-- Quillfern 11 SQL dump --";
/// The last line of a dump, which tells a whole dump from one that the end of its file cut short between two
/// statements. Dumps written before it was added end without it.
inline constexpr std::string_view kDumpLastLine = "-- End of the Quillfern 11 SQL dump --";

/// Runs the statements of an SQL script file one after the other against a database. The text is decoded as
/// one stream, whatever the size of the pieces read, from UTF-16LE, UTF-8 or the encoding named, as its
/// signature says when it has one. A statement runs only once its ';' at top level (outside literals,
/// quoted names, comments and BEGIN ... END blocks) or the end of the file has been read, so no part of one
/// ever runs. Each runs once; a statement that fails, or cannot be parsed, is counted, written to the
/// warnings log with its text, and the load goes on after its end. Memory stays bounded by the longest
/// statement.
///
/// A dump is mostly INSERTs of one row each, and a run of them into one table with the same beginning is
/// parsed and prepared as one INSERT of all their rows. Where that fails, the rows before the failing one are
/// in, and the failing statement runs on its own, so each statement still succeeds or fails as its own.
class Loader_SQL {
public:
    /// Which triggers of the database fire during the load.
    enum class ETriggers {
        /// Each statement's, as it would fire them run on its own.
        kFire,
        /// The INSERTs' but not the UPDATEs': the UPDATEs of a table's own script write values of records
        /// that its INSERTs left NULL until the records they lead to were in, and so are part of those
        /// INSERTs.
        kNotForUpdates,
        kNone,
    };

    /// An empty encoding means UTF-8 where the file has no signature.
    /// The markers "$(offset,length)" of long values read from inSideFile.
    Loader_SQL(smart_ptr<I_Location> inDump, SqlDatabase& ioDatabase, String inEncoding,
               smart_ptr<I_Location> inSideFile = nullptr, ETriggers inTriggers = ETriggers::kFire);

    DumpResult Load();

private:
    /// One row's INSERT of a run that shares its beginning.
    struct Insert {
        std::string_view statement;
        std::string_view row;
    };

    /// Runs the statements that the text holds whole, and answers how much of it they took.
    std::size_t RunStatements(std::string_view inText, bool inIsLast);
    /// The end of the INSERT that begins at inStart, or npos when the text ends first; inInsert gets its
    /// row when its rows may join others.
    std::size_t ScanInsert(std::string_view inText, std::size_t inStart, std::string_view& outPrefix,
                           Insert& outInsert) const;
    void AddToRun(std::string_view inPrefix, const Insert& inInsert);
    void RunInserts();
    void RunRows(std::span<const Insert> inInserts);
    /// As one INSERT of all their rows, or each alone where that fails.
    void RunJoined(std::span<const Insert> inInserts, I_TableEx& ioTable);
    /// Binds the row's constants to the run's prepared INSERT, when every one of them is a plain literal
    /// that a marker stands for exactly; else binds nothing that matters and answers false.
    bool BindRow(std::string_view inRow, I_TableEx& ioTable);
    void RunBound(const Insert& inInsert);

    /// A constant of a row: NULL, a text in quotes, an unsigned number, a word that names a type and its
    /// text, or a RecID base (its word) and a rank added to it (its text); its text still has its escapes.
    struct RowValue {
        enum class EKind { kNull, kText, kInteger, kReal, kTyped, kBase };
        EKind kind = EKind::kNull;
        std::string_view word;
        std::string_view text;
    };
    /// ( value, ... ) with blanks between; false for anything else, which the statement's own text reads.
    static bool ReadPlainRow(std::string_view inRow, std::vector<RowValue>& outValues);
    bool BindValue(std::uint32_t inPosition, const RowValue& inValue);
    const String& TextOf(std::string_view inQuoted);
    /// The value of a RecID base, NULL or a number, which is known until a statement other than an INSERT
    /// runs; none where it is not a number.
    std::optional<std::optional<std::uint64_t>> ValueOfBase(std::string_view inVariable);
    /// The table into which a run's INSERTs go, when they may be joined; else null.
    I_TableEx* JoinableTable(std::string_view inPrefix);

    void RunStatement(std::string_view inStatement);
    /// Keeps the end of the text once more of it is decoded.
    void KeepTail(std::string_view inDecoded);
    void Execute(const String& inText);
    /// Keeps the variable and the table of a statement that sets a RecID base, as a script does before the
    /// INSERTs of a table whose records it names from one.
    void NoteRecIDBase(std::string_view inStatement);
    /// After inRows more of the script's records went into the table of the base, has the variable name no
    /// record once the table holds other records than those the base and the script's ranks name: one of
    /// the script's failed to go in, or a trigger added others.
    void CheckRecIDBase(std::size_t inRows);
    /// Sets the variable to NULL, and says why in the warnings log.
    void ForgetRecIDBase(const char* inWhy);
    /// After the script's INSERT of the record of inRank went in behind records that a trigger added before
    /// it, has its values that named it by that rank from inVariable lead to it again, or says that they
    /// may not.
    void LeadToItselfAgain(std::string_view inInsert, I_TableEx& ioTable, std::string_view inVariable,
                           std::size_t inRank);
    /// The one record after those that the script's records before this INSERT's lead to that holds the
    /// values of its row, in which those that named it by inRank from inVariable hold that rank's RecID; 0
    /// where none does, or more than one.
    RecID RecordAsWritten(const std::string& inTable, const std::vector<std::string>& inFields,
                          std::string_view inRow, const std::vector<RowValue>& inValues,
                          std::string_view inVariable, std::size_t inRank);
    /// Keeps the value that the variable has before the script first sets it, NULL where it had none, and
    /// sets each such variable to its kept value again.
    void KeepUsersValue(std::string_view inVariable);
    void GiveBackUsersValues();

    smart_ptr<I_Location> mDump;
    smart_ptr<I_Location> mSideFile;
    SqlDatabase& mDatabase;
    I_DatabaseEx* mDatabaseEx;
    String mEncoding;
    ETriggers mTriggers;
    /// The variable that the script last set to a table's RecID base, and that table's name.
    std::string mBaseVariable;
    std::string mBaseTable;
    /// That table, while the base still names the script's records in it, and the count of records that
    /// it then holds once the script's INSERTs so far are in.
    I_TableEx* mBaseTableEx = nullptr;
    std::size_t mBaseNext = 0;
    /// The count of records that the table held when the script set the base.
    std::size_t mBaseFirst = 0;
    DumpResult mResult;
    /// Whether the file begins as a dump does.
    bool mIsDump = false;
    /// The last bytes of the text decoded so far, long enough to hold a dump's last line after some blanks.
    std::string mTail;
    std::vector<std::pair<std::string, smart_ptr<I_Value>>> mUsersValues;

    /// The run's INSERT with a marker for each value, for the beginning and value count it was made for,
    /// and the value category of each target field.
    struct Prepared {
        std::string prefix;
        std::size_t count = 0;
        smart_ptr<I_SqlStatement> statement;
        std::vector<EValueCategory> targets;
        I_TableEx* table = nullptr;
    };
    std::optional<Prepared> mPrepared;
    std::vector<RowValue> mRowValues;
    struct KnownBase {
        std::string variable;
        std::optional<std::uint64_t> value;
    };
    std::vector<KnownBase> mKnownBases;
    /// How many times a base was set to NULL, which a row bound before must be bound again for.
    std::size_t mForgottenBases = 0;
    std::string mUnescaped;
    String mBoundText;
    /// The values that DATE, TIME and DATETIME literals are bound through, by category.
    std::array<smart_ptr<I_Value>, 16> mTemporals;

    std::string mRunPrefix;
    std::vector<Insert> mRun;
    std::size_t mRunLength = 0;
    std::string mRunText;
    std::unordered_map<std::string, I_TableEx*> mTables;
};

}  // namespace ork::zsql
