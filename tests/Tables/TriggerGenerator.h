#pragma once

#include <random>
#include <string>
#include <vector>

namespace ork::test {

/// Makes up a parent table, a child that also refers to itself and a grandchild that refers to both, with a
/// seeded choice of the foreign keys' actions, row and statement triggers whose bodies write an audit table
/// and the tables further down, and a seeded run of changes, trigger DDL, flushes and reopens; each in our
/// dialect and in the form that makes SQLite do the same.
///
/// How SQLite is made to do what ours does:
/// - Each SQLite table has its record number as an INTEGER PRIMARY KEY, rid, and an insert takes the smallest
///   free one, as ours does: so both meet the records of a statement in the same order.
/// - The harness runs a statement of many records as one SQLite statement for each record, in that order:
///   ours checks keys record by record and keeps what it did before a refusal, where SQLite checks some at
///   the end of a statement and rolls a refused one back.
/// - SQLite has no statement triggers: the harness runs their bodies before and after the statement. They are
///   made only on tables that neither a cascade nor a trigger's body writes, where nothing else fires them.
/// - SQLite cannot change NEW: a BEFORE trigger's SET NEW.w is a second SQLite trigger, AFTER the same event,
///   that writes w into the record. Nothing reads w, and no UPDATE trigger of such a table fires for w.
/// - Ours writes the referring columns of ON UPDATE and of ON DELETE SET NULL and SET DEFAULT without firing
///   triggers, and SQLite fires the child's UPDATE triggers: so an UPDATE trigger of a table with such a key
///   is UPDATE OF columns other than its key's.
/// - Every table holds a record of key 0 that nothing changes and every SET DEFAULT names, so that ours,
/// which
///   writes a default without asking whether a record has that key, and SQLite agree.
/// - Every SQLite trigger is silent while the table quiet has a row, as when the harness gives SQLite our
/// rows.
class TriggerGenerator {
public:
    enum class EAction { kRestrict, kCascade, kSetNull, kSetDefault };
    enum class EEvent { kInsert, kUpdate, kDelete };

    struct ForeignKey {
        std::string column;
        std::string parent;
        EAction onDelete;
        EAction onUpdate;
        std::string parentColumn = "id";
    };

    struct Table {
        std::string name;
        std::vector<ForeignKey> keys;
        bool isWrittenByBodies = false;  ///< Some trigger's body writes it.
        bool hasStatementTriggers = false;
        bool hasDerivedColumn = false;  ///< BEFORE triggers may SET NEW.w.
        bool takesPlainUpdateTriggers = false;
        bool hasUniqueKey = false;  ///< A column k, UNIQUE, to which a key may refer.
        /// id, v, w, k if it has one, then the referring columns.
        std::vector<std::string> Columns() const;
    };

    struct Trigger {
        std::string name;
        std::string table;
        bool isBefore;
        EEvent event;
        bool isForEachRow;
        std::vector<std::string> updateOf = {};
        std::string ours = {};
        std::string sqlite = {};                      ///< SQLite's own trigger, for a row trigger.
        std::string fixup = {};                       ///< SQLite's stand-in for the SET NEW.w, or empty.
        std::vector<std::string> statementBody = {};  ///< For statement triggers, SQLite's statements.
        enum class EState { kAbsent, kEnabled, kDisabled } state = EState::kAbsent;
    };

    enum class ERoad {
        kSchema,    ///< sqlite holds SQLite's statements, run in turn.
        kRows,      ///< sqlite holds one INSERT for each row.
        kEach,      ///< select gives the rids; each, with ? for the rid, runs for each of them.
        kSelected,  ///< select gives the rows; each, with ? for a row's values, inserts each of them.
        kOursOnly,  ///< Only ours runs it, and ours must refuse it.
    };

    struct Statement {
        std::string kind;
        std::string ours = {};
        ERoad road = ERoad::kSchema;
        std::string table = {};
        EEvent event = EEvent::kInsert;
        std::vector<std::string> setColumns = {};
        std::vector<std::string> sqlite = {};
        std::string select = {};
        std::string each = {};
        /// Whether its success may depend on checks that ours makes for all records at once.
        bool isOrderDependent = false;
        /// Whether an UPDATE gives every column a constant.
        bool isBulk = false;
        /// Whether it has no WHERE, and so fires its statement triggers also on an empty table.
        bool isWhole = false;
    };

    enum class EStep { kStatement, kFlush, kReopen };
    struct Step {
        EStep kind;
        Statement statement;
    };

    explicit TriggerGenerator(std::uint32_t inSeed);

    const std::vector<Table>& get_Tables() const { return mTables; }
    std::vector<Statement> MakeSchema() const;
    std::vector<Statement> MakeRows();
    std::vector<Statement> MakeTriggers();
    Step MakeStep();
    /// SQLite's statements of the enabled statement triggers of the table for that event and time.
    std::vector<std::string> StatementBodies(const Statement& inStatement, bool inIsBefore) const;

    /// Whether ours updates the statement's records one by one, checking each as it comes: when a trigger of
    /// the table, enabled or not, makes it evaluate the SET for each record, or a BEFORE row trigger fires.
    bool UpdatesOneByOne(const Statement& inStatement) const;

    static std::string EventName(EEvent inEvent);

private:
    int Below(int inBound) { return static_cast<int>(mRandom() % static_cast<unsigned>(inBound)); }
    bool OneIn(int inCount) { return Below(inCount) == 0; }
    std::string Key() { return std::to_string(1 + Below(12)); }
    std::string Value() { return OneIn(6) ? "NULL" : std::to_string(Below(12) - 3); }
    std::string Reference();
    const Table& TableNamed(const std::string& inName) const;

    void ShapeTables();
    void MakeTriggerPool();
    Trigger MakeRowTrigger(const Table& inTable, bool inIsBefore, EEvent inEvent, const std::string& inName);
    Trigger MakeStatementTrigger(const Table& inTable, bool inIsBefore, EEvent inEvent,
                                 const std::string& inName);
    std::string FreeRid(const std::string& inTable) const;
    /// SQLite's outermost statements take OR FAIL, which their triggers' statements follow.
    std::string InsertInto(const Table& inTable, const std::vector<std::string>& inValues, bool inSqlite,
                           bool inIsOutermost = false) const;

    Statement Insert();
    Statement Update();
    Statement Delete();
    Statement DeleteAll();
    Statement InsertSelect();
    /// The records of key 0, which a DELETE of all records takes along, as they were made.
    std::vector<Statement> MakePinnedRows();
    Statement ChangeTrigger();
    std::string Condition(const Table& inTable);
    std::vector<std::string> CreateInSqlite(const Trigger& inTrigger) const;
    std::vector<std::string> DropInSqlite(const Trigger& inTrigger) const;

    std::mt19937 mRandom;
    std::vector<Table> mTables;
    std::vector<Trigger> mTriggers;
    std::vector<Statement> mPending;
};

}  // namespace ork::test
