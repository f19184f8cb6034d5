#include "ORK/prot/Structure/Tables/ORK_Table.h"

#include <algorithm>

#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

std::uint16_t Table::get_LinkCount() const {
    return static_cast<std::uint16_t>(mLinks.size());
}

smart_ptr<I_Link> Table::get_Link(const String& inName) const {
    const auto found = std::ranges::find_if(
        mLinks, [&](const auto& inLink) { return inLink->get_Name().caseCompare(inName) == 0; });
    return found == mLinks.end() ? nullptr : *found;
}

smart_ptr<I_Link> Table::get_Link(std::uint16_t inPosition) const {
    return inPosition >= 1 && inPosition <= mLinks.size() ? mLinks[inPosition - 1] : nullptr;
}

void Table::AddLink(I_Link& inLink) {
    if (inLink.GetTable(1) != this && inLink.GetTable(2) != this) {
        throw xLinkError(ERR_LINK_WRONG_TABLE, get_Name(), inLink.get_Name());
    }
    if (std::find(mLinks.begin(), mLinks.end(), &inLink) == mLinks.end()) {
        mLinks.emplace_back(&inLink);
        TableShape::NoteChange();
    }
}

void Table::RemoveLink(I_Link& inLink) {
    const smart_ptr<I_Link> keepAlive(&inLink);
    const auto foreignKey = std::ranges::find(mConstraints, &inLink, &I_Constraint::get_Link);
    if (foreignKey != mConstraints.end()) {
        RemoveConstraint(**foreignKey);
    }
    std::erase(mLinks, &inLink);
    TableShape::NoteChange();
    // Their expressions may follow the link.
    for (std::uint32_t position = 1; position <= get_ConsumerCount(); ++position) {
        get_Consumer(position)->Invalidate();
    }
}

void Table::RemoveAllLinks() {
    const std::vector<smart_ptr<I_Link>> lastFirst(mLinks.rbegin(), mLinks.rend());
    for (const auto& link : lastFirst) {
        I_FldObjectPtr* pointer = QueryAs<I_FldObjectPtr>(link);
        if (pointer && pointer->get_Target() == this && link->GetTable(2) != this) {
            pointer->put_Target(nullptr);
        } else if (link->get_Kind() != ELinkKind::kOnPredicate) {
            mDatabase->DropLink(link);
        }
    }
}

void Table::CheckUpdateAllowedByLinks(RecID inRecID) {
    for (const auto& link : mLinks) {
        if (!link->IsUpdateAllowedFor(*this, inRecID)) {
            throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, link->get_Name());
        }
    }
}

void Table::UpdateLinkedRecordsOfLinks(RecID inRecID) {
    for (const auto& link : mLinks) {
        link->UpdateLinkedRecords(inRecID, *this);
    }
}

// Triggers

I_Trigger* Table::get_Trigger(TriggerEvents inEvent, ETriggerTime inTime, bool inForEachRow) const {
    return mTriggers.Find(inEvent, inTime, inForEachRow);
}

void Table::CheckTriggerCanBeAdded(const I_Trigger& inTrigger) const {
    mTriggers.CheckCanAdd(inTrigger, get_Name());
}

void Table::RegisterTrigger(I_Trigger& inTrigger) {
    mTriggers.Fill(inTrigger, &inTrigger);
    if (I_Goods* goods = QueryAs<I_Goods>(&inTrigger)) {
        AddGoods(*goods);
    }
}

void Table::UnregisterTrigger(I_Trigger& inTrigger) {
    mTriggers.Fill(inTrigger, nullptr);
    if (I_Goods* goods = QueryAs<I_Goods>(&inTrigger)) {
        RemoveGoods(*goods);
    }
}

}  // namespace ork
