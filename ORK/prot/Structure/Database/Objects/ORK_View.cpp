#include "ORK/prot/Structure/Database/Objects/ORK_View.h"

#include <algorithm>

#include "ORK/prot/Structure/Database/Objects/ORK_SqlTextScanner.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

String NormalizeViewText(const String& inText) {
    bool replaces = false;
    SqlTextScanner scanner(inText);
    while (const auto token = scanner.Next()) {
        if (token->IsKeyword(u"VIEW")) {
            return (replaces ? "CREATE OR REPLACE " : "CREATE ") +
                   String(inText.view().substr(token->mOffset));
        }
        replaces = replaces || (token->mOffset > 0 && token->IsKeyword(u"REPLACE"));
    }
    return inText;
}

View::View(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID, const String& inSqlText,
           bool inTemporary)
    : RefCounted(QueryAs<I_SchemaStorable>(&ioDatabase), ESchemaItem::kView),
      mDatabase(ioDatabase),
      mName(inName),
      mSqlText(NormalizeViewText(inSqlText)),
      mID(inID),
      mIsTemporary(inTemporary) {
    put_SkipSchema(inTemporary);
}

View::~View() {
    try {
        put_AttachedTable(nullptr);
    } catch (const xException& error) {
        LogWarning("Drop view", error.get_ErrorString());
    }
}

void View::put_Name(const String& inName) {
    const bool isStored = ChangeIsStored();
    if (StringCompare(inName, mName, mDatabase.get_IdentsCaseSensitive()) == 0) {
        return;
    }
    CheckViewNameIsUnique(mDatabase, inName);
    if (isStored) {
        get_Schema()->PutStringValue(*this, ESchemaItem::kViewName, inName);
    }
    mDatabase.OnViewRenamed(*this, inName);
    mName = inName;
    NotifyRename();
}

void View::put_SqlText(const String& inText) {
    const bool isStored = ChangeIsStored();
    mSqlText = NormalizeViewText(inText);
    mCachedTree = nullptr;
    mColumnNames.clear();
    put_AttachedTable(nullptr);
    if (isStored) {
        get_Schema()->PutStringValue(*this, ESchemaItem::kViewText, mSqlText);
    } else if (I_Schema* schema = get_Schema()) {
        // Statements that were prepared with the old query must notice.
        schema->IncrementChangesCounter();
    }
}

smart_ptr<I_Unknown> View::get_CachedTree() {
    mStatistics.Increment(View_Statistics::kExecute);
    return mCachedTree;
}

void View::put_CachedTree(smart_ptr<I_Unknown> inTree) {
    put_AttachedTable(nullptr);
    mCachedTree = std::move(inTree);
    if (!mCachedTree) {
        mQueryNode = nullptr;
        CheckConsumers({});
    }
}

void View::put_AttachedTable(smart_ptr<I_TableEx> inTable) {
    if (I_DatabaseEx* database = mAttachedTable ? mAttachedTable->get_DatabasePtr() : nullptr) {
        database->DropTable(mAttachedTable);
    }
    mAttachedTable = std::move(inTable);
}

std::uint32_t View::get_InsteadOfTriggerCount() const {
    return static_cast<std::uint32_t>(
        std::ranges::count_if(mTriggerSlots, [](const TriggerSlot& inSlot) { return inSlot.mTrigger; }));
}

I_Trigger* View::get_InsteadOfTrigger(TriggerEvents inEvent) const {
    const auto slot = std::ranges::find(mTriggerSlots, inEvent, &TriggerSlot::mEvent);
    return slot == mTriggerSlots.end() ? nullptr : slot->mTrigger;
}

void View::CheckInsteadOfTrigger(const I_Trigger& inTrigger) const {
    if (inTrigger.get_ActionTime() != ETriggerTime::kInsteadOf) {
        ThrowWrongTriggerTime(inTrigger);
    }
    for (const TriggerSlot& slot : mTriggerSlots) {
        if (slot.mTrigger && (inTrigger.get_Events() & slot.mEvent)) {
            throw xTriggerError(ERR_TRIGGER_EXISTS, inTrigger.get_Name(), slot.mLabel, mName);
        }
    }
    CheckTriggerEventOverlap(inTrigger.get_Events(), kAllTriggerEvents & ~kRecordEvents,
                             inTrigger.get_Name());
}

void View::AddInsteadOfTrigger(I_Trigger& ioTrigger) {
    FillTriggerSlots(ioTrigger.get_Events(), &ioTrigger);
    AddGoods(*QueryAs<I_Goods>(&ioTrigger));
}

void View::RemoveInsteadOfTrigger(I_Trigger& ioTrigger) {
    FillTriggerSlots(ioTrigger.get_Events(), nullptr);
    RemoveGoods(*QueryAs<I_Goods>(&ioTrigger));
}

void View::FillTriggerSlots(TriggerEvents inEvents, I_Trigger* inTrigger) {
    for (TriggerSlot& slot : mTriggerSlots) {
        if (inEvents & slot.mEvent) {
            slot.mTrigger = inTrigger;
        }
    }
}

void View::StoreOwnValues() {
    I_Schema& schema = *get_Schema();
    schema.PutIntValue(*this, ESchemaItem::kViewID, mID);
    schema.PutStringValue(*this, ESchemaItem::kViewName, mName);
    schema.PutStringValue(*this, ESchemaItem::kViewText, mSqlText);
}

void View::LoadOwnValues() {
    mID = get_Schema()->GetIntValue(*this, ESchemaItem::kViewID);
    mSqlText = get_Schema()->GetStringValue(*this, ESchemaItem::kViewText);
}

}  // namespace ork
