#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ORK/publ/Constraint/ORK_ConstraintTypes.h"
#include "ORK/publ/Dump/ORK_Dumper.h"
#include "ORK/publ/Sql/ORK_I_SqlDatabase.h"
#include "ORK/publ/Table/ORK_RecordBatchReader.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Streams/TextSink.h"

namespace ork {
class I_Constraint;
class I_DatabaseEx;
class I_FieldEx;
class I_KeyValueEx;
class I_Link;
class I_TableEx;
class I_Value;
}  // namespace ork

namespace ork::zsql {

/// Writes a database, or one of its tables, as a script of the dialect that a load (Loader_SQL) runs back
/// into a database of this engine: the settings, stores, sequences, types, tables with their fields, the
/// records, indexes and constraints, links with their pairs, views, procedures and triggers.
///
/// A record is named in the script by its rank among its table's records in RecID order, never by its RecID:
/// the load adds the records in that order, so the same numbers name the same records there. Names are
/// always quoted. The text goes through a TextSink, so a dump that fails leaves the file at its location as
/// it was. A value that no literal of the dialect can carry (a JSONB value, a NULL in a store) fails the dump
/// with ERR_FEATURE_NOT_SUPPORTED, naming the field or store.
class Dumper_SQL {
public:
    /// A database's dump, through its SQL face.
    Dumper_SQL(I_SqlDatabase& ioDatabase, EDumpData inData, std::string inEncoding);
    /// One table's dump.
    Dumper_SQL(I_SqlDatabase& ioDatabase, I_TableEx& ioTable, EDumpData inData, std::string inEncoding);

    /// Long values go to a side file, as the options say.
    void put_SideFile(const BlobFileOptions& inOptions) { mSideFileOptions = inOptions; }

    void DoDump(const I_Location& inTarget);

private:
    using Text = std::u16string;
    /// For each table, the rank of each RecID among its records.
    using PositionMap = std::vector<std::uint32_t>;

    void Write(std::string_view inAscii) {
        const std::size_t at = mBuffer.size();
        mBuffer.resize(at + inAscii.size());
        std::copy(inAscii.begin(), inAscii.end(), mBuffer.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void Write(std::u16string_view inText) { mBuffer.append(inText); }
    void WriteNewLine(unsigned inCount = 1);
    /// Writes inCount items a line each, after a tab: inWriteItem(i) writes the i-th, and inBetween follows
    /// every item but the last, which inAfterLast follows.
    template <class WriteItem>
    void WriteLines(std::size_t inCount, std::string_view inBetween, std::string_view inAfterLast,
                    WriteItem inWriteItem);
    void WriteDecimal(std::uint64_t inNumber);
    void WriteDecimal(std::int64_t inNumber);
    /// The word, and the bytes as two upper-case hexadecimal digits each between single quotes.
    void WriteHex(std::string_view inWord, std::span<const std::uint8_t> inBytes);
    void WriteName(std::u16string_view inName);
    /// The name as WriteName writes it, to name an object in a later statement.
    std::u16string QuotedName(std::u16string_view inName);
    void WriteStringLiteral(std::u16string_view inText);
    /// A record's text that holds a NUL, which no literal can.
    void WriteTextWithNuls(std::u16string_view inText);
    /// The characters that may stand in for a NUL, in the order they are tried: all of them carried by
    /// the dump's encoding.
    const std::vector<char16_t>& StandInsOfNul();
    /// The value's text, valid until the next call.
    std::u16string_view TextOfValue(const I_Value& inValue);
    void WriteComment(std::u16string_view inText);
    /// A stored CREATE statement, ended by one ';' whether or not it has its own; of a text of several
    /// statements, the first alone.
    /// With inName, the text of a view's or a routine's definition, which is made to make the object of that
    /// name.
    void WriteStatementText(std::u16string_view inText, std::u16string_view inName = {});
    /// The definition that makes the view or routine inName: the statement with that name, and CREATE for
    /// ALTER VIEW.
    std::string NamedDefinition(std::string_view inStatement, std::u16string_view inName);
    void WriteHead(std::u16string_view inName, std::string_view inWhat);
    void Flush();
    /// Puts the script and its side file in place, so that a failure leaves the earlier pair.
    void CommitWithSideFile(TextSink& ioScript, TextSink& ioSideFile);

    void DumpStructure();
    void DumpData();
    void DumpDependentObjects();
    void DumpLinkData(bool inSystemLinks);

    void DumpDatabase();
    void WriteSettingsOf(std::string_view inKind, std::u16string_view inObject, bool inOwnOnly,
                         I_Unknown& inObjectItself);
    /// The locale settings that a table or a field has of its own.
    void WriteOwnSettings(I_Unknown& inObject, std::string_view inKind, std::u16string_view inObjectText);
    void WritePropertySet(I_Unknown& inObject, std::string_view inKind, std::u16string_view inObjectText);
    void WriteKeyValues(std::span<const smart_ptr<I_KeyValueEx>> inStores, std::string_view inOwnerKind,
                        std::u16string_view inOwner);
    /// inRecordTables are the tables whose RecIDs begin the keys, in their order.
    void WriteKeyValueData(I_KeyValueEx& ioStore, std::string_view inOwnerKind, std::u16string_view inOwner,
                           std::span<I_TableEx* const> inRecordTables);
    void WriteSequences();
    void WriteTypes();
    void WriteTable(I_TableEx& ioTable);
    void WriteField(I_FieldEx& inField);
    void WriteFieldOptions(I_FieldEx& inField);
    void WriteTableConstraints(I_TableEx& ioTable);
    String ScriptNameOf(I_TableEx& inTable, const I_Constraint& inConstraint) const;
    /// Whether the field is an object pointer that its link's ALTER TABLE ... MODIFY makes, which drops the
    /// keys that the field had: they come after it.
    bool IsMadeByItsLink(I_FieldEx& inField) const;
    /// SET PROPERTY for the stored properties of the constraints that the script makes under a name it knows.
    void WriteConstraintProperties(I_TableEx& ioTable);
    /// The statement that makes the field's index under its name, with its index constraint.
    void WriteFieldIndex(I_FieldEx& inField);
    /// The statement that makes a unique or index constraint of the field, and its index, under inName.
    void WriteFieldIndex(I_FieldEx& inField, const String& inName, EConstraintKind inKind,
                         EConstraintLevel inLevel);
    /// The statements that make the unique constraint of a unique field, and an index constraint beside it.
    void WriteUniqueField(I_FieldEx& inField);
    void WriteForeignKeyIndexes();
    void WriteTableData(I_TableEx& ioTable);
    /// The bytes go to the side file, and their place in it to the script.
    void WriteSideFileValue(std::span<const std::uint8_t> inBytes);
    /// A field of the table's data, and the ranks that its values are written as, if any, of the records of
    /// target.
    struct DataColumn {
        I_FieldEx* field;
        const PositionMap* map;
        I_TableEx* target = nullptr;
        /// The variable that those ranks are counted from, as WriteRecordValue writes them; empty where they
        /// stand alone.
        std::string base;
    };
    /// A column of a table's own script, or of a database's script of records alone, whose values lead to
    /// records that may not be in yet when their INSERT runs: an object pointer, or a foreign key, to its
    /// own table or to one whose records the script writes later. Its link is there when such a script
    /// loads, and refuses them, so a value that leads to its own record or to one written after it waits
    /// for an UPDATE after those records, as a database's dump of its structure makes the link itself after
    /// them.
    struct WaitingColumn {
        std::size_t column;
        /// The field of its own table that a foreign key's values are values of; null where they are
        /// RecIDs, written as ranks, or lead to a later table.
        I_FieldEx* key;
        /// A pointer is refused on its own record, which a foreign key takes.
        bool isPointer;
        /// Every value waits for the records of a later table.
        bool isForLaterTable;
        /// What the INSERT holds in place of a value that waits: NULL, which a column that may not be NULL
        /// stores as 0. A foreign key of such a column would refuse 0, and takes its own record's key
        /// instead until the UPDATE, or its own RecID where its values are RecIDs; a pointer's 0 leads
        /// nowhere, as a pointer may not lead to its own record.
        enum class EStandIn { kNull, kOwnKey, kOwnRecID };
        EStandIn standIn = EStandIn::kNull;
        /// With kOwnKey, the column of the field that the foreign key's values are values of.
        std::size_t keyColumn = 0;
    };
    /// What WriteTableData reads of a table, and the columns whose values may wait.
    struct TableColumns {
        std::vector<DataColumn> columns;
        std::vector<RecordBatchReader::Column> reads;
        std::vector<WaitingColumn> waiting;
    };
    TableColumns ColumnsOf(I_TableEx& ioTable);
    std::vector<WaitingColumn> WaitingColumnsOf(I_TableEx& ioTable, std::span<const DataColumn> inColumns);
    /// The stand-in of a foreign key to its own table whose column may not be NULL.
    static void SetStandIn(WaitingColumn& ioWaiting, std::span<const DataColumn> inColumns);
    /// Whether the value that the column of the reader holds for the record at inRank waits for the UPDATE.
    bool Waits(const RecordBatchReader& inRecords, std::size_t inColumn, std::size_t inRecord,
               const DataColumn& inData, const WaitingColumn& inWaiting, std::uint32_t inRank);
    /// The UPDATEs that write the values that the table's INSERTs left NULL, of the columns that wait for
    /// its own records or, with inForLaterTables, of those that wait for later tables'.
    void WriteWaitingValues(I_TableEx& ioTable, const TableColumns& inTable, bool inForLaterTables);
    /// A table's own script may run into the table while it holds records: it names its own records by
    /// their ranks counted from the RecID before the first that they take, which a variable of the load
    /// keeps. That is the table's last RecID where it has no gaps; the gaps that deleted records leave take
    /// new records first, so there the variable is NULL, and the script says so. A database's script of
    /// records alone, which may run into tables that hold records, keeps such a variable for each table
    /// whose records it names, from the values of pointers and keys or from its UPDATEs.
    bool NamesOwnRecordsFromBase(I_TableEx& inTable, const TableColumns& inColumns);
    /// The variable that a script counts the ranks of the table's records from, as WriteRecIDBase sets it,
    /// or empty where the script names them by their ranks alone.
    std::string RankBaseOf(const I_TableEx* inTable);
    /// In a database's script of records alone, the tables whose records its values, link pairs and keys
    /// of stores name by their ranks.
    void FindNamedTables(std::span<I_TableEx* const> inTables);
    /// What a statement that names records of inTables by their ranks alone stands between: a link's pairs
    /// and a store's keys take no variable, so they are written only where the variable of each of those
    /// tables is 0, and refused, saying so, where it is not. Both empty where no variable counts them.
    struct Guard {
        std::u16string start;
        std::u16string end;
    };
    Guard GuardOf(std::span<I_TableEx* const> inTables, std::string_view inWhat, std::u16string_view inName);
    /// The variable that holds the table's base.
    std::string BaseOf(const I_TableEx& inTable) const;
    void WriteRecIDBase(I_TableEx& ioTable);
    /// A table's own script names the records of the other tables that its values lead to by their ranks
    /// among the records that those tables held: where such a table holds fewer, or has gaps among its
    /// RecIDs, which the ranks then do not name, its variable is NULL, and the script says so.
    void WriteOtherTablesBases();
    /// A rank of the table's own records as the script writes it: from the base in a table's own script.
    void WriteOwnRank(std::uint32_t inRank);
    /// A rank counted from the variable inBase, or alone where that is empty.
    void WriteRank(std::string_view inBase, std::uint32_t inRank);
    /// The rank of the record that a value of a column written as ranks leads to, 0 for none; none for NULL.
    static std::optional<std::uint32_t> RankOf(const RecordBatchReader& inRecords, std::size_t inColumn,
                                               std::size_t inRecord, const DataColumn& inData);
    /// WriteColumnValue, but for a value of a column whose ranks are counted from a variable of the load.
    void WriteRecordValue(const RecordBatchReader& inRecords, std::size_t inColumn, std::size_t inRecord,
                          const DataColumn& inData);
    void WriteStandIn(const RecordBatchReader& inRecords, std::size_t inRecord, const TableColumns& inTable,
                      const WaitingColumn& inWaiting, std::uint32_t inRank);
    EColumnRead ReadOf(const I_FieldEx& inField, const PositionMap* inMap) const;
    void WriteColumnValue(const RecordBatchReader& inRecords, std::size_t inColumn, std::size_t inRecord,
                          const DataColumn& inData);
    /// The current value's literal.
    void WriteFieldValue(I_FieldEx& inField, const PositionMap* inMap);
    /// Whether WriteLiteralOfText writes a value of the type from its text.
    static bool IsWrittenAsText(EValueType inType);
    /// A value whose type the literal must carry, as in a VARIANT or a store.
    void WriteTypedLiteral(const I_Value& inValue, std::u16string_view inOwner);
    void WriteLiteralOfText(EValueType inType, std::u16string_view inText);
    void WriteValueLiteral(EValueType inType, const I_Value& inValue, const PositionMap* inMap,
                           std::u16string_view inOwner);
    void WriteLink(I_Link& inLink);
    void WriteLinkRecords(I_Link& inLink);

    const PositionMap& PositionsOf(I_TableEx& inTable);
    void CheckDumpable();

    I_SqlDatabase& mSqlDatabase;
    I_DatabaseEx& mDatabase;
    I_TableEx* mTable = nullptr;
    EDumpData mData;
    std::string mEncoding;
    TextSink* mSink = nullptr;
    BlobFileOptions mSideFileOptions;
    TextSink* mSideFile = nullptr;
    Text mBuffer;
    std::vector<std::uint8_t> mBytes;
    String mText;
    std::unordered_map<const I_TableEx*, PositionMap> mPositions;
    /// The fields of foreign keys to identity fields, and the tables of those.
    std::unordered_map<const I_FieldEx*, I_TableEx*> mIdentityKeys;
    /// The records that a foreign key's value leads to.
    std::vector<RecID> mFound;
    /// In a database's script of records alone, each table's place among the tables whose records it
    /// writes, and the tables with values that wait for a later one's records.
    std::unordered_map<const I_TableEx*, std::size_t> mDataOrder;
    std::unordered_set<const I_TableEx*> mNamedTables;
    /// In a table's own script, the variable of each other table whose records its values name.
    std::vector<std::pair<const I_TableEx*, std::string>> mOtherBases;
    std::vector<I_TableEx*> mLaterTables;
    /// While the values of records are written, where a text may be an expression.
    bool mIsInRecords = false;
    /// Made at the first text with a NUL.
    std::vector<char16_t> mStandIns;
    /// The variable that the ranks of the records of the table being written are counted from; empty
    /// where they stand alone.
    std::string mOwnBase;
};

}  // namespace ork::zsql
