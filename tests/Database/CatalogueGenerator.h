#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ork::test {

/// Makes, from one seed, a run of changes to a database's schema: tables with fields of many types and
/// attributes, indexes, views, triggers, binary links, sequences, key-value stores, enumerated types and the
/// stored properties of each, amid flushes, reopens and statements that must fail. It keeps a plain model of
/// the schema, written from what the dialect's guide says, from which the test derives what each SHOW
/// statement must list and what GET PROPERTY must answer after every step.
class CatalogueGenerator {
public:
    /// Stored properties in the order first set; names match in any letter case.
    using Properties = std::vector<std::pair<std::string, std::string>>;
    /// Built-in settings that an object sets of its own, by name; the others it takes from its owner.
    using Settings = std::map<std::string, std::string>;

    struct Column {
        std::string name{};
        std::string sql{};
        /// As SHOW COLUMNS names the type.
        std::string shown{};
        bool isNotNull = false;
        bool isIndexed = false;
        bool isUnique = false;
        bool isPrimary = false;
        bool isBoolean = false;
        /// The name of the index that the column's own key or index made, empty for none.
        std::string indexName{};
        Properties properties{};
        /// The collation's attributes and locale that a text column sets of its own.
        Settings collation{};
        bool isText = false;
    };

    enum class EConstraint { kPrimaryKey, kUnique, kCheck, kIndex };

    struct Constraint {
        std::string name{};
        EConstraint kind = EConstraint::kIndex;
        std::vector<std::string> fields{};
        /// The index behind it, empty for none.
        std::string index{};
        Properties properties{};
    };

    struct Table {
        std::string name{};
        std::vector<Column> columns{};
        /// In the order that SHOW CONSTRAINTS lists them.
        std::vector<Constraint> constraints{};
        /// The names of the compound indexes, in the order that SHOW INDEXES lists them.
        std::vector<std::string> compound{};
        std::uint32_t records = 0;
        Properties properties{};
        std::uint32_t nextColumn = 0;
        Settings collation{};
        bool isIndexChanges = true;
        /// A temporary table ends with the database object.
        bool isTemporary = false;
    };

    struct View {
        std::string name{};
        std::string sql{};
        std::uint32_t declared = 0;
        std::uint32_t columns = 0;
        std::string table{};
        Properties properties{};
    };

    struct Trigger {
        std::string name{};
        std::string table{};
        /// Its time and event, as written: a table has one trigger of each.
        std::string when{};
        bool isEnabled = true;
        Properties properties{};
    };

    struct Link {
        std::string name{};
        std::string left{};
        std::string right{};
        Properties properties{};
    };

    struct Sequence {
        std::string name{};
        std::int64_t start = 1;
        std::int64_t increment = 1;
        std::int64_t least = 1;
        std::int64_t greatest = 0;
        bool isCycle = false;
        Properties properties{};
        /// The value that the next draw gives.
        std::int64_t current = 1;
    };

    enum class EStore { kPlain, kWithKey, kForTable, kForLink };

    struct Store {
        std::string name{};
        EStore kind = EStore::kPlain;
        /// The table or link of a store of one.
        std::string owner{};
    };

    struct Type {
        std::string name{};
        std::vector<std::string> values{};
        Properties properties{};
    };

    struct Procedure {
        std::string name{};
        Properties properties{};
    };

    struct Model {
        std::vector<Table> tables{};
        std::vector<View> views{};
        std::vector<Trigger> triggers{};
        std::vector<Link> links{};
        std::vector<Sequence> sequences{};
        std::vector<Store> stores{};
        std::vector<Type> types{};
        std::vector<Procedure> procedures{};
        Properties properties{};
        std::uint32_t schemaVersion = 1;
        /// The database's settings, collation among them, that differ from their defaults.
        Settings settings{};
    };

    enum class EAction { kSql, kFlush, kReopen };

    struct Statement {
        EAction action = EAction::kSql;
        std::string sql{};
        /// The names of the errors that it may fail with; empty when it must succeed.
        std::set<std::string> errors{};
        /// The model once it has run, unchanged when it must fail.
        Model after{};
    };

    explicit CatalogueGenerator(std::uint32_t inSeed);

    Statement Next();
    /// A reopen, after which the settings that last as long as the database object are as at the start.
    Statement Reopening() const;
    const Model& get_Model() const { return mModel; }
    void put_Model(Model inModel) { mModel = std::move(inModel); }
    int get_Steps() const { return mSteps; }

    /// Sets or removes (inValue empty of a value) a stored property, as SET PROPERTY does.
    static void SetProperty(Properties& ioProperties, const std::string& inName, const std::string* inValue);
    /// The text of a stored property, the empty text when it has none.
    static std::string PropertyOf(const Properties& inProperties, const std::string& inName);

    static Table* Find(std::vector<Table>& ioTables, const std::string& inName);
    static bool IsEqualName(const std::string& inLeft, const std::string& inRight);
    static std::string Lower(std::string inText);
    /// Whether the model has a schema object of that name in the name space of tables and views.
    static bool IsTaken(const Model& inModel, const std::string& inName);

private:
    using Maker = Statement (CatalogueGenerator::*)();

    std::uint32_t Draw(std::uint32_t inBelow) { return static_cast<std::uint32_t>(mRandom() % inBelow); }
    bool Chance(std::uint32_t inPercent) { return Draw(100) < inPercent; }

    Statement CreateTable();
    Statement DropTable();
    Statement RenameTable();
    Statement AddColumn();
    Statement DropColumn();
    Statement ChangeColumn();
    Statement CreateIndex();
    Statement DropIndex();
    Statement CreateView();
    Statement DropView();
    Statement CreateTrigger();
    Statement DropTrigger();
    Statement CreateLink();
    Statement DropLink();
    Statement RenameLink();
    Statement CreateSequence();
    Statement DropSequence();
    Statement CreateStore();
    Statement DropStore();
    Statement CreateType();
    Statement DropType();
    Statement SetProperty();
    Statement Insert();
    Statement Refused();
    Statement SetSetting();
    Statement DrawSequence();
    Statement CreateProcedure();
    Statement DropProcedure();
    /// A table that is not temporary, which links, triggers, views and stores may name; null for none.
    const Table* Persistent();

    /// The statement as a refused one: it must fail with one of inErrors, and leaves the model as it was.
    Statement Refusal(Statement inStatement, std::set<std::string> inErrors) const;
    /// What else a drop takes from the model, and the errors it may fail with, given the name dropped.
    using Forget = std::function<void(Statement& ioStatement, const std::string& inName)>;
    /// DROP inKind of one of the model's objects of that list, or inOtherwise where the list is empty.
    template <class Object>
    Statement DropNamed(std::vector<Object> Model::*inObjects, const char* inKind, Maker inOtherwise,
                        const Forget& inForget = nullptr);

    Column MakeColumn(Table& ioTable, bool inMayBeKey, bool inIsAdded);
    std::string NewName(const char* inPrefix);

    std::mt19937_64 mRandom;
    Model mModel{};
    int mSteps;
    std::uint32_t mNames = 0;
};

/// The names of a collation's settings, and what each is before anything sets it.
const std::map<std::string, std::string>& CollationDefaults();
/// The database's other settings that the run changes, and what each is before anything sets it.
const std::map<std::string, std::string>& DatabaseDefaults();
/// The setting that a table or column has: its own, else its table's, else the database's.
std::string CollationOf(const CatalogueGenerator::Model& inModel, const CatalogueGenerator::Table* inTable,
                        const CatalogueGenerator::Column* inColumn, const std::string& inName);

std::vector<std::uint32_t> CatalogueSeeds();

}  // namespace ork::test
