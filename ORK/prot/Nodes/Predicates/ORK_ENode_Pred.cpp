/*
 * Supplies the default batch filter, which asks Test record by record, and a wrapper that lets any
 * expression stand where a condition is needed.
 */
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred.h"

namespace ork {
namespace {

constexpr FunctionDescriptor kPredExpr{"Pred_Expr", EFuncCategory::kPredicates, 1, 1, "arg1"};

class ENode_Pred_Expr final : public Cloneable<ENode_Pred_Expr, ENode_Pred> {
public:
    explicit ENode_Pred_Expr(smart_ptr<ENode> inValue) : Cloneable(kPredExpr, {std::move(inValue)}) {}

    Truth Test(RecID inRecID) override { return TruthOf(Arg(0), inRecID); }
};

}  // namespace

void ENode_Pred::Filter(std::span<const RecID> inRecIDs, std::vector<RecID>& ioMatches) {
    for (const RecID recID : inRecIDs) {
        // An unknown Truth is empty and does not equal true, so such records are left out just as
        // false ones are.
        if (Test(recID) == true) {
            ioMatches.push_back(recID);
        }
    }
}

smart_ptr<ENode_Pred> CreatePredExpr(smart_ptr<ENode> inNode) {
    if (auto predicate = DynamicCast<ENode_Pred>(inNode)) {
        return predicate;
    }
    return MakeRef<ENode_Pred_Expr>(std::move(inNode));
}

smart_ptr<ENode> UnwrapPredExpr(smart_ptr<ENode> inNode) {
    return DynamicCast<ENode_Pred_Expr>(inNode) ? smart_ptr<ENode>(inNode->get_Args()[0]) : inNode;
}

}  // namespace ork
