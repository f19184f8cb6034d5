#include "ZSQL/Nodes/Quillfern_nodes/Triggers/ZSQL_Trigger.h"

#include <algorithm>

#include "ORK/prot/Structure/Database/Objects/ORK_SqlTextScanner.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlParser.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Triggers/ZSQL_Node_TriggerDef.h"
#include "ZSQL/Nodes/Quillfern_nodes/Views/ZSQL_ViewMaterialization.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/Stack.h"

namespace ork::zsql {
namespace {

/// How deep firings may nest on one thread, through bodies that change tables with triggers.
constexpr int kMaxFiringDepth = 256;

class StFiring : noncopyable {
public:
    StFiring(const String& inName, const I_TableEx* inTable) : mTableInChange(inTable) {
        if (trigger_detail::tFiringDepth >= kMaxFiringDepth) {
            throw xTriggerError(ERR_TRIGGER_ERROR, inName);
        }
        RequireStackRoom();
        ++trigger_detail::tFiringDepth;
    }
    ~StFiring() { --trigger_detail::tFiringDepth; }

private:
    StTableInChange mTableInChange;
};

enum class EObjectCode : std::int64_t { kDetached = 0, kTable = 1, kView = 2 };

/// Writes what the trigger is on: the kind of object and its ID, 0 when detached.
void StoreObject(I_Schema& ioSchema, SchemaItemRef inTrigger, EObjectCode inCode, std::int64_t inObjectID) {
    ioSchema.PutIntValue(inTrigger, ESchemaItem::kTriggerObject, inObjectID);
    ioSchema.PutIntValue(inTrigger, ESchemaItem::kTriggerObjectType, static_cast<std::int64_t>(inCode));
}

/// Whether CREATE TRIGGER can give a trigger on such an object this time and these events, as the checks of
/// its table, view or database let through: other stored values are what only damage makes.
bool IsMadeByAStatement(EObjectCode inCode, ETriggerTime inTime, TriggerEvents inEvents) {
    const auto isSome = [&](TriggerEvents inAllowed) {
        return inEvents != 0 && (inEvents & ~inAllowed) == 0;
    };
    switch (inCode) {
        case EObjectCode::kTable:
            return (inTime == ETriggerTime::kBefore || inTime == ETriggerTime::kAfter) &&
                   isSome(kRecordEvents);
        case EObjectCode::kView: return inTime == ETriggerTime::kInsteadOf && isSome(kRecordEvents);
        case EObjectCode::kDetached:
            return (inTime == ETriggerTime::kAfter && isSome(kOnStartUp | kOnLogOn)) ||
                   (inTime == ETriggerTime::kBefore && isSome(kOnShutdown | kOnLogOff));
    }
    return false;
}

}  // namespace

struct Trigger::Source {
    smart_ptr<Node_Trigger_Def> definition;
    std::vector<String> updateColumns;
};

struct Trigger::Copy {
    explicit Copy(I_SqlDatabaseEx& inDatabase) : environment(inDatabase, String()) {}

    SqlEnvironment environment;
    std::shared_ptr<const Source> source;
    smart_ptr<I_SqlNode> body;
    smart_ptr<ENode> condition;
    /// A view's trigger resolves NEW and OLD in the view's rows of the time.
    smart_ptr<I_TableEx> rowsTable;
    std::uint64_t schemaChanges = 0;
    bool hasRun = false;
};

smart_ptr<I_Trigger> CreateSqlTrigger(I_DatabaseEx& ioDatabase, std::int32_t inID, const String& inName) {
    if (!QueryAs<I_SqlDatabaseEx>(&ioDatabase)) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Trigger without an open SQL database");
    }
    return MakeRef<Trigger>(ioDatabase, inID, inName);
}

Trigger::Trigger(I_DatabaseEx& ioDatabase, std::int32_t inID, const String& inName)
    : RefCounted(QueryAs<I_SchemaStorable>(&ioDatabase), ESchemaItem::kTrigger),
      mDatabase(ioDatabase),
      mSqlDatabase(QueryAs<I_SqlDatabaseEx>(&ioDatabase)),
      mID(inID),
      mName(inName) {}

Trigger::~Trigger() = default;

// Settings

void Trigger::put_Name(const String& inName) {
    const bool isStored = ChangeIsStored();
    if (StringCompare(inName, mName, mDatabase.get_IdentsCaseSensitive()) == 0) {
        return;
    }
    CheckTriggerNameIsUnique(mDatabase, inName);
    if (isStored) {
        get_Schema()->PutStringValue(*this, ESchemaItem::kTriggerName, inName);
    }
    mDatabase.OnTriggerRenamed(*this, inName);
    mName = inName;
}

void Trigger::put_SqlText(const String& inText) {
    const bool isStored = ChangeIsStored();
    mSqlText = inText;
    Invalidate();
    if (isStored) {
        StoreText();
    }
}

void Trigger::StoreText() {
    get_Schema()->PutStringValue(*this, ESchemaItem::kTriggerText, mSqlText);
}

template <typename T>
void Trigger::ChangeStoredNumber(T& ioMember, T inValue, ESchemaItem inItem) {
    const bool isStored = ChangeIsStored();
    if (inValue == ioMember) {
        return;
    }
    ioMember = inValue;
    if (isStored) {
        get_Schema()->PutIntValue(*this, inItem, static_cast<std::int64_t>(inValue));
    }
}

void Trigger::put_IsEnabled(bool inEnabled) {
    ChangeStoredNumber(mIsEnabled, inEnabled, ESchemaItem::kTriggerIsEnable);
}

void Trigger::put_ForEachRow(bool inForEachRow) {
    ChangeStoredNumber(mForEachRow, inForEachRow, ESchemaItem::kTriggerIsForEachRow);
}

void Trigger::put_ActionTime(ETriggerTime inTime) {
    ChangeStoredNumber(mTime, inTime, ESchemaItem::kTriggerTime);
}

void Trigger::put_Events(TriggerEvents inEvents) {
    ChangeStoredNumber(mEvents, inEvents, ESchemaItem::kTriggerEvents);
}

// What it is on

ETriggerObject Trigger::get_ObjectType() const {
    if (mTable) {
        return ETriggerObject::kTable;
    }
    return mView ? ETriggerObject::kView : ETriggerObject::kDatabase;
}

void Trigger::TakeTable(I_TableEx* inTable) {
    mTable = inTable;
    mRecIDField = inTable ? inTable->FindField("RecID") : nullptr;
    mOIDField = inTable ? inTable->FindField("OID") : nullptr;
}

void Trigger::put_Table(I_TableEx* inTable) {
    const bool isStored = ChangeIsStored();
    if (inTable == mTable) {
        return;
    }
    if (inTable) {
        inTable->CheckTriggerCanBeAdded(*this);
        inTable->RegisterTrigger(*this);
    } else {
        mTable->UnregisterTrigger(*this);
    }
    TakeTable(inTable);
    Invalidate();
    if (isStored) {
        StoreObject(*get_Schema(), *this, inTable ? EObjectCode::kTable : EObjectCode::kDetached,
                    inTable ? inTable->get_ID() : 0);
    }
}

void Trigger::put_View(I_View* inView) {
    const bool isStored = ChangeIsStored();
    if (inView == mView) {
        return;
    }
    if (inView) {
        inView->CheckInsteadOfTrigger(*this);
        inView->AddInsteadOfTrigger(*this);
    } else {
        mView->RemoveInsteadOfTrigger(*this);
    }
    mView = inView;
    Invalidate();
    if (isStored) {
        StoreObject(*get_Schema(), *this, inView ? EObjectCode::kView : EObjectCode::kDetached,
                    inView ? inView->get_ID() : 0);
    }
}

void Trigger::put_Database(I_DatabaseEx* inDatabase) {
    if (inDatabase) {
        inDatabase->CheckDatabaseTrigger(*this);
        inDatabase->AttachDatabaseTrigger(*this);
    } else {
        mDatabase.DetachDatabaseTrigger(*this);
    }
}

// The schema

void Trigger::StoreOwnValues() {
    if (mID < 0) {
        return;
    }
    I_Schema& schema = *get_Schema();
    schema.PutIntValue(*this, ESchemaItem::kTriggerID, mID);
    schema.PutIntValue(*this, ESchemaItem::kTriggerIsEnable, mIsEnabled);
    schema.PutIntValue(*this, ESchemaItem::kTriggerIsForEachRow, mForEachRow);
    schema.PutStringValue(*this, ESchemaItem::kTriggerName, mName);
    schema.PutIntValue(*this, ESchemaItem::kTriggerTime, static_cast<std::int64_t>(mTime));
    schema.PutIntValue(*this, ESchemaItem::kTriggerEvents, mEvents);
    if (mTable) {
        StoreObject(schema, *this, EObjectCode::kTable, mTable->get_ID());
    } else if (mView) {
        StoreObject(schema, *this, EObjectCode::kView, mView->get_ID());
    }
    StoreText();
}

void Trigger::LoadOwnValues() {
    const I_Schema& schema = *get_Schema();
    const auto time = static_cast<ETriggerTime>(schema.GetIntValue(*this, ESchemaItem::kTriggerTime));
    const auto events = static_cast<TriggerEvents>(schema.GetIntValue(*this, ESchemaItem::kTriggerEvents));
    const auto objectCode =
        static_cast<EObjectCode>(schema.GetIntValue(*this, ESchemaItem::kTriggerObjectType));
    const std::int32_t objectID = schema.GetIntValue(*this, ESchemaItem::kTriggerObject);
    // A trigger of the database stores no object; one of a table or view that is gone keeps its own. Until
    // every value is read and found to be one that a statement makes, the trigger keeps no time, which the
    // database's load refuses as damage.
    if (!IsMadeByAStatement(objectID == 0 ? EObjectCode::kDetached : objectCode, time, events)) {
        schema.ThrowDamaged();
    }
    mIsEnabled = schema.GetIntValue(*this, ESchemaItem::kTriggerIsEnable) != 0;
    mForEachRow = schema.GetIntValue(*this, ESchemaItem::kTriggerIsForEachRow) != 0;
    mSqlText = schema.GetStringValue(*this, ESchemaItem::kTriggerText);
    mTime = time;
    mEvents = events;
    if (objectID == 0) {
        return;
    }
    const StWarningsMuter quiet;
    if (objectCode == EObjectCode::kTable) {
        if (auto* table = QueryAs<I_TableEx>(mDatabase.get_TableByID(objectID))) {
            table->RegisterTrigger(*this);
            TakeTable(table);
        }
    } else if (objectCode == EObjectCode::kView) {
        if (const smart_ptr<I_View> view = mDatabase.get_ViewByID(objectID)) {
            view->AddInsteadOfTrigger(*this);
            mView = view.get();
        }
    }
}

// A new name of the table or view

void Trigger::OnConsumerRenamed(I_Consumer&) {
    if (mTable) {
        RewriteObjectName(mTable->get_Name());
    } else if (mView) {
        RewriteObjectName(mView->get_Name());
    }
}

void Trigger::RewriteObjectName(const String& inNewName) {
    const std::u16string_view text = mSqlText.view();
    SqlTextScanner scanner(text);
    std::optional<SqlTextScanner::Token> token;
    while ((token = scanner.Next()) && !token->IsKeyword(u"ON")) {
    }
    if (!token) {
        return;
    }
    const std::size_t from = token->mOffset + token->mText.size();
    const auto oldName = scanner.Next();
    if (!oldName) {
        return;
    }
    const auto end = scanner.Next();
    const std::size_t to = end ? end->mOffset : text.size();

    String quoted;
    for (const char16_t unit : inNewName.view()) {
        quoted += unit;
        if (unit == u'"') {
            quoted += unit;
        }
    }
    mSqlText = String(text.substr(0, from)) + " \"" + quoted + "\" " + String(text.substr(to));
    Invalidate();
    if (mID > 0 && get_Schema() && get_Schema()->get_IsOpen() && !get_Schema()->get_IsReadOnly()) {
        StoreText();
    }
}

// Compiling

// Nothing compiles against a trigger: its only dependant is the table or view it is on, which must stay in
// its list to tell it of a new name.
void Trigger::Invalidate() {
    mSource.reset();
    mIdleCopies.clear();
    mUpdateFields = {};
}

const std::shared_ptr<const Trigger::Source>& Trigger::GetSource() {
    if (!mSource) {
        mSource = ParseText();
    }
    return mSource;
}

std::shared_ptr<const Trigger::Source> Trigger::ParseText() {
    if (!mSqlDatabase) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Trigger without an open SQL database");
    }
    smart_ptr<I_SqlNode> parsed;
    {
        const PoolObjectHolder<SqlParser> parser;
        parsed = parser->ParseSingleCommand(&mDatabase, mSqlText);
    }
    auto definition = DynamicCast<Node_Trigger_Def>(parsed);
    if (!definition || !definition->get_Body()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CREATE TRIGGER inside batch statements");
    }
    mNewFields.clear();
    mOldFields.clear();
    auto source = std::make_shared<Source>();
    source->updateColumns = definition->get_UpdateColumns();
    source->definition = std::move(definition);
    return source;
}

std::unique_ptr<Trigger::Copy> Trigger::MakeCopy(const std::shared_ptr<const Source>& inSource) {
    auto copy = std::make_unique<Copy>(*mSqlDatabase);
    copy->source = inSource;
    copy->schemaChanges = mDatabase.get_SchemaChangesCounter();
    SqlEnvironment& environment = copy->environment;
    if (mView) {
        copy->rowsTable = mView->get_AttachedTable();
        if (!copy->rowsTable) {
            copy->rowsTable = MaterializeViewIntoTmpTable(environment, *mView, true, nullptr);
        }
    }
    environment.mpTrigger = this;
    const Node_Trigger_Def& definition = *inSource->definition;
    copy->body = CloneTree(*definition.get_Body());
    if (definition.get_Condition()) {
        copy->condition = CloneTree<ENode>(*definition.get_Condition());
    }
    copy->body->PreprocessSql(environment);
    if (copy->condition) {
        ResolveInPlace(copy->condition, environment);
    }
    RegisterUsedObjects(environment, *this);
    return copy;
}

bool Trigger::IsCurrent(const Copy& inCopy) const {
    return inCopy.source == mSource && inCopy.schemaChanges == mDatabase.get_SchemaChangesCounter() &&
           (!mView || inCopy.rowsTable == mView->get_AttachedTable());
}

std::unique_ptr<Trigger::Copy> Trigger::TakeCopy() {
    GetSource();
    while (!mIdleCopies.empty()) {
        std::unique_ptr<Copy> copy = std::move(mIdleCopies.back());
        mIdleCopies.pop_back();
        if (IsCurrent(*copy)) {
            return copy;
        }
    }
    try {
        return MakeCopy(mSource);
    } catch (...) {
        // The next preparation parses the text again.
        mSource.reset();
        throw;
    }
}

void Trigger::GiveBack(std::unique_ptr<Copy> inCopy) {
    if (inCopy->source != mSource) {
        return;
    }
    // A block runs again after a reset for as long as the schema it was prepared against stands.
    if (inCopy->hasRun) {
        inCopy->body->ResetSql();
        inCopy->environment.mControlFlow = EControlFlow::kNormal;
    }
    mIdleCopies.push_back(std::move(inCopy));
}

void Trigger::Prepare() {
    if (!get_IsEnabled()) {
        return;
    }
    // An update prepares its row trigger for each record; the copy that the last firing gave back serves.
    if (mSource && !mIdleCopies.empty() && IsCurrent(*mIdleCopies.back())) {
        return;
    }
    GiveBack(TakeCopy());
}

std::span<const std::int32_t> Trigger::get_UpdateFields() {
    if (!get_IsEnabled() || !(mEvents & kOnUpdate)) {
        return {};
    }
    const std::shared_ptr<const Source>& source = GetSource();
    if (source->updateColumns.empty()) {
        return {};
    }
    const smart_ptr<I_TableEx> rows = mView ? mView->get_AttachedTable() : nullptr;
    const I_TableEx* table = mTable ? mTable : rows.get();
    if (!table) {
        return {};
    }
    // The columns are looked up again only when the text, the schema or the table has changed; the rows of
    // a view are another table each time.
    UpdateFields& cache = mUpdateFields;
    const std::uint64_t schemaChanges = mDatabase.get_SchemaChangesCounter();
    if (cache.source != source || cache.schemaChanges != schemaChanges || cache.table != table || !mTable) {
        cache.ids.clear();
        for (const String& column : source->updateColumns) {
            if (const I_FieldEx* field = table->FindField(column)) {
                cache.ids.push_back(field->get_ID());
            }
        }
        // Columns that no longer exist can change no more: an empty list would fire for every update.
        if (cache.ids.empty()) {
            cache.ids.push_back(-1);
        }
        cache.source = source;
        cache.schemaChanges = schemaChanges;
        cache.table = table;
    }
    return cache.ids;
}

// Firing

void Trigger::Fire(RecID inRecID, bool) {
    if (!get_IsEnabled()) {
        return;
    }
    const StFiring firing(mName, mTable);
    // The body may drop the trigger, which the database owns.
    const smart_ptr<Trigger> held(this);
    std::unique_ptr<Copy> copy = TakeCopy();
    copy->hasRun = true;
    try {
        if (mTable && inRecID != 0) {
            // Only NEW and OLD reach the record's pseudo-fields, so a body that names neither reads them not.
            if (mRecIDField && IsReferenced(mRecIDField->get_ID())) {
                mRecIDField->ReadRecord(inRecID);
            }
            if (mOIDField && IsReferenced(mOIDField->get_ID())) {
                mOIDField->ReadRecord(inRecID);
            }
        }
        if (copy->condition) {
            copy->condition->Reset();
            if (copy->condition->GetLLong(0) == 0) {
                GiveBack(std::move(copy));
                return;
            }
        }
        copy->body->ExecuteSql(copy->environment, nullptr);
        // A RETURN ends no firing.
        TakeUnclaimedControlFlow(copy->environment);
    } catch (...) {
        GiveBack(std::move(copy));
        throw;
    }
    GiveBack(std::move(copy));
    mStatistics.Increment(Trigger_Statistics::kExecute);
}

void Trigger::AddReferencedField(std::int32_t inFieldID, ETriggerRecord inRecord) {
    std::vector<std::int32_t>* fields = inRecord == ETriggerRecord::kNew   ? &mNewFields
                                        : inRecord == ETriggerRecord::kOld ? &mOldFields
                                                                           : nullptr;
    if (fields && std::ranges::find(*fields, inFieldID) == fields->end()) {
        fields->push_back(inFieldID);
    }
}

bool Trigger::IsReferenced(std::int32_t inFieldID) const {
    return std::ranges::find(mNewFields, inFieldID) != mNewFields.end() ||
           std::ranges::find(mOldFields, inFieldID) != mOldFields.end();
}

std::span<const std::int32_t> Trigger::get_ReferencedFields(ETriggerRecord inRecord) const {
    switch (inRecord) {
        case ETriggerRecord::kNew: return mNewFields;
        case ETriggerRecord::kOld: return mOldFields;
    }
    return {};
}

}  // namespace ork::zsql
