/*
 * Makes a repeatable random run of SQL statements, each paired with the catalogue expected after
 * it and the errors it may raise. Next picks a maker, which copies mModel, writes the SQL and
 * makes the same change in the copy. The makers leave mModel as it is, so Refusal can put the
 * unchanged state back into a statement. A maker that lacks an object to work on hands over to one
 * that creates it. Objects refer to each other by name, so a rename or a drop has to follow those
 * names through the model.
 */
#include "tests/Database/CatalogueGenerator.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "tests/Support/Seeds.h"

namespace ork::test {

using Column = CatalogueGenerator::Column;
using Constraint = CatalogueGenerator::Constraint;
using EConstraint = CatalogueGenerator::EConstraint;
using Table = CatalogueGenerator::Table;
using Model = CatalogueGenerator::Model;
using Statement = CatalogueGenerator::Statement;
using Properties = CatalogueGenerator::Properties;

namespace {

/// Any error: the refusal's code is not what the run holds against the model, only that nothing changed.
const std::set<std::string> kAnyError = {"*"};

// Keeps the type as a statement writes it apart from the type as the model records it: VARCHAR(12)
// is declared, VARCHAR is expected.
struct FieldType {
    const char* sql;
    const char* shown;
    /// Whether it can have an index, a key or UNIQUE of its own.
    bool isIndexable;
};

// Types are picked by index, so adding or moving an entry changes the run that a given seed
// produces.
constexpr FieldType kTypes[] = {
    {"LONG", "LONG", true},
    {"VARCHAR(12)", "VARCHAR", true},
    {"DOUBLE", "DOUBLE", true},
    {"TEXT", "TEXT", false},
    {"BOOLEAN", "BOOLEAN", false},
    {"DATE", "DATE", true},
    {"BLOB", "BLOB", false},
    {"LLONG", "LLONG", true},
    {"SHORT", "SHORT", true},
    {"DATETIME", "DATETIME", true},
    {"BYTE", "BYTE", true},
    {"ULONG", "ULONG", true},
    {"TIME", "TIME", true},
    {"FLOAT", "FLOAT", true},
    {"MONEY", "MONEY", true},
    {"USHORT", "USHORT", true},
    {"VARBINARY(8)", "VARBINARY", true},
};

/// The names that SET PROPERTY gives stored properties, some alike but for their letter case.
constexpr const char* kPropertyNames[] = {"note",  "Note", "caption", "CAPTION",
                                          "label", "x_1",  "Unique",  "Text"};

// The order of the enumerators is the order of constraints within a table, so reordering them
// changes the expected lists.
int Rank(EConstraint inKind) {
    return static_cast<int>(inKind);
}

/// Constraints are kept by kind, and in the order made within a kind.
void AddConstraint(Table& ioTable, Constraint inConstraint) {
    // Passes the constraints of a lower or the same kind. With ranks 0, 1, 1, 2 and a new 1, the
    // place is index 3, behind its equals and before the 2.
    auto at = ioTable.constraints.begin();
    while (at != ioTable.constraints.end() && Rank(at->kind) <= Rank(inConstraint.kind)) {
        ++at;
    }
    ioTable.constraints.insert(at, std::move(inConstraint));
}

std::string Quoted(const std::string& inText) {
    std::string quoted = "'";
    for (const char c : inText) {
        // SQL writes a quote within a text as two, so w5'q becomes 'w5''q'.
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return quoted + "'";
}

// Answers a pointer into the table's own list, which holds until columns are added or removed.
// Null means that no column has the name in any letter case.
Column* FindColumn(Table& ioTable, const std::string& inName) {
    for (Column& column : ioTable.columns) {
        if (CatalogueGenerator::IsEqualName(column.name, inName)) {
            return &column;
        }
    }
    return nullptr;
}

/// Whether a compound constraint covers the column.
bool IsInCompound(const Table& inTable, const std::string& inColumn) {
    // Constraints of one field are passed over, since they go with their column. Those of several
    // fields are what makes the server refuse to drop or change it.
    for (const Constraint& constraint : inTable.constraints) {
        if (constraint.fields.size() > 1 && std::find(constraint.fields.begin(), constraint.fields.end(),
                                                      inColumn) != constraint.fields.end()) {
            return true;
        }
    }
    return false;
}

// Ignores letter case and answers the first match. The pointer goes stale when the vector grows or
// loses an element.
template <class Object>
Object* FindNamed(std::vector<Object>& ioObjects, const std::string& inName) {
    for (Object& object : ioObjects) {
        if (CatalogueGenerator::IsEqualName(object.name, inName)) {
            return &object;
        }
    }
    return nullptr;
}

// Removes whatever matches without regard to letter case, and does nothing when there is no match.
template <class Object>
void EraseNamed(std::vector<Object>& ioObjects, const std::string& inName) {
    std::erase_if(ioObjects, [&](const Object& inObject) {
        return CatalogueGenerator::IsEqualName(inObject.name, inName);
    });
}

/// Drops what goes with a table: its triggers, links, the stores of both, and what reads it is left.
void ForgetTable(Model& ioModel, const std::string& inName) {
    EraseNamed(ioModel.tables, inName);
    std::erase_if(ioModel.triggers, [&](const auto& inTrigger) { return inTrigger.table == inName; });
    // The link names are collected before the links are erased, because the stores of those links
    // are found by them afterwards.
    std::set<std::string> links;
    for (const auto& link : ioModel.links) {
        if (link.left == inName || link.right == inName) {
            links.insert(link.name);
        }
    }
    std::erase_if(ioModel.links, [&](const auto& inLink) { return links.contains(inLink.name); });
    std::erase_if(ioModel.stores, [&](const auto& inStore) {
        return (inStore.kind == CatalogueGenerator::EStore::kForTable && inStore.owner == inName) ||
               (inStore.kind == CatalogueGenerator::EStore::kForLink && links.contains(inStore.owner));
    });
}

}  // namespace

// The multiplication is done in 64 bits and wraps. The length of the run depends on the seed: 7 %
// 5 is 2, which gives 60 + 2 * 20 = 100 steps, and the range is 60 to 140.
CatalogueGenerator::CatalogueGenerator(std::uint32_t inSeed)
    : mRandom(inSeed * 0x9E3779B97F4A7C15ULL + 11), mSteps(60 + static_cast<int>(inSeed % 5) * 20) {}

std::string CatalogueGenerator::Lower(std::string inText) {
    // tolower needs a value in the range of unsigned char; a negative char would be undefined.
    std::transform(inText.begin(), inText.end(), inText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return inText;
}

bool CatalogueGenerator::IsEqualName(const std::string& inLeft, const std::string& inRight) {
    return Lower(inLeft) == Lower(inRight);
}

Table* CatalogueGenerator::Find(std::vector<Table>& ioTables, const std::string& inName) {
    return FindNamed(ioTables, inName);
}

bool CatalogueGenerator::IsTaken(const Model& inModel, const std::string& inName) {
    // FindNamed takes a vector that it may hand out for changing. Here the pointers serve only as
    // a yes or no, so the constant model is not altered.
    Model& model = const_cast<Model&>(inModel);
    return FindNamed(model.tables, inName) || FindNamed(model.views, inName);
}

// A null value removes the property, while an empty string is stored as a value. Names match
// without letter case, and the first spelling stays: setting Note after note changes the value
// under note.
void CatalogueGenerator::SetProperty(Properties& ioProperties, const std::string& inName,
                                     const std::string* inValue) {
    const auto at = std::find_if(ioProperties.begin(), ioProperties.end(),
                                 [&](const auto& inPair) { return IsEqualName(inPair.first, inName); });
    if (!inValue) {
        if (at != ioProperties.end()) {
            ioProperties.erase(at);
        }
    } else if (at != ioProperties.end()) {
        at->second = *inValue;
    } else {
        ioProperties.emplace_back(inName, *inValue);
    }
}

// A missing property and one set to an empty text both give an empty string, so a caller that must
// tell them apart has to look at the list itself.
std::string CatalogueGenerator::PropertyOf(const Properties& inProperties, const std::string& inName) {
    for (const auto& [name, value] : inProperties) {
        if (IsEqualName(name, inName)) {
            return value;
        }
    }
    return {};
}

// One counter serves all prefixes, so names do not repeat across kinds: t1 may be followed by c2
// and v3. A number used for a refused statement is not given back, which leaves gaps. DropIndex
// relies on the prefix.
std::string CatalogueGenerator::NewName(const char* inPrefix) {
    return inPrefix + std::to_string(++mNames);
}

// Replaces the model copy as a whole, so a maker may change its copy first and find out later that
// the statement must fail. Whatever it added by then is dropped.
Statement CatalogueGenerator::Refusal(Statement inStatement, std::set<std::string> inErrors) const {
    inStatement.errors = std::move(inErrors);
    inStatement.after = mModel;
    return inStatement;
}

// Shared by the plain DROP statements: the member pointer picks the list in the model, inOtherwise
// makes a statement when that list is empty, and inForget removes what hung on the object.
template <class Object>
Statement CatalogueGenerator::DropNamed(std::vector<Object> Model::*inObjects, const char* inKind,
                                        Maker inOtherwise, const Forget& inForget) {
    const std::vector<Object>& objects = mModel.*inObjects;
    if (objects.empty()) {
        return (this->*inOtherwise)();
    }
    Statement statement{.after = mModel};
    // The name is drawn from mModel and copied, while the erase below works on the list in the
    // statement's own model.
    const std::string name = objects[Draw(objects.size())].name;
    statement.sql = std::string("DROP ") + inKind + " " + name;
    EraseNamed(statement.after.*inObjects, name);
    // An empty function means that nothing else in the model depends on this kind of object.
    if (inForget) {
        inForget(statement, name);
    }
    return statement;
}

// Adds the column's constraints to ioTable but not the column itself, which the caller appends.
// The sql that comes back is the type followed by the attributes, and AddColumn searches it for
// them.
Column CatalogueGenerator::MakeColumn(Table& ioTable, bool inMayBeKey, bool inIsAdded) {
    const FieldType& type = kTypes[Draw(std::size(kTypes))];
    // The number goes up with each column and is not lowered by a drop, so a dropped column's name
    // is not used again in that table.
    Column column{.name = "f" + std::to_string(ioTable.nextColumn++), .sql = type.sql, .shown = type.shown};
    column.isBoolean = std::string(type.shown) == "BOOLEAN";
    column.isText = column.shown == "VARCHAR" || column.shown == "TEXT";
    std::string attributes;
    // One draw decides between key, UNIQUE and INDEXED, and a choice that does not fit falls
    // through to the next. With 0, a LONG may become the key, a DOUBLE becomes UNIQUE instead, and
    // a BOOLEAN becomes INDEXED.
    const std::uint32_t choice = Draw(10);
    const bool hasKey = std::any_of(ioTable.constraints.begin(), ioTable.constraints.end(),
                                    [](const Constraint& c) { return c.kind == EConstraint::kPrimaryKey; });
    // NOT NULL gives the existing records zero, which a key or UNIQUE of several records refuses.
    const bool mayBeUnique = type.isIndexable && (!inIsAdded || ioTable.records <= 1);
    const std::string table = ioTable.name;
    if (choice == 0 && inMayBeKey && !hasKey && mayBeUnique &&
        (column.shown == "LONG" || column.shown == "VARCHAR")) {
        attributes = " PRIMARY KEY";
        column.isPrimary = column.isNotNull = column.isIndexed = column.isUnique = true;
        column.indexName = table + "_" + column.name + "_idx";
        // Follows the naming that the model expects of unnamed constraints: for f0 of t3 the
        // constraint is PK_t3_f0 and its index t3_f0_idx. UNIQUE and INDEXED differ in the prefix,
        // U_ or I_.
        AddConstraint(ioTable, {"PK_" + table + "_" + column.name,
                                EConstraint::kPrimaryKey,
                                {column.name},
                                column.indexName,
                                {}});
    } else if (choice <= 2 && mayBeUnique) {
        attributes = " UNIQUE";
        column.isIndexed = column.isUnique = true;
        column.indexName = table + "_" + column.name + "_idx";
        AddConstraint(
            ioTable,
            {"U_" + table + "_" + column.name, EConstraint::kUnique, {column.name}, column.indexName, {}});
    } else if (choice <= 4 && (type.isIndexable || column.isBoolean)) {
        attributes = " INDEXED";
        column.isIndexed = true;
        // A Boolean column gets its constraint further down whether or not INDEXED was written.
        // Adding it here too would list it twice.
        if (!column.isBoolean) {
            column.indexName = table + "_" + column.name + "_idx";
            AddConstraint(
                ioTable,
                {"I_" + table + "_" + column.name, EConstraint::kIndex, {column.name}, column.indexName, {}});
        }
    }
    if (column.isBoolean) {
        // A Boolean field is always indexed by its own bits, and has no index to list.
        column.isIndexed = true;
        AddConstraint(ioTable,
                      {"I_" + table + "_" + column.name, EConstraint::kIndex, {column.name}, "", {}});
    }
    // A primary key already counts as not null, so the attribute is left off there.
    if (!column.isPrimary && Chance(15)) {
        attributes += " NOT NULL";
        // A TEXT or BLOB column holds NULL all the same.
        column.isNotNull = column.shown != "TEXT" && column.shown != "BLOB";
    }
    // The check names the column in its text, which is why ChangeColumn does not rename a column
    // that has one.
    if (column.shown == "LONG" && !column.isPrimary && Chance(25)) {
        attributes += " CHECK (" + column.name + " > -5)";
        AddConstraint(ioTable,
                      {"CK_" + table + "_" + column.name, EConstraint::kCheck, {column.name}, "", {}});
    }
    column.sql += attributes;
    return column;
}

Statement CatalogueGenerator::CreateTable() {
    Statement statement{.after = mModel};
    Table table{.name = NewName("t")};
    table.isTemporary = Chance(12);
    std::string sql =
        std::string("CREATE ") + (table.isTemporary ? "TEMPORARY " : "") + "TABLE " + table.name + " (";
    // Draw answers a number below its argument, so a table gets 1 to 5 columns.
    const std::uint32_t count = 1 + Draw(5);
    for (std::uint32_t at = 0; at < count; ++at) {
        // The column may be the key, and it counts as not added, since a new table has no records
        // that could break a constraint.
        Column column = MakeColumn(table, true, false);
        sql += (at ? ", " : "") + column.name + " " + column.sql;
        table.columns.push_back(std::move(column));
    }
    std::vector<std::string> indexable;
    // Gathers the columns that can share a UNIQUE over two fields: those without an index of their
    // own and of a type that can be indexed.
    for (const Column& column : table.columns) {
        if (!column.isIndexed && column.shown != "TEXT" && column.shown != "BLOB" && !column.isBoolean) {
            indexable.push_back(column.name);
        }
    }
    if (indexable.size() >= 2 && Chance(40)) {
        const std::string name = NewName("c");
        sql += ", CONSTRAINT " + name + " UNIQUE (" + indexable[0] + ", " + indexable[1] + ")";
        // The declared name serves for the constraint and for its index. The c prefix later tells
        // it from an index made by CREATE INDEX.
        AddConstraint(table, {name, EConstraint::kUnique, {indexable[0], indexable[1]}, name, {}});
        table.compound.push_back(name);
    }
    sql += ")";
    // A Boolean field's constraint comes as the field is made, before those that the statement declares.
    std::stable_partition(table.constraints.begin(), table.constraints.end(),
                          [](const Constraint& c) { return c.kind != EConstraint::kIndex; });
    // The first partition has moved the plain indexes behind the other kinds. Within them, those
    // with an empty index name, which are the Boolean ones, now come first, and both groups keep
    // their order.
    std::stable_partition(std::find_if(table.constraints.begin(), table.constraints.end(),
                                       [](const Constraint& c) { return c.kind == EConstraint::kIndex; }),
                          table.constraints.end(), [](const Constraint& c) { return c.index.empty(); });
    statement.sql = sql;
    statement.after.tables.push_back(std::move(table));
    return statement;
}

// The removal itself is done by DropNamed. The function passed to it handles the views that read
// the table and the objects that belong to it.
Statement CatalogueGenerator::DropTable() {
    return DropNamed(&Model::tables, "TABLE", &CatalogueGenerator::CreateTable,
                     [&](Statement& ioStatement, const std::string& inName) {
                         if (std::any_of(mModel.views.begin(), mModel.views.end(),
                                         [&](const View& v) { return v.table == inName; })) {
                             // A view that reads the table may keep it, as long as its query still
                             // prepares.
                             ioStatement.errors = {"ERR_TABLE_IN_USE", "?"};
                         }
                         // The table has already left the copy. This takes its triggers, links and
                         // stores along, while the views stay in the expected catalogue.
                         ForgetTable(ioStatement.after, inName);
                     });
}

Statement CatalogueGenerator::RenameTable() {
    Statement statement{.after = mModel};
    if (mModel.tables.empty()) {
        return CreateTable();
    }
    Table& table = statement.after.tables[Draw(mModel.tables.size())];
    // Copied before the table gets its new name, because the loops below look for the old one.
    const std::string old = table.name;
    const std::string name = NewName("r");
    statement.sql = "ALTER TABLE " + old + " RENAME AS " + name;
    table.name = name;
    // The model refers to tables by name, so triggers, links, stores and views must be changed
    // with it. The names of constraints and indexes that contain the old table name are left as
    // they were made.
    for (auto& trigger : statement.after.triggers) {
        if (trigger.table == old) {
            trigger.table = name;
        }
    }
    for (auto& link : statement.after.links) {
        link.left = link.left == old ? name : link.left;
        link.right = link.right == old ? name : link.right;
    }
    for (auto& store : statement.after.stores) {
        // The kind is tested as well, because owner holds a link's name for a store that belongs
        // to a link.
        if (store.kind == EStore::kForTable && store.owner == old) {
            store.owner = name;
        }
    }
    // Only the table that the view is tied to is renamed. The statement text kept in view.sql
    // still has the name it was created with.
    for (auto& view : statement.after.views) {
        view.table = view.table == old ? name : view.table;
    }
    return statement;
}

Statement CatalogueGenerator::AddColumn() {
    Statement statement{.after = mModel};
    if (mModel.tables.empty()) {
        return CreateTable();
    }
    Table& table = statement.after.tables[Draw(mModel.tables.size())];
    // The new constraints are already in the copied table here. The refusals below discard them
    // along with the rest of the copy.
    Column column = MakeColumn(table, true, true);
    statement.sql = "ALTER TABLE " + table.name + " ADD " + column.name + " " + column.sql;
    // Looks at the SQL text and not at isNotNull, which is false for a TEXT or BLOB column even
    // when NOT NULL was written. This test stands before the one for CHECK, so a column with both
    // is expected to fail for NOT NULL.
    if (column.sql.find("NOT NULL") != std::string::npos && table.records > 0) {
        // A NOT NULL column needs a DEFAULT for the records that it would add to.
        return Refusal(std::move(statement), {"ERR_CONSTRAINT_NOT_NULL_AND_NO_DEFAULT_VALUE_VIOLATION"});
    }
    if (column.sql.find("CHECK") != std::string::npos && table.records > 0) {
        // A check must be true, and is unknown for the NULL that the records get.
        return Refusal(std::move(statement), {"ERR_CONSTRAINT_CHECK_VIOLATION"});
    }
    // A key carries neither NOT NULL nor CHECK in its text, so it gets past the two tests above
    // and needs its own.
    if (column.isPrimary && table.records > 0) {
        // A key refuses the NULL that the records would get.
        return Refusal(std::move(statement), {"ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION"});
    }
    table.columns.push_back(std::move(column));
    return statement;
}

Statement CatalogueGenerator::DropColumn() {
    Statement statement{.after = mModel};
    std::vector<std::size_t> candidates;
    // A table with a single column is passed over, so that a drop leaves it at least one.
    for (std::size_t at = 0; at < mModel.tables.size(); ++at) {
        if (mModel.tables[at].columns.size() > 1) {
            candidates.push_back(at);
        }
    }
    if (candidates.empty()) {
        return AddColumn();
    }
    // The index was found in mModel and fits the copy too, since both hold the tables in the same
    // order.
    Table& table = statement.after.tables[candidates[Draw(candidates.size())]];
    // Copied, because the erase below removes the original while the name is still needed for the
    // constraints.
    const Column column = table.columns[Draw(table.columns.size())];
    statement.sql = "ALTER TABLE " + table.name + " DROP " + column.name;
    if (column.isPrimary) {
        return Refusal(std::move(statement), {"ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION"});
    }
    if (IsInCompound(table, column.name)) {
        return Refusal(std::move(statement),
                       {"ERR_COMPOUND_INDEX_EXISTS", "ERR_CONSTRAINT_RESTRICT_VIOLATION"});
    }
    EraseNamed(table.columns, column.name);
    // Constraints over several fields cannot name this column any more at this point, so those of
    // one field are all that has to go.
    std::erase_if(table.constraints, [&](const Constraint& inConstraint) {
        return inConstraint.fields.size() == 1 && inConstraint.fields[0] == column.name;
    });
    return statement;
}

Statement CatalogueGenerator::ChangeColumn() {
    Statement statement{.after = mModel};
    if (mModel.tables.empty()) {
        return CreateTable();
    }
    Table& table = statement.after.tables[Draw(mModel.tables.size())];
    // A reference into the copied model: the column is changed in place and keeps its position in
    // the table.
    Column& column = table.columns[Draw(table.columns.size())];
    const FieldType& type = kTypes[Draw(std::size(kTypes))];
    const bool hasCheck = std::any_of(
        table.constraints.begin(), table.constraints.end(),
        [&](const Constraint& c) { return c.kind == EConstraint::kCheck && c.fields[0] == column.name; });
    // A column that a check reads keeps its name.
    const bool isRenamed = !hasCheck && Chance(50);
    const std::string name = isRenamed ? "f" + std::to_string(table.nextColumn++) : column.name;
    // CHANGE writes the old and the new name, MODIFY just the one that stays: CHANGE f0 f4 DATE
    // against MODIFY f0 DATE.
    statement.sql = "ALTER TABLE " + table.name +
                    (isRenamed ? " CHANGE " + column.name + " " + name : " MODIFY " + name) + " " + type.sql;
    // A column of a compound constraint that is not the key is a plain refusal. For a key the
    // possible errors are noted, and the model still goes on to the changed column.
    if (column.isPrimary || IsInCompound(table, column.name)) {
        if (!column.isPrimary) {
            return Refusal(std::move(statement),
                           {"ERR_COMPOUND_INDEX_EXISTS", "ERR_CONSTRAINT_RESTRICT_VIOLATION"});
        }
        statement.errors = {"ERR_COMPOUND_INDEX_EXISTS", "ERR_CONSTRAINT_RESTRICT_VIOLATION", "?"};
    }
    if (table.records > 0) {
        // A value that the new type cannot hold, as the zero that a NOT NULL column keeps for NULL, refuses
        // the change.
        statement.errors.insert({"*", "?"});
    }
    // The column is made anew: its keys, index and checks go, and what was stored with it stays.
    std::erase_if(table.constraints,
                  [&](const Constraint& c) { return c.fields.size() == 1 && c.fields[0] == column.name; });
    // Set after the constraints are erased, since that search compares with the old name.
    column.name = name;
    column.sql = type.sql;
    column.shown = type.shown;
    column.isNotNull = column.isIndexed = column.isUnique = column.isPrimary = false;
    column.indexName.clear();
    column.isBoolean = column.shown == "BOOLEAN";
    const bool wasText = column.isText;
    column.isText = column.shown == "VARCHAR" || column.shown == "TEXT";
    // A collation is kept just for a change from one text type to another, such as VARCHAR to
    // TEXT. From LONG to TEXT there is nothing to keep, and it is cleared.
    if (!wasText || !column.isText) {
        column.collation.clear();
    }
    // A Boolean column is indexed by its bits; the conversion makes no constraint that says so, as a new
    // column gets, and drops none.
    column.isIndexed = column.isBoolean;
    return statement;
}

Statement CatalogueGenerator::CreateIndex() {
    Statement statement{.after = mModel};
    if (mModel.tables.empty()) {
        return CreateTable();
    }
    Table& table = statement.after.tables[Draw(mModel.tables.size())];
    // Columns are sorted by whether they have an index of their own. A single-field index goes to
    // a plain one, while a compound index may use both lists.
    std::vector<std::string> plain;
    std::vector<std::string> indexed;
    for (const Column& column : table.columns) {
        if (column.shown == "TEXT" || column.shown == "BLOB" || column.isBoolean) {
            continue;
        }
        (column.isIndexed ? indexed : plain).push_back(column.name);
    }
    // The inserted records hold NULL in their columns, so a unique index is tried only where at
    // most one record exists and no two can be alike.
    const bool isUnique = table.records <= 1 && Chance(40);
    const std::string name = NewName("i");
    const std::string head =
        std::string("CREATE ") + (isUnique ? "UNIQUE " : "") + "INDEX " + name + " ON " + table.name + " (";
    const EConstraint kind = isUnique ? EConstraint::kUnique : EConstraint::kIndex;
    if (!indexed.empty() && Chance(15)) {
        // A field has one index of its own. A unique index over a field with a plain one makes it unique,
        // which the run does not model.
        statement.sql = std::string("CREATE INDEX ") + name + " ON " + table.name + " (" +
                        indexed[Draw(indexed.size())] + ")";
        // Nothing in the model has been changed for this case. Either error is accepted, depending
        // on whether the field's own index is unique.
        return Refusal(std::move(statement),
                       {"ERR_CONSTRAINT_FIELD_ALREADY_INDEXED", "ERR_CONSTRAINT_FIELD_ALREADY_UNIQUE"});
    }
    std::vector<std::string> all = plain;
    all.insert(all.end(), indexed.begin(), indexed.end());
    if (all.size() >= 2 && Chance(50)) {
        // Shuffles with the generator's own random source, so the same seed picks the same pair of
        // fields again.
        std::shuffle(all.begin(), all.end(), mRandom);
        statement.sql = head + all[0] + ", " + all[1] + ")";
        // Constraint and index get the same name, by which DropIndex recognizes it. The columns
        // keep their flags, because these describe an index of a column's own.
        AddConstraint(table, {name, kind, {all[0], all[1]}, name, {}});
        table.compound.push_back(name);
        return statement;
    }
    // With no column free for an index, a new column is added instead, which may give a later call
    // one to work on.
    if (plain.empty()) {
        return AddColumn();
    }
    // The name was taken from this table's columns a few lines above, so the lookup finds it.
    Column& column = *FindColumn(table, plain[Draw(plain.size())]);
    statement.sql = head + column.name + ")";
    column.isIndexed = true;
    column.isUnique = isUnique;
    column.indexName = name;
    AddConstraint(table, {name, kind, {column.name}, name, {}});
    return statement;
}

Statement CatalogueGenerator::DropIndex() {
    Statement statement{.after = mModel};
    // Holds the position of a table and of a constraint in it, which fit the copied model as well.
    std::vector<std::pair<std::size_t, std::size_t>> made;
    for (std::size_t at = 0; at < mModel.tables.size(); ++at) {
        const auto& constraints = mModel.tables[at].constraints;
        for (std::size_t c = 0; c < constraints.size(); ++c) {
            // Picks the indexes made by CREATE INDEX. An INDEXED column has I_t1_f0 over
            // t1_f0_idx, where the names differ, and a UNIQUE declared in CREATE TABLE has equal
            // names but starts with c.
            if (constraints[c].name == constraints[c].index && constraints[c].name[0] == 'i') {
                made.emplace_back(at, c);
            }
        }
    }
    if (made.empty()) {
        return CreateIndex();
    }
    const auto [at, c] = made[Draw(made.size())];
    Table& table = statement.after.tables[at];
    // Copied before the erase, because its name and fields are needed afterwards.
    const Constraint constraint = table.constraints[c];
    statement.sql = "DROP INDEX " + constraint.name + " ON " + table.name;
    table.constraints.erase(table.constraints.begin() + static_cast<std::ptrdiff_t>(c));
    std::erase(table.compound, constraint.name);
    // An index of one field set the flags of its column, and these are taken back. A compound
    // index left them alone, so there is nothing to undo.
    if (constraint.fields.size() == 1) {
        Column& column = *FindColumn(table, constraint.fields[0]);
        column.isIndexed = column.isUnique = false;
        column.indexName.clear();
    }
    return statement;
}

Statement CatalogueGenerator::CreateView() {
    Statement statement{.after = mModel};
    if (mModel.tables.empty()) {
        return CreateTable();
    }
    // Temporary tables are left out, because Reopening takes them away while the views remain in
    // the model.
    const Table* persistent = Persistent();
    if (!persistent) {
        return CreateTable();
    }
    const Table& table = *persistent;
    View view{.name = NewName("v"), .table = table.name};
    std::vector<std::string> chosen;
    // The first column is always taken, as nothing has been chosen before it, so the SELECT has at
    // least one. Later ones are taken by chance.
    for (const Column& column : table.columns) {
        if (Chance(60) || chosen.empty()) {
            chosen.push_back(column.name);
        }
    }
    std::string columns;
    // The declared names are numbered by their place in the view and not by the table's columns:
    // for f0 and f2 the statement reads CREATE VIEW v7 (c0, c1) AS SELECT f0, f2 FROM t1.
    std::string declared;
    for (std::size_t at = 0; at < chosen.size(); ++at) {
        columns += (at ? ", " : "") + chosen[at];
        declared += (at ? ", " : "") + std::string("c") + std::to_string(at);
    }
    const bool isDeclared = Chance(50);
    statement.sql = "CREATE VIEW " + view.name + (isDeclared ? " (" + declared + ")" : "") + " AS SELECT " +
                    columns + " FROM " + table.name;
    view.sql = statement.sql;
    // Zero records that the statement gave no column names, while columns counts them either way.
    view.declared = isDeclared ? static_cast<std::uint32_t>(chosen.size()) : 0;
    view.columns = static_cast<std::uint32_t>(chosen.size());
    statement.after.views.push_back(std::move(view));
    return statement;
}

Statement CatalogueGenerator::DropView() {
    return DropNamed(&Model::views, "VIEW", &CatalogueGenerator::CreateView);
}

Statement CatalogueGenerator::CreateTrigger() {
    Statement statement{.after = mModel};
    if (mModel.tables.empty()) {
        return CreateTable();
    }
    const Table* persistent = Persistent();
    if (!persistent) {
        return CreateTable();
    }
    const Table& table = *persistent;
    constexpr const char* kTimes[] = {"BEFORE", "AFTER"};
    constexpr const char* kEvents[] = {"INSERT", "UPDATE", "DELETE"};
    const std::string name = NewName("tr");
    const std::string when = std::string(kTimes[Draw(2)]) + " " + kEvents[Draw(3)];
    statement.sql = "CREATE TRIGGER " + name + " " + when + " ON " + table.name + " FOR EACH ROW BEGIN END";
    // A table is expected to take one trigger for each pair of time and event. A second BEFORE
    // INSERT on t1 is refused, while an AFTER INSERT is accepted.
    for (const Trigger& trigger : mModel.triggers) {
        if (trigger.table == table.name && trigger.when == when) {
            return Refusal(std::move(statement), {"ERR_TRIGGER_EXISTS"});
        }
    }
    statement.after.triggers.push_back({.name = name, .table = table.name, .when = when});
    return statement;
}

Statement CatalogueGenerator::DropTrigger() {
    Statement statement{.after = mModel};
    if (mModel.triggers.empty()) {
        return CreateTrigger();
    }
    Trigger& trigger = statement.after.triggers[Draw(mModel.triggers.size())];
    // Some of the calls switch the trigger on or off and leave it in place, so that the stored
    // state is tested as well.
    if (Chance(40)) {
        // Flipped first, so that the statement is written from the state the trigger should have
        // afterwards.
        trigger.isEnabled = !trigger.isEnabled;
        statement.sql = "ALTER TRIGGER " + trigger.name + (trigger.isEnabled ? " ENABLE" : " DISABLE");
        return statement;
    }
    statement.sql = "DROP TRIGGER " + trigger.name;
    EraseNamed(statement.after.triggers, trigger.name);
    return statement;
}

Statement CatalogueGenerator::CreateLink() {
    Statement statement{.after = mModel};
    const Table* left = Persistent();
    const Table* right = Persistent();
    // Both pointers point into mModel.tables, so equal addresses mean that the same table was
    // drawn twice. Making a table then also helps when only one persistent table exists.
    if (!left || !right || left == right) {
        return CreateTable();
    }
    Link link{.name = NewName("l"), .left = left->name, .right = right->name};
    statement.sql = "CREATE BINARY LINK " + link.name + " ON TABLES (" + link.left + ", " + link.right +
                    ") AS ONE TO MANY";
    statement.after.links.push_back(std::move(link));
    return statement;
}

Statement CatalogueGenerator::DropLink() {
    return DropNamed(&Model::links, "LINK", &CatalogueGenerator::CreateLink,
                     [](Statement& ioStatement, const std::string& inName) {
                         // The stores of a link go with it. The owner is compared together with
                         // the kind, since a table's store keeps its owner in the same field.
                         std::erase_if(ioStatement.after.stores, [&](const Store& inStore) {
                             return inStore.kind == EStore::kForLink && inStore.owner == inName;
                         });
                     });
}

Statement CatalogueGenerator::RenameLink() {
    Statement statement{.after = mModel};
    if (mModel.links.empty()) {
        return CreateLink();
    }
    Link& link = statement.after.links[Draw(mModel.links.size())];
    const std::string name = NewName("m");
    statement.sql = "ALTER LINK " + link.name + " RENAME AS " + name;
    // The stores are changed before the link gets its new name, because they are found by the old
    // one.
    for (Store& store : statement.after.stores) {
        if (store.kind == EStore::kForLink && store.owner == link.name) {
            store.owner = name;
        }
    }
    link.name = name;
    return statement;
}

Statement CatalogueGenerator::CreateSequence() {
    Statement statement{.after = mModel};
    // The greatest value starts at the top of 64 bits and stays there unless MAXVALUE is written
    // below.
    Sequence sequence{.name = NewName("s"), .greatest = std::numeric_limits<std::int64_t>::max()};
    std::string sql = "CREATE SEQUENCE " + sequence.name;
    if (Chance(50)) {
        // Draw(9) gives 0 to 8, so the increment lies between -4 and 4. Zero would not move the
        // sequence and becomes 3.
        sequence.increment = static_cast<std::int64_t>(Draw(9)) - 4;
        sequence.increment = sequence.increment == 0 ? 3 : sequence.increment;
        sql += " INCREMENT BY " + std::to_string(sequence.increment);
    }
    // A descending sequence gets a MINVALUE in any case, between -999 and 0, so that the lower end
    // it runs towards is known.
    if (sequence.increment < 0 || Chance(40)) {
        sequence.least = -static_cast<std::int64_t>(Draw(1000));
        sql += " MINVALUE " + std::to_string(sequence.least);
    }
    if (Chance(40)) {
        sequence.greatest = 1000 + Draw(1000);
        sql += " MAXVALUE " + std::to_string(sequence.greatest);
    }
    sequence.start = sequence.least;
    // Without START WITH the model expects the least value, which suits an ascending sequence. A
    // descending one therefore states its start: with a least of -200 and a draw of 350 it is 150.
    if (sequence.increment < 0 || Chance(50)) {
        sequence.start = sequence.least + Draw(500);
        sql += " START WITH " + std::to_string(sequence.start);
    }
    if (Chance(30)) {
        sequence.isCycle = true;
        sql += " CYCLE";
    }
    statement.sql = sql;
    // NEXTVAL is modelled as a step from here: with a start of 5 and an increment of 3, the first
    // draw moves the value to 8.
    sequence.current = sequence.start;
    statement.after.sequences.push_back(std::move(sequence));
    return statement;
}

Statement CatalogueGenerator::DropSequence() {
    return DropNamed(&Model::sequences, "SEQUENCE", &CatalogueGenerator::CreateSequence);
}

Statement CatalogueGenerator::CreateStore() {
    Statement statement{.after = mModel};
    Store store{.name = NewName("k")};
    statement.sql = "CREATE KEYVALUE " + store.name;
    // Zero makes a store of its own. A kind whose table or link does not exist ends up the same
    // way: 3 without links gives just CREATE KEYVALUE.
    const std::uint32_t kind = Draw(4);
    if (kind == 1) {
        store.kind = EStore::kWithKey;
        statement.sql += " WITH KEY (LONG, VARCHAR)";
    } else if (kind == 2 && Persistent()) {
        store.kind = EStore::kForTable;
        // Draws a second time, and may pick another table than the test did. It cannot be null,
        // because the model has not changed in between.
        store.owner = Persistent()->name;
        statement.sql += " FOR TABLE " + store.owner;
    } else if (kind == 3 && !mModel.links.empty()) {
        store.kind = EStore::kForLink;
        store.owner = mModel.links[Draw(mModel.links.size())].name;
        statement.sql += " FOR LINK " + store.owner;
    }
    statement.after.stores.push_back(std::move(store));
    return statement;
}

Statement CatalogueGenerator::DropStore() {
    Statement statement{.after = mModel};
    if (mModel.stores.empty()) {
        return CreateStore();
    }
    const Store store = mModel.stores[Draw(mModel.stores.size())];
    statement.sql = "DROP KEYVALUE " + store.name;
    // A store that belongs to a table or a link is addressed through its owner, as in DROP
    // KEYVALUE k5 OF TABLE t1. Stores without an owner go by name alone.
    if (store.kind == EStore::kForTable) {
        statement.sql += " OF TABLE " + store.owner;
    } else if (store.kind == EStore::kForLink) {
        statement.sql += " OF LINK " + store.owner;
    }
    // Name and owner must both agree, just as the statement names them both.
    std::erase_if(statement.after.stores, [&](const Store& inStore) {
        return inStore.name == store.name && inStore.owner == store.owner;
    });
    return statement;
}

Statement CatalogueGenerator::CreateType() {
    Statement statement{.after = mModel};
    Type type{.name = NewName("e")};
    const std::uint32_t count = 1 + Draw(4);
    std::string values;
    // One to four values are made, numbered from v0, as in CREATE TYPE e9 AS ENUM ('v0', 'v1').
    for (std::uint32_t at = 0; at < count; ++at) {
        type.values.push_back("v" + std::to_string(at));
        values += (at ? ", " : "") + Quoted(type.values.back());
    }
    statement.sql = "CREATE TYPE " + type.name + " AS ENUM (" + values + ")";
    statement.after.types.push_back(std::move(type));
    return statement;
}

Statement CatalogueGenerator::DropType() {
    return DropNamed(&Model::types, "TYPE", &CatalogueGenerator::CreateType);
}

Statement CatalogueGenerator::SetProperty() {
    Statement statement{.after = mModel};
    Model& after = statement.after;
    // Points into the copied model, so that the change lands in the expected state. It must not be
    // used once statement.after has been replaced.
    Properties* properties = nullptr;
    std::string target;
    // Draws an object from the list and notes its name and properties. For an empty list both stay
    // unset, and the database takes over below.
    const auto pick = [&](auto& ioObjects, const char* inKind) {
        if (!ioObjects.empty()) {
            auto& object = ioObjects[Draw(ioObjects.size())];
            target = std::string(inKind) + " " + object.name;
            properties = &object.properties;
        }
    };
    switch (Draw(10)) {
        case 0: pick(after.tables, "TABLE"); break;
        case 1:
            if (!after.tables.empty()) {
                Table& table = after.tables[Draw(after.tables.size())];
                Column& column = table.columns[Draw(table.columns.size())];
                target = "FIELD " + table.name + "." + column.name;
                properties = &column.properties;
            }
            break;
        case 2:
            // A view is the target of TABLE unless a table has its name.
            pick(after.views, "TABLE");
            break;
        case 3: pick(after.links, "LINK"); break;
        case 4: pick(after.sequences, "SEQUENCE"); break;
        case 5: pick(after.triggers, "TRIGGER"); break;
        case 6: pick(after.types, "TYPE"); break;
        case 7:
            if (!after.tables.empty()) {
                Table& table = after.tables[Draw(after.tables.size())];
                if (!table.constraints.empty()) {
                    Constraint& constraint = table.constraints[Draw(table.constraints.size())];
                    target = "CONSTRAINT " + table.name + "." + constraint.name;
                    properties = &constraint.properties;
                }
            }
            break;
        case 8: pick(after.procedures, "PROCEDURE"); break;
        default:
            target = "DATABASE";
            properties = &after.properties;
            break;
    }
    // The kind drawn had no object, so the database is used and the call still gives a statement.
    if (!properties) {
        target = "DATABASE";
        properties = &after.properties;
    }
    const std::string name = kPropertyNames[Draw(std::size(kPropertyNames))];
    const std::uint32_t choice = Draw(10);
    std::string value;
    // Draws 0 and 1 write NULL, which removes the property. A 2 writes an empty text, which is a
    // stored value, and the others write w and a number, at times with a quote to test its
    // doubling.
    if (choice < 2) {
        statement.sql = "SET PROPERTY \"" + name + "\" OF " + target + " TO NULL";
        SetProperty(*properties, name, nullptr);
    } else {
        value = choice == 2 ? std::string() : "w" + std::to_string(Draw(1000)) + (Chance(10) ? "'q" : "");
        statement.sql = "SET PROPERTY \"" + name + "\" OF " + target + " TO " + Quoted(value);
        SetProperty(*properties, name, &value);
    }
    // The statement says TABLE for a view too, so the name behind those 6 characters is looked up
    // among the tables. If it is not there, the target is a view.
    const bool isView = target.starts_with("TABLE ") && !Find(mModel.tables, target.substr(6));
    if (target.starts_with("CONSTRAINT ")) {
        // Cuts the table's name out of the target. In CONSTRAINT t1.I_t1_f0 the name starts at 11
        // and the dot is at 13, which leaves the 2 characters t1.
        const std::string table = target.substr(11, target.find('.') - 11);
        for (const Constraint& constraint : Find(after.tables, table)->constraints) {
            // The constraint is recognized by the address of its properties, which is the one
            // chosen above.
            if (&constraint.properties == properties && constraint.fields.size() > 1) {
                // The constraint of a compound index is made anew from the index, and keeps no properties.
                return Refusal(std::move(statement), {"ERR_FEATURE_NOT_SUPPORTED"});
            }
        }
    }
    // The names are compared with their letter case, because these are the exact spellings in
    // kPropertyNames. The property was already set in the copy, and the refusal takes it out
    // again.
    if ((target.starts_with("FIELD ") && name == "Unique") ||
        ((isView || target.starts_with("TRIGGER ") || target.starts_with("PROCEDURE ")) && name == "Text")) {
        // A built-in name that cannot be set: NULL is refused before it is seen to be read-only.
        return Refusal(std::move(statement),
                       {choice < 2 ? "ERR_INVALID_PARAMETER_VALUE" : "ERR_COMMAND_NOT_ALLOWED"});
    }
    if (target.starts_with("TABLE ") && !isView && Chance(15)) {
        // A name before a read-only one stays set, and the statement fails.
        statement.sql = "SET PROPERTY \"" + name + "\", RecordCount OF " + target + " TO " +
                        (choice < 2 ? std::string("NULL") : Quoted(value)) + ", 3";
        // The errors are set without Refusal, because the model must keep the first property
        // although the statement fails.
        statement.errors = {"ERR_COMMAND_NOT_ALLOWED"};
    }
    if (target == "DATABASE" && Chance(25)) {
        // A statement about the schema version takes the place of the one just built, so the
        // property set in the copy is dropped first.
        statement.after = mModel;
        if (Chance(50)) {
            statement.after.schemaVersion = Draw(65536);
            statement.sql =
                "SET PROPERTY SchemaVersion OF DATABASE TO " + std::to_string(statement.after.schemaVersion);
        } else {
            // The accepted versions are 0 to 65535. This one starts at 65536, just past them, and
            // must leave the model unchanged.
            statement.sql =
                "SET PROPERTY SchemaVersion OF DATABASE TO " + std::to_string(65536 + Draw(100000));
            statement.errors = {"ERR_NUMERIC_VALUE_OUT_OF_RANGE"};
            statement.after = mModel;
        }
    }
    return statement;
}

Statement CatalogueGenerator::Insert() {
    Statement statement{.after = mModel};
    // Gathers the tables that take records of NULL: those without a key, a UNIQUE or a CHECK,
    // which the new records could violate.
    std::vector<std::size_t> plain;
    for (std::size_t at = 0; at < mModel.tables.size(); ++at) {
        if (std::none_of(mModel.tables[at].constraints.begin(), mModel.tables[at].constraints.end(),
                         [](const Constraint& c) {
                             return c.kind == EConstraint::kPrimaryKey || c.kind == EConstraint::kUnique ||
                                    c.kind == EConstraint::kCheck;
                         })) {
            plain.push_back(at);
        }
    }
    if (plain.empty()) {
        return CreateTable();
    }
    Table& table = statement.after.tables[plain[Draw(plain.size())]];
    const std::uint32_t count = 1 + Draw(3);
    // Names the first column only; for three records the statement is INSERT INTO t1 (f0) VALUES
    // (NULL), (NULL), (NULL).
    statement.sql = "INSERT INTO " + table.name + " (" + table.columns[0].name + ") VALUES (NULL)";
    for (std::uint32_t at = 1; at < count; ++at) {
        statement.sql += ", (NULL)";
    }
    // Only the number of records is modelled. AddColumn, ChangeColumn and CreateIndex use it to
    // tell what existing records would refuse.
    table.records += count;
    return statement;
}

// Makes statements that must leave the catalogue as it is, so the model is passed on unchanged. A
// case whose object does not exist yet breaks out of the switch to the statements at the end,
// which need no object.
Statement CatalogueGenerator::Refused() {
    Statement statement{.after = mModel};
    // Holds for the cases that set no code of their own. Where a particular code is expected, the
    // case replaces it.
    statement.errors = kAnyError;
    switch (Draw(8)) {
        case 0:
            if (!mModel.tables.empty()) {
                const Table& table = mModel.tables[Draw(mModel.tables.size())];
                statement.sql = "CREATE TABLE " + table.name + " (x LONG)";
                return statement;
            }
            break;
        case 1:
            // NewName ends its names in a number, so an object called nowhere is not among those
            // made.
            statement.sql = "DROP TABLE nowhere";
            statement.errors = {"ERR_TABLE_NOT_FOUND"};
            return statement;
        case 2:
            if (!mModel.tables.empty()) {
                const Table& table = mModel.tables[Draw(mModel.tables.size())];
                statement.sql = "ALTER TABLE " + table.name + " ADD " + table.columns[0].name + " LONG";
                return statement;
            }
            break;
        case 3:
            if (!mModel.views.empty()) {
                statement.sql = "CREATE VIEW " + mModel.views[0].name + " AS SELECT 1";
                return statement;
            }
            break;
        case 4:
            statement.sql = "DROP SEQUENCE nowhere";
            statement.errors = {"ERR_SEQUENCE_NOT_FOUND"};
            return statement;
        case 5:
            statement.sql = "SET PROPERTY \"note\" OF TABLE nowhere TO 'x'";
            statement.errors = {"ERR_TABLE_NOT_FOUND"};
            return statement;
        case 6:
            if (!mModel.tables.empty()) {
                // Takes the first constraint of the first table that has an index name. Boolean
                // columns have none and are passed over.
                for (const Constraint& constraint : mModel.tables[0].constraints) {
                    if (!constraint.index.empty()) {
                        statement.sql = "SET PROPERTY \"note\" OF INDEX " + constraint.index + " TO 'x'";
                        statement.errors = {"ERR_FEATURE_NOT_SUPPORTED"};
                        return statement;
                    }
                }
            }
            break;
        default:
            if (!mModel.links.empty()) {
                statement.sql = "CREATE BINARY LINK " + mModel.links[0].name + " ON TABLES (" +
                                mModel.links[0].left + ", " + mModel.links[0].right + ") AS ONE TO MANY";
                return statement;
            }
            break;
    }
    if (Chance(50)) {
        // These change nothing and succeed.
        statement.errors.clear();
        constexpr const char* kQuiet[] = {"DROP TABLE IF EXISTS nowhere", "DROP VIEW IF EXISTS nowhere",
                                          "DROP LINK IF EXISTS nowhere", "DROP TRIGGER IF EXISTS nowhere",
                                          "DROP KEYVALUE IF EXISTS nowhere"};
        statement.sql = kQuiet[Draw(std::size(kQuiet))];
        // Replaces the statement just chosen: the table exists, so IF NOT EXISTS leaves it alone
        // and the different column list has no effect.
        if (!mModel.tables.empty() && Chance(40)) {
            statement.sql = "CREATE TABLE IF NOT EXISTS " + mModel.tables[0].name + " (x LONG)";
        }
        return statement;
    }
    statement.sql = "DROP VIEW nowhere";
    statement.errors = {"ERR_VIEW_NOT_FOUND"};
    return statement;
}

namespace {

// A setting and the values that a run may give it. Its first value also decides whether values are
// written as numbers or as quoted texts.
struct SettingValues {
    const char* name;
    std::vector<const char*> values;
    /// Whether it lasts only as long as the database object.
    bool isTemporary = false;
};

const std::vector<SettingValues>& CollationSettings() {
    // Built at the first call and shared from then on. The order within a list says nothing about
    // the default here; CollationDefaults names that separately.
    static const std::vector<SettingValues> settings = {
        {"Strength", {"Primary", "Secondary", "Tertiary", "Quaternary", "Identical"}},
        {"CaseFirst", {"Off", "LowerFirst", "UpperFirst"}},
        {"CaseLevel", {"Off", "On"}},
        {"FrenchCollation", {"Off", "On"}},
        {"HiraganaQuaternaryMode", {"Off", "On"}},
        {"NormalizationMode", {"Off", "On"}},
        {"NumericCollation", {"Off", "On"}},
        {"AlternateHandling", {"NonIgnorable", "Shifted"}},
        {"LocaleName", {"en_US", "de_DE", "da_DK", "fr_FR"}},
    };
    return settings;
}

/// The date settings are the database object's, and are not written to its files.
const std::vector<SettingValues>& DatabaseSettings() {
    // The first value of each list is the default, since DatabaseDefaults reads it from there.
    // Reordering the values would change what is expected of a fresh database.
    static const std::vector<SettingValues> settings = {
        {"DateTimeFormat", {"YMD", "DMY", "MDY"}, true},
        {"DateSeparator", {"-", "/", "."}, true},
        {"TimeSeparator", {":", "."}, true},
        {"CenturyBound", {"20", "0", "50", "99"}, true},
        {"KeyDelimiter", {".", "#", "|"}},
        {"EnableQueryPool", {"1", "0"}, true},
        {"QueryPoolMaxSize", {"20", "1", "7", "50"}, true},
        {"ReindexMTFlag", {"1", "0"}, true},
        {"DiagnoseMTFlag", {"1", "0"}, true},
    };
    return settings;
}

// Judges by the first character alone: 20 is a number, while YMD and the separator - are texts.
// SetSetting asks it about a setting's first value and applies the answer to them all.
bool IsNumber(const char* inText) {
    return std::isdigit(static_cast<unsigned char>(inText[0])) != 0;
}

}  // namespace

const std::map<std::string, std::string>& CollationDefaults() {
    // The lambda runs once and fills a map that stays constant afterwards.
    static const std::map<std::string, std::string> defaults = [] {
        std::map<std::string, std::string> values;
        // Gives each setting an entry before the known defaults are filled in, so that a lookup by
        // name finds one. The comparison is made with a std::string, as two char pointers would
        // compare addresses.
        for (const auto& setting : CollationSettings()) {
            values[setting.name] = setting.name == std::string("LocaleName") ? "en_US" : "";
        }
        values["Strength"] = "Tertiary";
        values["CaseFirst"] = "Off";
        values["CaseLevel"] = values["FrenchCollation"] = values["HiraganaQuaternaryMode"] = "Off";
        values["NormalizationMode"] = values["NumericCollation"] = "Off";
        values["AlternateHandling"] = "NonIgnorable";
        return values;
    }();
    return defaults;
}

const std::map<std::string, std::string>& DatabaseDefaults() {
    static const std::map<std::string, std::string> defaults = [] {
        std::map<std::string, std::string> values;
        // Takes the first listed value, so DateTimeFormat starts as YMD and CenturyBound as 20.
        for (const auto& setting : DatabaseSettings()) {
            values[setting.name] = setting.values[0];
        }
        return values;
    }();
    return defaults;
}

// The nearest place that has the setting wins: the column, the table, the database, then the
// default. If the table says Primary and the column says nothing, the column gets Primary. Null
// for a table or column skips that level. A name that is set nowhere and is no collation setting
// makes at() throw.
std::string CollationOf(const Model& inModel, const Table* inTable, const Column* inColumn,
                        const std::string& inName) {
    if (inColumn && inColumn->collation.contains(inName)) {
        return inColumn->collation.at(inName);
    }
    if (inTable && inTable->collation.contains(inName)) {
        return inTable->collation.at(inName);
    }
    if (inModel.settings.contains(inName)) {
        return inModel.settings.at(inName);
    }
    return CollationDefaults().at(inName);
}

Statement CatalogueGenerator::Reopening() const {
    Statement reopen{.action = EAction::kReopen, .after = mModel};
    for (const auto& setting : DatabaseSettings()) {
        // Erased and not set to a value, because a setting missing from the map stands for its
        // default.
        if (setting.isTemporary) {
            reopen.after.settings.erase(setting.name);
        }
    }
    for (Table& table : reopen.after.tables) {
        // Whether a table's indexes follow its changes lasts as long as the table object.
        table.isIndexChanges = true;
    }
    // The names are collected first, since ForgetTable erases from the list that this loop walks.
    std::vector<std::string> temporary;
    for (const Table& table : reopen.after.tables) {
        if (table.isTemporary) {
            temporary.push_back(table.name);
        }
    }
    // Temporary tables do not outlive the database object, and their triggers, links and stores
    // leave the model with them.
    for (const std::string& name : temporary) {
        ForgetTable(reopen.after, name);
    }
    return reopen;
}

// Answers the next step of the run. One draw below 100 splits the cases: 0 to 2 flush, 3 to 7
// reopen, 8 to 15 create a table, and the rest go to the list of makers.
Statement CatalogueGenerator::Next() {
    const std::uint32_t choice = Draw(100);
    if (choice < 3) {
        return {.action = EAction::kFlush, .after = mModel};
    }
    if (choice < 8) {
        return Reopening();
    }
    // While there are fewer than two tables another one is made, so that the makers usually have
    // something to work on and links can join two.
    if (mModel.tables.size() < 2 || choice < 16) {
        return CreateTable();
    }
    // A maker that stands here several times is picked more often: SetProperty has 4 of the 36
    // places. Adding or moving an entry changes the runs that the seeds give.
    constexpr Maker kMakers[] = {
        &CatalogueGenerator::DropTable,       &CatalogueGenerator::RenameTable,
        &CatalogueGenerator::AddColumn,       &CatalogueGenerator::AddColumn,
        &CatalogueGenerator::DropColumn,      &CatalogueGenerator::CreateIndex,
        &CatalogueGenerator::CreateIndex,     &CatalogueGenerator::DropIndex,
        &CatalogueGenerator::CreateView,      &CatalogueGenerator::DropView,
        &CatalogueGenerator::CreateTrigger,   &CatalogueGenerator::DropTrigger,
        &CatalogueGenerator::CreateLink,      &CatalogueGenerator::DropLink,
        &CatalogueGenerator::RenameLink,      &CatalogueGenerator::CreateSequence,
        &CatalogueGenerator::DropSequence,    &CatalogueGenerator::CreateStore,
        &CatalogueGenerator::DropStore,       &CatalogueGenerator::CreateType,
        &CatalogueGenerator::DropType,        &CatalogueGenerator::SetProperty,
        &CatalogueGenerator::SetProperty,     &CatalogueGenerator::SetProperty,
        &CatalogueGenerator::SetProperty,     &CatalogueGenerator::Insert,
        &CatalogueGenerator::Refused,         &CatalogueGenerator::Refused,
        &CatalogueGenerator::SetSetting,      &CatalogueGenerator::SetSetting,
        &CatalogueGenerator::SetSetting,      &CatalogueGenerator::DrawSequence,
        &CatalogueGenerator::CreateProcedure, &CatalogueGenerator::DropProcedure,
        &CatalogueGenerator::ChangeColumn,    &CatalogueGenerator::ChangeColumn,
    };
    // Only draws of 16 to 21 get here with this condition true. They drop a table once there are
    // more than six, which slows the growth of the model.
    if (mModel.tables.size() > 6 && choice < 22) {
        return DropTable();
    }
    return (this->*kMakers[Draw(std::size(kMakers))])();
}

Statement CatalogueGenerator::DrawSequence() {
    Statement statement{.after = mModel};
    if (mModel.sequences.empty()) {
        return CreateSequence();
    }
    Sequence& sequence = statement.after.sequences[Draw(mModel.sequences.size())];
    if (Chance(25)) {
        // A value is set between the start and the end that the increment leads to.
        sequence.current =
            sequence.increment < 0
                ? sequence.start - Draw(static_cast<std::uint32_t>(sequence.start - sequence.least + 1))
                : sequence.start + Draw(200);
        statement.sql = "SELECT SETVAL('" + sequence.name + "', " + std::to_string(sequence.current) + ")";
        return statement;
    }
    // Draws stay within the bounds, where a sequence that does not cycle has no answer of its own.
    const std::int64_t next = sequence.current + sequence.increment;
    // A step past either bound is not taken, even by a sequence that cycles; a new sequence is
    // made instead.
    if (next < sequence.least || next > sequence.greatest) {
        return CreateSequence();
    }
    statement.sql = "SELECT NEXTVAL('" + sequence.name + "')";
    sequence.current = next;
    return statement;
}

// Answers a random table that is not temporary, or null. Each call draws anew, so two calls may
// differ, and the pointer belongs to mModel and not to a statement's copy.
const CatalogueGenerator::Table* CatalogueGenerator::Persistent() {
    std::vector<const Table*> tables;
    for (const Table& table : mModel.tables) {
        if (!table.isTemporary) {
            tables.push_back(&table);
        }
    }
    return tables.empty() ? nullptr : tables[Draw(tables.size())];
}

Statement CatalogueGenerator::CreateProcedure() {
    Statement statement{.after = mModel};
    const std::string name = NewName("p");
    statement.sql = "CREATE PROCEDURE " + name + "() BEGIN END";
    statement.after.procedures.push_back({.name = name});
    return statement;
}

Statement CatalogueGenerator::DropProcedure() {
    return DropNamed(&Model::procedures, "PROCEDURE", &CatalogueGenerator::CreateProcedure);
}

Statement CatalogueGenerator::SetSetting() {
    Statement statement{.after = mModel};
    Model& after = statement.after;
    std::string target = "DATABASE";
    // Starts at the database and is moved to a table or a column below. Like the target text, it
    // must name the same object as the statement does.
    CatalogueGenerator::Settings* settings = &after.settings;
    Table* table = nullptr;
    const std::uint32_t kind = Draw(3);
    // 0 is the database, 1 a table and 2 a text column. Missing objects lead one level back: a
    // table without text columns is used itself, and without tables it stays the database.
    if (kind >= 1 && !after.tables.empty()) {
        table = &after.tables[Draw(after.tables.size())];
        target = "TABLE " + table->name;
        settings = &table->collation;
        std::vector<Column*> texts;
        for (Column& column : table->columns) {
            if (column.isText) {
                texts.push_back(&column);
            }
        }
        if (kind == 2 && !texts.empty()) {
            Column& column = *texts[Draw(texts.size())];
            target = "FIELD " + table->name + "." + column.name;
            settings = &column.collation;
        }
    }
    const bool isDatabase = target == "DATABASE";
    const std::vector<SettingValues>& all =
        isDatabase && Chance(50) ? DatabaseSettings() : CollationSettings();
    const SettingValues& setting = all[Draw(all.size())];
    const std::string head = "SET PROPERTY " + std::string(setting.name) + " OF " + target + " TO ";
    const std::uint32_t choice = Draw(10);
    // NULL is no value for a setting, so the model expects a refusal and stays as it was.
    if (choice == 0) {
        statement.sql = head + "NULL";
        return Refusal(std::move(statement), {"ERR_INVALID_PARAMETER_VALUE"});
    }
    // Tries a wrong word just on settings with a fixed set of words. Numbers, locale names,
    // separators and the delimiter are left out, since for them the list is not the whole of what
    // may be accepted.
    if (choice == 1 && !IsNumber(setting.values[0]) && std::string(setting.name) != "LocaleName" &&
        std::string(setting.name) != "DateSeparator" && std::string(setting.name) != "TimeSeparator" &&
        std::string(setting.name) != "KeyDelimiter") {
        // A text that names no value sets nothing.
        statement.sql = head + "'Sideways'";
        return Refusal(std::move(statement), {"ERR_INVALID_PARAMETER_VALUE"});
    }
    if (choice == 2 && !isDatabase && Chance(50)) {
        // The table's IndexChanges, a switch of its own.
        table->isIndexChanges = !table->isIndexChanges;
        // The number is written from the flipped switch, so the statement asks for the state that
        // the model now holds.
        statement.sql = "SET PROPERTY IndexChanges OF TABLE " + table->name + " TO " +
                        (table->isIndexChanges ? "1" : "0");
        return statement;
    }
    const std::string value = setting.values[Draw(setting.values.size())];
    // Numbers are written bare and other values as quoted texts: CenturyBound gets 50, Strength
    // gets 'Primary'.
    statement.sql = head + (IsNumber(setting.values[0]) ? value : Quoted(value));
    // The collator that ICU gives has no Hiragana quaternary mode any more: it stays off.
    if (std::string(setting.name) != "HiraganaQuaternaryMode") {
        (*settings)[setting.name] = value;
    }
    return statement;
}

std::vector<std::uint32_t> CatalogueSeeds() {
    return Seeds("QUILLFERN_CATALOGUE_SEEDS", 1, 6);
}

}  // namespace ork::test
