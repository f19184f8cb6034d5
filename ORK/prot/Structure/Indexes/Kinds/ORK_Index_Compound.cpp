/*
 * Finds records by a compound key or just its leading parts. A search first counts the parts to
 * compare, then narrows the page's entries to a range by their stored keys, and last tests the
 * values themselves, with the caller's filter if there is one. The format and mKey hold the sought
 * key between these steps, so one search must finish before another writes its key.
 */
#include "ORK/prot/Structure/Indexes/Kinds/ORK_Index_Compound.h"

#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat_Compound.h"
#include "ORK/prot/Structure/Indexes/ORK_RecordCollector.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_NotUnique_Page.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Unique_Page.h"
#include "ORK/publ/Field/ORK_Predicate_Field.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork {
namespace {

/// The parts before the first NULL one; all of them when the very first is NULL.
std::uint32_t CountLeadingParts(const I_ValueCompound& inKey) {
    // Sub-values count from 1, hence the + 1. (5, NULL, 7) gives 1, so the 7 is not compared;
    // (NULL, 7) gives 2, so the NULL is compared as well.
    std::uint32_t count = 0;
    while (count < inKey.get_SubValueCount() && !inKey.get_SubValue(count + 1)->get_IsNull()) {
        ++count;
    }
    return count != 0 ? count : inKey.get_SubValueCount();
}

bool BeginsWith(const I_ValueCompound& inValue, const I_ValueCompound& inKey, std::uint32_t inPartCount) {
    for (std::uint32_t position = 1; position <= inPartCount; ++position) {
        const I_Value* part = inValue.get_SubValue(position);
        if (!part || part->Compare(*inKey.get_SubValue(position)) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

Index_Compound::Index_Compound(const IndexDefinition& inDefinition)
    : Index_Imp(inDefinition, std::make_unique<KeyFormat_Compound>(inDefinition.value)) {
    if (mFormat->get_MaxSize() > KeyFormat::kMaxKeySize) {
        Fail(ERR_INDEX_ERROR);
    }
    // A unique index whose keys this page cannot hold falls to the list page below, as one that is
    // not unique does.
    if (inDefinition.isUnique && Index_Unique_Page::CanHold(*mFormat)) {
        mPage = std::make_unique<Index_Unique_Page>(*this, *mFormat);
    } else {
        mPage = std::make_unique<Index_NotUnique_Page>(*this, *mFormat, EListOrder::kAscending);
    }
}

EntryRange Index_Compound::LocatePrefix(const I_Value& inKey, std::uint32_t inPartCount) {
    Index_Page_imp& page = get_Page();
    auto& format = static_cast<KeyFormat_Compound&>(*mFormat);
    // Must come before the comparison is used: ComparePrefix is given only the stored key and
    // takes the sought one from the format.
    if (format.Write(inKey, mKey) == EKeyFit::kNone) {
        return {};
    }
    const KeySearch::Comparison comparison = [&](const std::byte* inStored) {
        return format.ComparePrefix(inStored, inPartCount);
    };
    // The search borrows the comparison, which must outlive both FindBound calls.
    const KeySearch search(format, &comparison);
    return {page.FindBound(search, EBound::kLower), page.FindBound(search, EBound::kUpper)};
}

smart_ptr<ArraySet> Index_Compound::FindRecords(const I_Value& inKey, Predicate_Field* inFilter,
                                                std::vector<smart_ptr<I_Value>>* outKeys) {
    const auto* key = dynamic_cast<const I_ValueCompound*>(&inKey);
    if (!key) {
        return nullptr;
    }
    const std::uint32_t partCount = CountLeadingParts(*key);
    std::vector<RecID> records;
    RecordCollector collector(records);
    std::vector<smart_ptr<I_Value>> keys;
    // The records that were collected since a value last passed are that value's.
    smart_ptr<I_Value> lastPassed;
    const auto passes = [&](const I_Value& inValue) {
        if (!BeginsWith(static_cast<const I_ValueCompound&>(inValue), *key, partCount) ||
            (inFilter && !inFilter->TestValue(inValue))) {
            return false;
        }
        if (outKeys) {
            // Pads for the value before this one. If A collected 2 records, B's arrival makes keys
            // {A, A}; for the first value nothing is collected yet and nothing is added.
            keys.resize(records.size(), std::exchange(lastPassed, inValue.Clone()));
        }
        return true;
    };
    CollectMatching(LocatePrefix(inKey, partCount), passes, collector);
    if (outKeys) {
        // No later value comes to pad for the last one, so it is done here; keys then match the
        // records one to one.
        keys.resize(records.size(), lastPassed);
        outKeys->insert(outKeys->end(), keys.begin(), keys.end());
    }
    return records.empty() ? nullptr : MakeRef<ArraySet>(std::move(records));
}

}  // namespace ork
