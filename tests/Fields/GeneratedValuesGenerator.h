#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace ork::test {

/// Makes up tables with a column of every type, and a seeded run of inserts, updates and deletes whose values
/// lie around the sizes at which the storage changes a value's form (a var-char page's room, a segment's
/// data, a chain that leaves one page, an index key that is cut, a variant's image that leaves its entry),
/// between flushes, reopens and the maintenance statements. It keeps a model of every record: what a step
/// should leave is in the model as soon as the step is made.
class ValuesGenerator {
public:
    enum class EType {
        kLLong,
        kLong,
        kShort,
        kByte,
        kMedium,
        kUShort,
        kULong,
        kMoney,
        kBoolean,
        kDouble,
        kFloat,
        kDate,
        kTime,
        kDateTime,
        kString,
        kVarChar,
        kText,
        kFixedBinary,
        kVarBinary,
        kBlob,
        kVariant,
    };
    using Bytes = std::vector<std::uint8_t>;
    /// A stored value: a number (dates and times in their packed form), a real number, UTF-16 units or bytes.
    using Datum = std::variant<std::int64_t, double, std::u16string, Bytes>;
    /// No value is NULL.
    using Value = std::optional<Datum>;

    struct Column {
        std::string name;
        EType type;
        /// Units of a text, bytes of a binary value, or the segment size of a long value.
        std::uint32_t length = 0;
        bool isNotNull = false;
        bool isIndexed = false;
        bool isUnique = false;
        bool isCompressed = false;
        /// Texts stored in UTF-8 rather than UTF-16.
        bool isUtf8 = false;

        std::string Declaration() const;
        bool IsText() const {
            return type == EType::kString || type == EType::kVarChar || type == EType::kText;
        }
        bool IsBinary() const {
            return type == EType::kFixedBinary || type == EType::kVarBinary || type == EType::kBlob;
        }
        /// Whether its values are chains of segments.
        bool IsChained() const { return type == EType::kText || type == EType::kBlob; }
        /// The units or bytes of a stored value beyond which the column cuts; 0 for none.
        std::uint32_t get_Limit() const;
    };

    using Record = std::vector<Value>;
    struct Table {
        std::string name;
        bool isRam = false;
        /// Few records with long values, rather than many records on few pages.
        bool isWide = false;
        /// Many records with values as long as a wide table's, which may outgrow the cache.
        bool isTall = false;
        /// The first is "id", a unique BIGINT that each record has.
        std::vector<Column> columns;
        /// By RecID.
        std::map<std::uint32_t, Record> records;
    };

    /// A value bound to a marker, in a value of that type.
    struct Bind {
        EType type;
        Value value;
    };

    enum class EStep {
        kChange,   ///< Changes what the model says.
        kFailure,  ///< Must fail and change nothing.
        kFlush,
        kReopen,       ///< Also loses the RAM tables, which AfterReopen makes again.
        kMaintenance,  ///< Changes no value.
        /// Through a cursor over the table, on the record of recID: its columns get the binds in turn and the
        /// record is updated, or without columns it is deleted.
        kCursorChange,
    };
    struct Step {
        EStep kind;
        std::string sql = {};
        std::vector<Bind> binds = {};
        /// The table that it may change; empty for all.
        std::string table = {};
        std::string what = {};
        std::uint32_t recID = 0;
        std::vector<std::size_t> columns = {};
        /// Whether the table keeps the same records, whose values may change.
        bool keepsRecords = false;
    };

    explicit ValuesGenerator(std::uint32_t inSeed);

    const std::vector<Table>& get_Tables() const { return mTables; }
    /// A text for each table, which makes it and sets its columns' storage encodings.
    std::vector<std::string> MakeSchema() const;
    Step MakeStep();
    /// The statements that make the RAM tables again, empty, as the model now has them.
    std::vector<std::string> AfterReopen();

    /// The places, in units from 0, where the pieces of a long text of the column meet, up to inLength.
    static std::vector<std::uint32_t> PieceBounds(const Column& inColumn, std::uint32_t inLength);

    int Below(int inBound) { return static_cast<int>(mRandom() % static_cast<unsigned>(inBound)); }
    bool OneIn(int inCount) { return Below(inCount) == 0; }

private:
    Table MakeTable(const std::string& inName, bool inIsRam, bool inIsWide);
    Column MakeColumn(EType inType, int inNumber, bool inIsWide);

    /// How long a new value of the column is: around one of its bounds mostly, now and then megabytes.
    std::uint32_t DrawLength(const Column& inColumn, const Table& inTable);
    std::vector<std::uint32_t> BoundsOf(const Column& inColumn) const;
    std::u16string DrawText(std::uint32_t inUnits, const Column& inColumn, bool inMayHoldNul);
    Bytes DrawBytes(std::uint32_t inCount, const Column& inColumn);
    /// A value as given in a statement, before the column stores it.
    Value DrawValue(const Column& inColumn, const Table& inTable, bool inWillBind);
    /// What the column keeps of inValue.
    static Value Stored(const Column& inColumn, Value inValue);

    /// The value as a literal of the dialect; empty where none can stand for it.
    static std::string Literal(const Column& inColumn, const Value& inValue);
    /// A marker or a literal for the value, adding to ioBinds.
    std::string Operand(const Column& inColumn, const Value& inValue, std::vector<Bind>& ioBinds);
    EType BindTypeFor(const Column& inColumn, const Value& inValue);

    Table& PickTable();
    std::uint32_t PickRecID(const Table& inTable);
    static std::uint32_t NextRecID(const Table& inTable);
    static std::int64_t IdOf(const Table& inTable, std::uint32_t inRecID);
    std::string Where(const Table& inTable, std::uint32_t inRecID);

    Step Insert(Table& ioTable);
    Step InsertMany(Table& ioTable);
    Step Update(Table& ioTable);
    Step UpdateAll(Table& ioTable);
    /// Gives a text column of many records, in the order of their RecIDs, lengths that differ from record to
    /// record, which RPAD makes.
    Step UpdateAllToLengths(Table& ioTable, std::size_t inColumn);
    /// Takes a long value past one of its bounds, and queues the step that brings it back below.
    Step GrowAndShrink(Table& ioTable);
    /// INSERT ... SELECT of a record of the table into it again.
    Step CopyRecord(Table& ioTable);
    /// INSERT ... SELECT of every record of the table into it again, which doubles it.
    Step CopyAll(Table& ioTable);
    /// A column set to another of its family, in one record or many.
    Step CopyColumn(Table& ioTable);
    /// ALTER TABLE ... MODIFY of a text or binary column to another width, segment size or type of its
    /// family.
    Step Alter(Table& ioTable);
    Step CursorChange(Table& ioTable);
    Step Delete(Table& ioTable);
    Step DeleteRange(Table& ioTable);
    Step Failure(Table& ioTable);
    Step Maintenance();

    std::mt19937 mRandom;
    std::vector<Table> mTables;
    std::int64_t mNextId = 1;
    /// A step to come next, and the value that it leaves in the model.
    struct Queued {
        Step step;
        std::size_t table;
        std::uint32_t recID;
        std::size_t column;
        Value stored;
    };
    std::deque<Queued> mQueued;
};

}  // namespace ork::test
