#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace ork::test {

/// Makes, from one seed, a few tables with a column of most types, keys, indexes, defaults, checks,
/// calculated columns and a foreign key, and then a list of ALTER TABLE statements amid inserts, updates and
/// deletes. It keeps a plain model of what each table must hold and list after each statement, written from
/// what the dialect says ALTER TABLE does, and says for each statement whether it must succeed or with which
/// errors it may fail.
class AlterGenerator {
public:
    enum class EScale { kSmall, kLarge };

    /// The families of types that a value's text and its conversions depend on.
    enum class EKind { kInteger, kReal, kText, kBoolean, kDate, kDateTime, kTime, kMoney, kBinary };

    struct Type {
        std::string sql;
        /// As SHOW COLUMNS names it.
        std::string shown;
        EKind kind = EKind::kInteger;
        std::int64_t least = 0;
        std::int64_t greatest = 0;
        /// The longest text in UTF-16 units, 0 for TEXT; or the longest binary.
        std::uint32_t length = 0;
        bool isFloat = false;
    };

    /// The text of a value as a cursor gives it; none for NULL.
    using Value = std::optional<std::string>;

    enum class ECalculated { kStored, kTwiceId, kLengthOf };

    struct Column {
        std::string name;
        Type type;
        bool isNotNull = false;
        /// The default as the column's type holds it, and as written.
        Value defaultValue;
        std::string defaultLiteral;
        /// DEFAULT METHOD('3 * 2 + 1'): a default expression reads no column.
        bool isDefaultMethod = false;
        bool isIndexed = false;
        bool isUnique = false;
        /// CHECK (name > value).
        std::optional<std::int64_t> checkAbove;
        ECalculated calculated = ECalculated::kStored;
        std::string calculatedFrom;
        /// A text column given numbers only, so that it converts to a number.
        bool holdsNumbers = false;
    };

    struct Compound {
        std::string name;
        bool isUnique = false;
        std::vector<std::string> columns;
    };

    struct Table {
        std::string name;
        bool isRam = false;
        /// The first is id, which no action changes and which tells the records apart.
        std::vector<Column> columns;
        std::map<std::int64_t, std::vector<Value>> records;
        std::optional<std::string> primaryKey;
        std::vector<Compound> compounds;
        /// The column of this table that refers to the parent's id; empty when there is none.
        std::string foreignKey;
        std::int64_t nextId = 1;
    };

    struct Model {
        std::vector<Table> tables;
    };

    /// One statement, what it must do to the model, and the errors with which it may fail; none if it
    /// must succeed. A statement that fails leaves the model as its actions before the failing one left it.
    struct Statement {
        std::string kind;
        std::string sql;
        std::set<std::string> errors;
        Model after;
        /// The table whose records the statement changes, or -1.
        int table = -1;
        bool isReopen = false;
        bool isFlush = false;
    };

    AlterGenerator(std::uint32_t inSeed, EScale inScale);

    /// The statements that make the tables and fill them, one at a time, and none once the tables are full.
    /// Each is made against the model that the test handed back after the one before, as with Next, so that
    /// a large table's model is not kept once for every statement that fills it.
    std::optional<Statement> NextSetup();
    Statement Next();

    /// What the database must now hold. The test hands back what it took after a statement.
    const Model& get_Model() const { return mModel; }
    void put_Model(Model inModel) { mModel = std::move(inModel); }

    /// The rows of the table as SELECT of ReadColumns gives them, sorted.
    static std::vector<std::vector<std::string>> RowsOf(const Table& inTable);
    /// The record with the values of its calculated columns.
    static std::vector<Value> Filled(const Table& inTable, std::int64_t inId,
                                     const std::vector<Value>& inRecord);
    /// id and every column, in their order.
    static std::string ReadColumns(const Table& inTable);
    /// A few conditions that an index of the table answers, with the number of records that meet each.
    std::vector<std::pair<std::string, std::size_t>> IndexReads(const Table& inTable);
    static std::string ValueText(const Value& inValue) { return inValue ? *inValue : "NULL"; }
    static const Column* FindColumn(const Table& inTable, const std::string& inName);
    /// SHOW COLUMNS: name, type, whether nullable, indexed and unique.
    static std::vector<std::vector<std::string>> ColumnsOf(const Table& inTable);
    /// The indexes as SHOW INDEXES lists them: the field names, whether unique, and a compound's name.
    static std::vector<std::vector<std::string>> IndexesOf(const Table& inTable);

    int get_Steps() const { return mScale == EScale::kSmall ? 160 : 30; }
    std::size_t get_StepsBetweenReads() const { return mScale == EScale::kSmall ? 1 : 5; }

private:
    struct Action;

    Statement Insert(int inTable, std::size_t inCount);
    Statement Update(int inTable);
    Statement Delete(int inTable);
    Statement Alter(int inTable);
    Statement Index(int inTable);
    Statement Reopen();

    Action AddColumn(int inTable, std::set<std::string>& ioNames);
    Action DropColumn(int inTable, std::set<std::string>& ioUsed);
    Action RenameColumn(int inTable, std::set<std::string>& ioUsed, std::set<std::string>& ioNames);
    Action Modify(int inTable, std::set<std::string>& ioUsed, std::set<std::string>& ioNames);
    Action SetDefault(int inTable, std::set<std::string>& ioUsed);
    Action AddKey(int inTable, std::set<std::string>& ioUsed);
    Action DropKey(int inTable, std::set<std::string>& ioUsed);
    Action RenameTable(int inTable);

    std::string CreateSql(const Table& inTable) const;
    Table MakeTable(const std::string& inName, bool inIsParent, bool inIsChild, bool inIsRam);
    Column MakeColumn(const std::string& inName, bool inMayBeKey);
    std::vector<Value> MakeRecord(const Table& inTable, std::int64_t inId,
                                  std::vector<std::string>& outLiterals, std::vector<bool>& outGiven);
    std::pair<std::string, Value> MakeValue(const Column& inColumn, std::int64_t inId);
    Type MakeConvertibleType();
    std::string FreshName(const char* inPrefix);
    std::string MakeText(std::uint32_t inLongest);
    std::int64_t Between(std::int64_t inLeast, std::int64_t inGreatest);
    bool Chance(int inPercent) { return static_cast<int>(mRandom() % 100) < inPercent; }
    int Parent() const;
    int Child() const;

    std::mt19937_64 mRandom;
    EScale mScale;
    Model mModel;
    int mNameCounter = 0;
    /// The records that the setup has still to insert into each table, and the table it is at.
    std::vector<std::size_t> mSetupLeft;
    int mSetupTable = -1;
};

/// The seeds to run: QUILLFERN_ALTER_SEEDS=FIRST:COUNT, or else the few that a run of the tests takes.
std::vector<std::uint32_t> AlterSeeds();

}  // namespace ork::test
