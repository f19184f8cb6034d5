#include "ORK/prot/Nodes/Predicates/ORK_Query.h"

#include "ORK/prot/Nodes/Predicates/Planner/ORK_PNode.h"
#include "ORK/prot/Nodes/Predicates/Planner/ORK_Planer.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {
namespace {

/// FindsAny tests this many RecIDs first, and then goes on to a multiple of those that it has been through.
constexpr std::uint32_t kFirstStretch = 16;
constexpr std::uint32_t kStretchGrowth = 8;

/// A whole column is searched about this many times faster, record for record, than records are tested.
constexpr std::uint32_t kWholeColumnGain = 64;

/// Up to which RecID testing for an early match is worth it, before all matches are searched for.
RecID LastWorthTesting(const I_TableEx& inTable, const ENode_Pred& inPredicate) {
    std::vector<I_FieldEx*> fields;
    inPredicate.CollectFields(fields);
    const auto searchesWords = [](const I_FieldEx* inField) { return inField->HasFlags(kFieldIndexByWords); };
    if (inTable.get_IsIndirect() || std::ranges::any_of(fields, searchesWords)) {
        return 0;
    }
    const RecID last = inTable.get_PhysicalRecordCount() / kWholeColumnGain;
    const auto isSearchedQuickly = [](const I_FieldEx* inField) {
        return inField->get_Indexed() || inField->get_Type() == EValueType::kRecID;
    };
    if (std::ranges::none_of(fields, isSearchedQuickly)) {
        return last;
    }
    return inPredicate.get_PredKind() == EPredKind::kEqual ? 0 : std::min(last, kFirstStretch);
}

}  // namespace

KeptPlan::KeptPlan() = default;

KeptPlan::KeptPlan(const KeptPlan&) {}

KeptPlan::~KeptPlan() = default;

void KeptPlan::Drop() {
    mRoot.reset();
    mTable = nullptr;
}

smart_ptr<I_RowSet> Query::Resolve(Node_Explain* ioExplain) {
    StExplainItem item(ioExplain, u"Table", mTable.get_Name(), u"resolve WHERE statement");
    PNodePtr plan = TakeKeptPlan(ioExplain);
    if (!plan) {
        plan = Planer(mTable, ioExplain != nullptr).MakeNode(mPredicate);
    }
    auto records = plan->Execute(nullptr, item.get());
    if (mKept && !ioExplain && plan->get_IsRenewable()) {
        mKept->mTable = &mTable;
        mKept->mRoot = std::move(plan);
    }
    item.put_Rows(CountOf(records));
    if (CountOf(records) == 0) {
        return nullptr;
    }
    if (!mTable.get_IsIndirect()) {
        records->Sort();
    }
    return records;
}

PNodePtr Query::TakeKeptPlan(const Node_Explain* inExplain) {
    if (!mKept) {
        return nullptr;
    }
    PNodePtr plan = std::move(mKept->mRoot);
    // A report shows how the plan is made; and a plan that fails to renew may be half renewed.
    const bool fits = plan && !inExplain && mKept->mTable == &mTable && plan->Renew();
    return fits ? std::move(plan) : nullptr;
}

bool Query::FindsAny() {
    const RecID lastToTest = LastWorthTesting(mTable, mPredicate);
    RecID next = 1;
    for (RecID last = kFirstStretch; last <= lastToTest; last *= kStretchGrowth) {
        ArraySet stretch;
        for (; next <= last; ++next) {
            if (mTable.get_RecordExists(next)) {
                stretch.Append(next);
            }
        }
        if (!ScanRecords(mPredicate, stretch)->get_IsEmpty()) {
            return true;
        }
    }
    return Resolve() != nullptr;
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

smart_ptr<I_RowSet> ScanJoinRows(ENode_Pred& ioPredicate, I_TableEx& inJoinResult, Node_Explain* ioExplain) {
    return PNode_Scan(inJoinResult, &ioPredicate, PNode_Scan::EScanned::kJoinRows)
        .Execute(nullptr, ioExplain);
}

}  // namespace ork
