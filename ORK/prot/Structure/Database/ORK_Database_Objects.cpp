/*
 * Creates and drops the index styles, types, sequences, views, stored procedures and triggers of a
 * database. A create makes its checks, builds the object with an ID from the counter of its kind,
 * then lists and stores it. A drop makes its checks before it changes anything, then cuts the
 * object's ties, deletes its schema item and takes it off its list. The drops hold their argument
 * by value, so the object outlives its removal from the list and can still give its name to the
 * notification.
 */
#include "ORK/prot/Structure/Database/ORK_Database_imp.h"

#include "ORK/prot/Structure/Database/Objects/ORK_Sequence.h"
#include "ORK/prot/Structure/Database/Objects/ORK_StoredProcedure.h"
#include "ORK/prot/Structure/Database/Objects/ORK_View.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Type/ORK_TypeRules.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

// The caller picks the exception type, so that each kind of object reports a bad name as an error
// of its own kind.
template <class Error>
void CheckName(const String& inName, ErrorCode inBadName) {
    if (!IsIdentifierName(inName)) {
        throw Error(inBadName, inName);
    }
}

// Guards both CreateType and DropType: a type of an internal category can neither be made nor
// removed through them.
void CheckIsUserCategory(ETypeCategory inCategory, const String& inTypeName) {
    if (IsInternalTypeCategory(inCategory)) {
        throw xTypeError(ERR_TYPE_HAS_INTERNAL_CATEGORY, inTypeName);
    }
}

/// A dropped object may live on in a host's hands, but must no longer keep its goods from being dropped.
void LeaveGoods(I_Unknown& ioObject) {
    // An object that is no consumer has no goods to leave, and is passed over.
    if (auto* consumer = QueryAs<I_Consumer>(&ioObject)) {
        consumer->RemoveFromAllGoods();
    }
}

}  // namespace

/// Lists and stores a new object. A closed database does neither.
template <class T>
void Database_imp::Enlist(ObjectRegistry<T>& ioRegistry, const std::type_identity_t<smart_ptr<T>>& inObject) {
    // The caller gets its object back in either case. On a closed database the registry holds no
    // reference to it, so it lives only as long as someone else holds one.
    if (get_IsOpen()) {
        ioRegistry.Add(inObject);
        StoreObject(*inObject);
    }
}

// Index styles

smart_ptr<I_IndexStyle> Database_imp::CreateIndexStyle(const String& inName, bool inTemporary) {
    // A temporary style is not kept in the schema, so it may be made while the database is
    // read-only.
    if (!inTemporary) {
        CheckWritable();
    }
    if (I_IndexStyle* existing = FindIndexStyle(inName)) {
        // During a schema update, asking for a name that is taken is no error: the listed style is
        // returned as it stands. At other times the duplicate is refused.
        if (get_InSchemaUpdate()) {
            return existing;
        }
        throw xIndexStyleError(ERR_INDEXPREFS_NAME_NOT_UNIQUE, inName);
    }
    // A temporary style gets the ID 0, draws nothing from the counter and is not listed. Only the
    // change counter of the schema moves.
    if (inTemporary) {
        get_Schema()->IncrementChangesCounter();
        return MakeIndexStyle(*this, inName, inTemporary, 0);
    }
    const smart_ptr<I_IndexStyle> style =
        MakeIndexStyle(*this, inName, inTemporary, mIDs.mIndexStyles.Next());
    // Added directly and not through Enlist, so a style that is defined on a closed database is
    // listed too. StoreChildren goes through this list to store such styles.
    mIndexStyles.Add(style);
    StoreObject(*style);
    mStatistics.Increment(Db_Statistics::kCreateIndexStyle);
    return style;
}

void Database_imp::DropIndexStyle(smart_ptr<I_IndexStyle> inStyle) {
    if (!inStyle) {
        return;
    }
    if (!inStyle->get_IsTemporary()) {
        CheckWritable();
    }
    // An index style in use is not refused but taken from its users: each field that refers to it
    // is set back to none before the style leaves the list.
    for (const smart_ptr<I_TableEx>& table : mTables) {
        for (const smart_ptr<I_FieldEx>& field : table->get_Fields()) {
            if (field->get_IndexStyle() == inStyle) {
                field->put_IndexStyle(nullptr);
            }
        }
    }
    mIndexStyles.Remove(*inStyle);
    UnstoreObject(*inStyle);
    mStatistics.Increment(Db_Statistics::kDropIndexStyle);
}

// Types

smart_ptr<I_Type> Database_imp::CreateType(const String& inName, ETypeCategory inCategory) {
    // The checks come before the ID is drawn, so a refused type uses up no ID.
    CheckIsUserCategory(inCategory, inName);
    CheckName<xTypeError>(inName, ERR_TYPE_BAD_NAME);
    CheckWritable();
    CheckTypeNameIsUnique(*this, inName);

    const smart_ptr<I_Type> type = CreateTypeOfKind(mIDs.mTypes.Next(), *this, inCategory);
    type->put_Name(inName);
    Enlist(mTypes, type);
    mStatistics.Increment(Db_Statistics::kCreateType);
    return type;
}

void Database_imp::DropType(smart_ptr<I_Type> inType) {
    if (!inType) {
        return;
    }
    CheckIsUserCategory(inType->get_Category(), inType->get_Name());
    CheckWritable();
    // A base type cannot go before the types derived from it, which would be left pointing at a
    // type that is no longer listed.
    if (inType->get_DerivedTypeCount() > 0) {
        throw xTypeError(ERR_TYPE_HAS_DESCENDANTS, inType->get_Name());
    }
    CheckTypeIsNotUsed(*inType);

    // The base has to let go of the type as well. If it still counted this one, the descendants
    // check above would refuse a later drop of the base.
    if (const smart_ptr<I_Type> base = inType->get_BaseType()) {
        base->RemoveDerivedType(*inType);
    }
    mTypes.Remove(*inType);
    UnstoreObject(*inType);
    mStatistics.Increment(Db_Statistics::kDropType);
}

// Sequences

smart_ptr<I_Sequence> Database_imp::CreateSequence(const String& inName, const SequenceOptions& inOptions) {
    if (!inOptions.mIsTemporary) {
        CheckWritable();
    }
    // The ID is drawn before the name is checked, because an unnamed sequence gets its name from
    // it. A create that is refused further down has therefore already taken its ID.
    const std::int32_t id = mIDs.mSequences.Next(inOptions.mIsTemporary);
    const String name = inName.isEmpty() ? MakeUniqueSequenceName(*this, id) : inName;
    // A made name passes through the same checks as a given one.
    CheckName<xSequenceError>(name, ERR_SEQUENCE_BAD_NAME);
    CheckSequenceNameIsUnique(*this, name);
    CheckSequenceBounds(name, inOptions.mBounds);

    const auto sequence = MakeRef<Sequence>(*this, name, id, inOptions);
    Enlist(mSequences, sequence);
    return sequence;
}

void Database_imp::DropSequence(smart_ptr<I_Sequence> inSequence) {
    if (!inSequence) {
        return;
    }
    if (!inSequence->get_IsTemporary()) {
        CheckWritable();
    }
    // Throws while the sequence is still stored and listed, so a refused drop leaves it whole.
    QueryAs<I_Goods>(inSequence)->CheckConsumers({});
    UnstoreObject(*inSequence);
    mSequences.Remove(*inSequence);
}

// Views

smart_ptr<I_View> Database_imp::CreateView(const String& inName, const String& inSqlText,
                                           std::vector<String> inColumnNames, smart_ptr<I_Unknown> inTree,
                                           bool inTemporary) {
    CheckName<xViewError>(inName, ERR_VIEW_BAD_NAME);
    if (!inTemporary) {
        CheckWritable();
    }
    // Temporary views are checked too: they share one set of names with the stored ones.
    CheckViewNameIsUnique(*this, inName);

    const auto view = MakeRef<View>(*this, inName, mIDs.mViews.Next(), inSqlText, inTemporary);
    // The column names and the tree are set before Enlist, because Enlist stores the view at once.
    view->put_ColumnNames(std::move(inColumnNames));
    view->put_CachedTree(std::move(inTree));
    Enlist(mViews, view);
    mStatistics.Increment(Db_Statistics::kCreateView);
    NotifySchemaChange(EActionType::kCreate, EObjectType::kView, inName);
    return view;
}

void Database_imp::DropView(smart_ptr<I_View> inView) {
    if (!inView) {
        return;
    }
    if (!inView->get_IsTemporary()) {
        CheckWritable();
    }
    // Comes before the triggers are dropped. The other way round, a drop refused for a remaining
    // consumer would already have cost the view its triggers.
    QueryAs<I_Goods>(inView)->CheckConsumers("Drop view " + inView->get_Name());
    DropTriggersOf(*inView);
    LeaveGoods(*inView);
    UnstoreObject(*inView);
    mViews.Remove(*inView);
    mStatistics.Increment(Db_Statistics::kDropView);
    NotifySchemaChange(EActionType::kDrop, EObjectType::kView, inView->get_Name());
}

// Stored procedures

smart_ptr<I_StoredProcedure> Database_imp::CreateStoredProcedure(const String& inName,
                                                                 const String& inSqlText,
                                                                 smart_ptr<I_Unknown> inTree) {
    CheckName<xStoredProcedureError>(inName, ERR_SP_BAD_NAME);
    // Has no temporary form, unlike views and sequences, so a read-only database refuses every new
    // procedure.
    CheckWritable();
    CheckProcedureNameIsUnique(*this, inName);

    const auto procedure = MakeRef<StoredProcedure>(*this, inName, mIDs.mProcedures.Next(), inSqlText);
    procedure->put_CachedTree(std::move(inTree));
    Enlist(mProcedures, procedure);
    mStatistics.Increment(Db_Statistics::kCreateStoredProcedure);
    NotifySchemaChange(EActionType::kCreate, EObjectType::kStoredProcedure, inName);
    return procedure;
}

void Database_imp::DropStoredProcedure(smart_ptr<I_StoredProcedure> inProcedure) {
    if (!inProcedure) {
        return;
    }
    CheckWritable();
    QueryAs<I_Goods>(inProcedure)->CheckConsumers({});
    // Without this, the tables and other goods that the procedure uses would go on counting it as
    // a consumer for as long as a host holds it.
    LeaveGoods(*inProcedure);
    UnstoreObject(*inProcedure);
    mProcedures.Remove(*inProcedure);
    mStatistics.Increment(Db_Statistics::kDropStoredProcedure);
    NotifySchemaChange(EActionType::kDrop, EObjectType::kStoredProcedure, inProcedure->get_Name());
}

// Triggers

smart_ptr<I_Trigger> Database_imp::CreateTrigger(const TriggerDefinition& inDefinition) {
    const String& name = inDefinition.mName;
    CheckName<xTriggerError>(name, ERR_TRIGGER_BAD_NAME);
    CheckWritable();
    CheckTriggerNameIsUnique(*this, name);
    // A closed database would not keep the trigger alive for the object that points at it.
    if (!pCreateTriggerFactory || !get_IsOpen()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Trigger without an open SQL database");
    }

    // The ID is drawn only after the test for a factory and an open database has passed.
    const smart_ptr<I_Trigger> trigger = pCreateTriggerFactory(*this, mIDs.mTriggers.Next(), name);
    trigger->put_ForEachRow(inDefinition.mForEachRow);
    trigger->put_SqlText(inDefinition.mSqlText);
    trigger->put_IsEnabled(inDefinition.mIsEnabled);
    trigger->put_ActionTime(inDefinition.mTime);
    trigger->put_Events(inDefinition.mEvents);

    bool isTemporary = false;
    // The table wins if the definition names both a table and a view. If it names neither, the
    // trigger belongs to the database itself.
    if (inDefinition.mTable) {
        trigger->put_Table(inDefinition.mTable);
        isTemporary = inDefinition.mTable->get_IsTemporary();
    } else if (inDefinition.mView) {
        trigger->put_View(inDefinition.mView);
        isTemporary = inDefinition.mView->get_IsTemporary();
    } else {
        trigger->put_Database(this);
    }
    // Must precede Enlist: StoreObject reads this flag to decide whether the trigger gets a schema
    // item. A trigger on a temporary table or view is as passing as its owner and gets none.
    QueryAs<I_SchemaStorable>(trigger)->put_SkipSchema(isTemporary);
    Enlist(mTriggers, trigger);
    mStatistics.Increment(Db_Statistics::kCreateTrigger);
    NotifySchemaChange(EActionType::kCreate, EObjectType::kTrigger, name);
    return trigger;
}

void Database_imp::DropTrigger(smart_ptr<I_Trigger> inTrigger) {
    if (!inTrigger) {
        return;
    }
    CheckWritable();
    UnstoreObject(*inTrigger);
    // From here on, a trigger that a host still holds no longer points at its table, view or
    // database.
    UnbindTrigger(*inTrigger);
    LeaveGoods(*inTrigger);
    mTriggers.Remove(*inTrigger);
    mStatistics.Increment(Db_Statistics::kDropTrigger);
    NotifySchemaChange(EActionType::kDrop, EObjectType::kTrigger, inTrigger->get_Name());
}

// Clears the one owner that CreateTrigger set, chosen by the object type of the trigger.
void Database_imp::UnbindTrigger(I_Trigger& ioTrigger) {
    switch (ioTrigger.get_ObjectType()) {
        case ETriggerObject::kTable: ioTrigger.put_Table(nullptr); break;
        case ETriggerObject::kView: ioTrigger.put_View(nullptr); break;
        case ETriggerObject::kDatabase: ioTrigger.put_Database(nullptr); break;
    }
}

void Database_imp::DropTriggersOf(I_Unknown& ioTableOrView) {
    const auto* consumer = QueryAs<I_Consumer>(&ioTableOrView);
    // Goes from the last position to the first, so that a trigger leaving the list does not shift
    // the positions still to come. With three goods the order is 3, 2, 1. Goods that are no
    // triggers turn into null, which DropTrigger ignores.
    for (std::uint32_t position = consumer ? consumer->get_GoodsCount() : 0; position > 0; --position) {
        DropTrigger(QueryAs<I_Trigger>(consumer->get_Goods(position)));
    }
}

void Database_imp::put_TriggersEnabled(bool inEnabled) {
    for (const smart_ptr<I_Trigger>& trigger : mTriggers) {
        // Switches a separate flag and leaves IsEnabled, which comes from the trigger's
        // definition, as it was. Triggers that are created later are not reached by this call.
        trigger->put_IsActive(inEnabled);
    }
}

void Database_imp::CheckDatabaseTrigger(const I_Trigger& inTrigger) const {
    mEventTriggers.Check(inTrigger, get_Name());
}

}  // namespace ork
