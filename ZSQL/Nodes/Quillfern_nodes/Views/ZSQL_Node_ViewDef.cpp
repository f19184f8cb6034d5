/*
 * Carries out CREATE, ALTER and DROP VIEW, and compiles a view's query when the view is read.
 * PreprocessSql compiles a new definition unless compilation is lazy, and leaves in
 * mQueryEnvironment the objects that the query uses, which ExecuteSql then checks and hands to the
 * view through DescribeTo. A later read goes through CreateViewQuery, which compiles a copy of the
 * stored definition and describes the view afresh. The list mOpenViews passes from environment to
 * environment, so that a view that reads itself is noticed.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Views/ZSQL_Node_ViewDef.h"

#include <algorithm>
#include <unordered_set>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ORK/publ/Schema/ORK_I_Goods.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZSQL/Engine/ZSQL_TableOrView.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

/// Preparing and running a view recurse into those that it reads.
constexpr std::size_t kMaxViewNesting = 64;

// Takes over only the reader's database and its chain of open views, with this view added. If a
// reads b and b reads a, the second a finds the chain [a, b] and is refused.
SqlEnvironment MakeViewEnvironment(const SqlEnvironment& inReader, const String& inViewName) {
    const auto isThisView = [&](const String& inName) { return inReader.IsSameName(inName, inViewName); };
    if (std::ranges::any_of(inReader.mOpenViews, isThisView)) {
        throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    }
    // Tested before the name is added, so 64 views may be open at once and the 65th is refused.
    if (inReader.mOpenViews.size() == kMaxViewNesting) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                            "Views nested more than " + ToString(kMaxViewNesting) + " deep");
    }
    SqlEnvironment environment(*inReader.mSqlDatabase, String());
    environment.mOpenViews = inReader.mOpenViews;
    environment.mOpenViews.push_back(inViewName);
    return environment;
}

// Stops at the first repeat: for the columns a, b, b, a the error names b.
void CheckColumnNamesAreUnique(const I_TableEx& inTable, const String& inViewName) {
    std::unordered_set<std::u16string_view> seen;
    for (const auto& column : inTable.get_Fields()) {
        if (!seen.insert(column->get_Name()).second) {
            throw xViewError(ERR_VIEW_COLUMN_NAME_NOT_UNIQUE, inViewName, column->get_Name());
        }
    }
}

// Either argument may be null, and with both null nothing is refused.
void RefuseTemporary(const I_TableEx* inTable, const I_View* inView) {
    if (inTable && inTable->get_IsTemporary()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                            String("Create persistent view over tmp table ") + inTable->get_Name());
    }
    if (inView && inView->get_IsTemporary()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                            String("Create persistent view over tmp view ") + inView->get_Name());
    }
}

}  // namespace

Node_ViewDef::Node_ViewDef(String inName, std::vector<String> inColumnNames,
                           smart_ptr<Node_QueryExpr> inQuery, Options inOptions,
                           std::vector<String> inNamesRead)
    : mName(std::move(inName)),
      mColumnNames(std::move(inColumnNames)),
      mQuery(std::move(inQuery)),
      mOptions(inOptions),
      mNamesRead(std::move(inNamesRead)) {}

smart_ptr<QueryRows> Node_ViewDef::CompileQuery(const SqlEnvironment& inEnvironment,
                                                const String& inViewName) {
    // A name finds a table before a view, so a view that shares its name with a table could not be
    // reached.
    if (inEnvironment.get_Database().FindTable(inViewName)) {
        throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, inViewName);
    }
    // Kept in a member because DescribeTo and CheckReadsNothingTemporary need the objects that
    // Prepare collects in it.
    mQueryEnvironment = MakeViewEnvironment(inEnvironment, inViewName);
    auto rows = MakeRef<QueryRows>(mQuery, ViewColumnNames(inViewName, mColumnNames));
    rows->Prepare(mQueryEnvironment);
    // Possible only after Prepare, which settles the columns of the result.
    CheckColumnNamesAreUnique(rows->get_Table(), inViewName);
    return rows;
}

// Registers what the last CompileQuery found. After a lazy CREATE there is nothing to register
// yet, and the view gets its dependencies when CreateViewQuery first compiles it.
void Node_ViewDef::DescribeTo(I_View& ioView) const {
    ioView.put_ColumnNames(mColumnNames);
    RegisterUsedObjects(mQueryEnvironment, *QueryAs<I_Consumer>(&ioView));
}

void Node_ViewDef::PreprocessSql(SqlEnvironment& ioEnvironment) {
    mIsCompiled = !GetCurrentLazySQLCompilation();
    if (mIsCompiled) {
        CompileQuery(ioEnvironment, mName);
    }
}

/// A stored view outlives the temporary tables and views of the session: read after a reopen, it would find
/// none, or a later object of that name. A query that was not compiled is known by the names it reads, which
/// are looked up as a query finds them, a table before a view.
void Node_ViewDef::CheckReadsNothingTemporary(const I_DatabaseEx& inDatabase) const {
    if (mIsCompiled) {
        for (I_Goods* goods : mQueryEnvironment.mGoods.get_Items()) {
            const auto* table = QueryAs<I_TableEx>(goods);
            RefuseTemporary(table, table ? nullptr : QueryAs<I_View>(goods));
        }
        return;
    }
    for (const String& name : mNamesRead) {
        const I_TableEx* table = inDatabase.FindTable(name);
        RefuseTemporary(table, table ? nullptr : inDatabase.FindView(name));
    }
}

// The checks made here all come before DropView and Alter, so that a refusal leaves the older view
// alone. A plain CREATE does not look for an older view and goes straight to CreateView.
void Node_ViewDef::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    I_DatabaseEx& database = ioEnvironment.get_Database();
    const bool expectsOlder = mOptions.isAlter || mOptions.orReplace || mOptions.ifNotExists;
    I_View* older = expectsOlder ? database.FindView(mName) : nullptr;
    if (!older && mOptions.isAlter) {
        throw xViewError(ERR_VIEW_NOT_FOUND, mName);
    }
    if (older) {
        // True when a replacement would write a persistent view. In a read-only database a
        // temporary view may thus replace a temporary one, while a persistent view may neither
        // replace nor be replaced.
        const bool storesNewer = mOptions.orReplace && !mOptions.ifNotExists && !mOptions.isTemporary;
        if (database.get_IsReadOnly() && (storesNewer || !older->get_IsTemporary())) {
            throw xDBError(ERR_DB_READ_ONLY);
        }
        if (mOptions.ifNotExists) {
            return;
        }
    }
    // ALTER has to ask the older view, since that object stays and with it its being temporary or
    // not; otherwise the statement's own option decides. A temporary view may read temporary
    // tables.
    if (mOptions.isAlter ? !older->get_IsTemporary() : !mOptions.isTemporary) {
        CheckReadsNothingTemporary(database);
    }
    if (older) {
        if (mOptions.isAlter) {
            Alter(*older, ioEnvironment.get_SqlText());
            return;
        }
        database.DropView(older);
    }
    DescribeTo(*database.CreateView(mName, ioEnvironment.get_SqlText(), {}, nullptr, mOptions.isTemporary));
}

/// The view stays the same object, and so keeps its triggers and its stored properties.
void Node_ViewDef::Alter(I_View& ioView, const String& inSqlText) const {
    I_Consumer& consumer = *QueryAs<I_Consumer>(&ioView);
    ioView.put_SqlText(inSqlText);
    consumer.Invalidate();
    // The old text's dependencies must go before DescribeTo adds the new ones, or these would be
    // removed as well.
    for (const auto kind : {EDependencyKind::kTable, EDependencyKind::kView, EDependencyKind::kSequence}) {
        consumer.RemoveGoodsOfKind(kind);
    }
    // The INSTEAD OF triggers stay attached but were made for the old definition, so each one
    // present is invalidated.
    for (const TriggerEvents event : {kOnInsert, kOnUpdate, kOnDelete}) {
        if (I_Trigger* trigger = ioView.get_InsteadOfTrigger(event)) {
            trigger->Invalidate();
        }
    }
    DescribeTo(ioView);
    // Listeners are told of an altered view as a drop followed by a create, once the view is fully
    // described.
    NotifySchemaChange(EActionType::kDrop, EObjectType::kView, ioView.get_Name());
    NotifySchemaChange(EActionType::kCreate, EObjectType::kView, ioView.get_Name());
}

// Each call compiles its own copy of the definition, so two readers of one view share no query
// environment. Text that does not yield a Node_ViewDef is refused.
smart_ptr<QueryRows> CreateViewQuery(const SqlEnvironment& inEnvironment, I_View& ioView) {
    const auto definition = DynamicCast<Node_ViewDef>(CloneViewDefinition(inEnvironment, ioView));
    if (!definition) {
        throw xMethodError(ERR_METHOD_BAD_EXPRESSION, ioView.get_SqlText());
    }
    smart_ptr<QueryRows> rows = definition->CompileQuery(inEnvironment, ioView.get_Name());
    definition->DescribeTo(ioView);
    return rows;
}

// Falls back on the stored definition without compiling it. An empty result means that no names
// were declared, or that the definition is no Node_ViewDef.
std::vector<String> DeclaredColumnNames(const SqlEnvironment& inEnvironment, I_View& ioView) {
    if (!ioView.get_ColumnNames().empty()) {
        return ioView.get_ColumnNames();
    }
    const auto definition = DynamicCast<Node_ViewDef>(CloneViewDefinition(inEnvironment, ioView));
    return definition ? definition->get_ColumnNames() : std::vector<String>();
}

// Names are dropped in the order written. For a, x, b with x missing, a is gone when the error is
// thrown and b remains; with mIfExists x is passed over.
void Node_ViewDrop::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    I_DatabaseEx& database = ioEnvironment.get_Database();
    for (const String& name : mNames) {
        if (I_View* view = database.FindView(name)) {
            database.DropView(view);
        } else if (!mIfExists) {
            throw xViewError(ERR_VIEW_NOT_FOUND, name);
        }
    }
}

}  // namespace ork::zsql
