/*
 * Keeps a table's list of links, applies their rules when a record is updated, and passes trigger
 * requests on to mTriggers. AddLink and OrderLinksByID keep stored links in the order of their
 * IDs, and a change to the list is announced through TableShape::NoteChange. An update first asks
 * CheckUpdateAllowedByLinks, which throws on a refusal, and only then lets
 * UpdateLinkedRecordsOfLinks change the linked records.
 */
#include "ORK/prot/Structure/Tables/ORK_Table.h"

#include <algorithm>
#include <iterator>

#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

namespace {

/// Stored links stand in a table's list by ID, which rises as links are made, so that a load, which knows no
/// other order, rebuilds the list that the table had. Temporary links do not outlive the session.
bool IsStored(const I_Link& inLink) {
    return inLink.get_ID() > 0;
}

}  // namespace

std::uint16_t Table::get_LinkCount() const {
    return static_cast<std::uint16_t>(mLinks.size());
}

smart_ptr<I_Link> Table::get_Link(const String& inName) const {
    // Names are compared without regard to case, and an unknown name gives null.
    const auto found = std::ranges::find_if(
        mLinks, [&](const auto& inLink) { return inLink->get_Name().caseCompare(inName) == 0; });
    return found == mLinks.end() ? nullptr : *found;
}

smart_ptr<I_Link> Table::get_Link(std::uint16_t inPosition) const {
    // Positions count from 1: with three links, 3 gives the last one, while 0 and 4 give null.
    return inPosition >= 1 && inPosition <= mLinks.size() ? mLinks[inPosition - 1] : nullptr;
}

void Table::AddLink(I_Link& inLink) {
    if (inLink.GetTable(1) != this && inLink.GetTable(2) != this) {
        throw xLinkError(ERR_LINK_WRONG_TABLE, get_Name(), inLink.get_Name());
    }
    if (std::find(mLinks.begin(), mLinks.end(), &inLink) == mLinks.end()) {
        // Only a pointer that gets its target after later links joined that table lands before the end.
        const auto madeLater = [&](const smart_ptr<I_Link>& inListed) {
            return IsStored(inLink) && IsStored(*inListed) && inListed->get_ID() > inLink.get_ID();
        };
        // With stored IDs 3 and 7 in the list, a link with ID 5 goes before 7. A temporary link,
        // or one with the highest ID, finds no such place and goes to the end.
        mLinks.emplace(std::ranges::find_if(mLinks, madeLater), &inLink);
        TableShape::NoteChange();
    }
}

// Sorts the stored links among the slots they already hold and leaves temporary links where they
// are: IDs 7, -1, 3 become 3, -1, 7.
void Table::OrderLinksByID() {
    std::vector<smart_ptr<I_Link>> stored;
    std::ranges::copy_if(mLinks, std::back_inserter(stored),
                         [](const auto& inLink) { return IsStored(*inLink); });
    std::ranges::stable_sort(stored, {}, &I_Link::get_ID);
    auto next = stored.begin();
    for (smart_ptr<I_Link>& link : mLinks) {
        if (IsStored(*link)) {
            link = *next++;
        }
    }
    TableShape::NoteChange();
}

void Table::RemoveLink(I_Link& inLink) {
    // The list may own the last reference, and the link is still needed for comparison after its
    // constraint is gone.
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
    // Works on a copy, because dropping a link or clearing a target can change mLinks during the
    // loop.
    const std::vector<smart_ptr<I_Link>> lastFirst(mLinks.rbegin(), mLinks.rend());
    for (const auto& link : lastFirst) {
        I_FldObjectPtr* pointer = QueryAs<I_FldObjectPtr>(link);
        // A pointer that targets this table only loses its target, unless this table is also the
        // second one of the link. Other links are dropped, except those on a predicate, which are
        // left alone.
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

// Fills the trigger's place in mTriggers. UnregisterTrigger empties the same place by filling it
// with null.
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
