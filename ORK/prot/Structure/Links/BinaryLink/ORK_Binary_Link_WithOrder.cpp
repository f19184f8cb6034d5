/*
 * Replaces the whole partner list of one record, in the order given, for a link whose ordered side
 * is an index. SetLinkedRecords makes its checks before the first change, so a call they refuse
 * leaves the pairs as they were. It then removes unwanted pairs, writes the ordered list and
 * completes the opposite store, which must mirror it.
 */
#include "ORK/prot/Structure/Links/BinaryLink/ORK_Binary_Link_WithOrder.h"

#include <algorithm>
#include <ranges>

#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

Binary_Link_WithOrder::Binary_Link_WithOrder(const LinkIdentity& inIdentity,
                                             const BinaryLinkDefinition& inDefinition)
    : RefCounted(inIdentity, inDefinition) {
    if (HasColumn(get_OrderedSide())) {
        throw xLinkError(ERR_LINK_WITH_ORDER_CANNOT_BE_11, get_Name());
    }
}

EIndexKind Binary_Link_WithOrder::GetIndexKind(ELinkSide inSide) const {
    return inSide == get_OrderedSide() ? EIndexKind::kNotUniqueWithOrder : EIndexKind::kNotUnique;
}

void Binary_Link_WithOrder::SetLinkedRecords(RecID inRecID, std::span<const RecID> inLinked) {
    CheckDatabaseIsWritable();
    const ELinkSide side = get_OrderedSide();
    TableOf(side)->CheckRecordExists(inRecID);
    PartnerStore& opposite = StoreOf(Opposite(side));
    for (const RecID partner : inLinked) {
        TableOf(Opposite(side))->CheckRecordExists(partner);
        // A partner that the record already has may stay, though it can take no other.
        if (!opposite.Holds(partner, inRecID)) {
            CheckCanTakePartner(Opposite(side), partner);
        }
    }
    // The sorted copy serves the searches and brings repeats together: 9, 4, 9 becomes 4, 9, 9.
    // The caller's order stays in inLinked.
    std::vector<RecID> wanted(inLinked.begin(), inLinked.end());
    std::ranges::sort(wanted);
    if (const auto repeated = std::ranges::adjacent_find(wanted); repeated != wanted.end()) {
        ThrowAboutPair(ERR_LINKED_RECORDS_ALREADY_LINKED, MakePair(side, inRecID, *repeated));
    }

    const std::vector<RecID> former = ListPartners(side, inRecID);
    for (const RecID partner : former | std::views::reverse) {
        if (!std::ranges::binary_search(wanted, partner)) {
            RemovePair(MakePair(side, inRecID, partner));
        }
    }
    // With former partners 4, 6 and new ones 9, 4, the loop above removed 6, this writes 9, 4, and
    // the loop below adds only 9's mirrored pair.
    static_cast<PartnerIndex&>(StoreOf(side)).PutPartners(inRecID, inLinked);
    for (const RecID partner : wanted) {
        if (!opposite.Holds(partner, inRecID)) {
            opposite.Add(partner, inRecID);
        }
    }
}

}  // namespace ork
