#include "ORK/prot/Nodes/Predicates/ORK_Query.h"

#include "ORK/prot/Nodes/Predicates/Planner/ORK_Planer.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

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
