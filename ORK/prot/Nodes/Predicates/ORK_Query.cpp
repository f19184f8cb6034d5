#include "ORK/prot/Nodes/Predicates/ORK_Query.h"

#include "ORK/prot/Nodes/Predicates/Planner/ORK_Planer.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {
namespace {

/// FindsAny first searches this many RecIDs, and then each time this many times those that it has been
/// through.
constexpr std::uint64_t kFirstStretch = 16;
constexpr std::uint64_t kStretchGrowth = 8;

/// A whole column is searched this many times faster, record for record, than a part of it.
constexpr std::uint32_t kWholeColumnGain = 64;

bool IsSearchedByIndex(const I_FieldEx* inField) {
    return inField->get_Indexed() || inField->get_Type() == EValueType::kRecID;
}

}  // namespace

smart_ptr<I_RowSet> Query::Resolve(Node_Explain* ioExplain) {
    StExplainItem item(ioExplain, u"Table", mTable.get_Name(), u"resolve WHERE statement");
    auto records = Planer(mTable, ioExplain != nullptr).MakeNode(mPredicate)->Execute(nullptr, item.get());
    item.put_Rows(CountOf(records));
    if (CountOf(records) == 0) {
        return nullptr;
    }
    if (!mTable.get_IsIndirect()) {
        records->Sort();
    }
    return records;
}

bool Query::FindsAny() {
    std::vector<I_FieldEx*> fields;
    mPredicate.CollectFields(fields);
    const PNodePtr plan = Planer(mTable, false).MakeNode(mPredicate);
    const bool goesInStretches = !mTable.get_IsIndirect() && std::ranges::none_of(fields, IsSearchedByIndex);
    const std::uint32_t lastOfStretches =
        goesInStretches ? mTable.get_PhysicalRecordCount() / kWholeColumnGain : 0;

    RecID next = 1;
    for (std::uint64_t last = kFirstStretch; last <= lastOfStretches; last *= kStretchGrowth) {
        const auto stretch = MakeRef<ArraySet>();
        for (; next <= last; ++next) {
            if (mTable.get_RecordExists(next)) {
                stretch->Append(next);
            }
        }
        if (!stretch->get_IsEmpty() && CountOf(plan->Execute(stretch.get(), nullptr)) != 0) {
            return true;
        }
    }
    return CountOf(plan->Execute(nullptr, nullptr)) != 0;
}

smart_ptr<I_RowSet> ScanRecords(ENode_Pred& ioPredicate, const I_RowSet& inRecords) {
    std::vector<RecID> matches;
    if (!inRecords.AsBitSet()) {
        ForEachBatch(inRecords, [&](auto inBatch) { ioPredicate.Filter(inBatch, matches); });
        return MakeRef<ArraySet>(std::move(matches));
    }
    auto result = inRecords.Clone(false);
    ForEachBatch(inRecords, [&](auto inBatch) {
        matches.clear();
        ioPredicate.Filter(inBatch, matches);
        result->AppendItems(matches);
    });
    return result;
}

}  // namespace ork
