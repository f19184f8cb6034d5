/*
 * Maps an operator code to the function node that computes it and gives that node its operands.
 * CreateOperatorNode gets a bare node from CreateBare, then moves the operands into it in the
 * order received. Arithmetic, shifts and the octet and bit lengths make their nodes directly; the
 * other text operators are looked up by name in gFunctionMap, so those names must be registered
 * before such an operator is built.
 */
#include "ORK/prot/Nodes/Functions/Operators/ORK_OperatorFactory.h"

#include "ORK/prot/Nodes/Functions/Measures/ORK_ENode_Func_ValueMeasure.h"
#include "ORK/prot/Nodes/Functions/Numeric/ORK_ENode_Func_Bitwise.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/prot/Nodes/Functions/Operators/ORK_ENode_Func_Oper.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

/// A registered function, under its own display name.
smart_ptr<ENode_Func> CreateRegistered(std::string_view inName) {
    auto node = gFunctionMap.CreateFunctionByName(inName);
    if (!node) {
        // A name absent from the map is reported as an unsupported feature, so the caller never
        // gets a null node.
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, inName);
    }
    node->put_Name(node->get_Descriptor().name);
    return node;
}

smart_ptr<ENode_Func> CreateBare(EExprOperator inOperator) {
    switch (inOperator) {
        case EExprOperator::kShiftLeft: return CreateShiftLeftNode();
        case EExprOperator::kShiftRight: return CreateShiftRightNode();
        case EExprOperator::kPlus: return MakeRef<ENode_Func_Plus>();
        case EExprOperator::kMinus: return MakeRef<ENode_Func_Minus>();
        case EExprOperator::kMult: return MakeRef<ENode_Func_Mult>();
        case EExprOperator::kDiv: return MakeRef<ENode_Func_Div>();
        case EExprOperator::kMod: return MakeRef<ENode_Func_Mod>();
        case EExprOperator::kNeg: return MakeRef<ENode_Func_Neg>();
        case EExprOperator::kConcat: return CreateRegistered("concat");
        case EExprOperator::kLocate: return CreateRegistered("locate");
        case EExprOperator::kLength: return CreateRegistered("length");
        case EExprOperator::kOctetLength: return CreateOctetLengthNode();
        case EExprOperator::kBitLength: return CreateBitLengthNode();
        case EExprOperator::kSubStr: return CreateRegistered("substr");
        case EExprOperator::kUpper: return CreateRegistered("upper");
        case EExprOperator::kLower: return CreateRegistered("lower");
        case EExprOperator::kTrim: return CreateRegistered("btrim");
        case EExprOperator::kLTrim: return CreateRegistered("ltrim");
        case EExprOperator::kRTrim: return CreateRegistered("rtrim");
        // Every enumerator has a case above, so only a number cast to the enum that matches none,
        // such as 0 or 20, ends here.
        default: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "operator");
    }
}

}  // namespace

smart_ptr<ENode_Func> CreateOperatorNode(EExprOperator inOperator, Children<ENode> inOperands) {
    auto node = CreateBare(inOperator);
    node->put_Args(std::move(inOperands));
    return node;
}

void RegisterOperators(FunctionMap& ioMap) {
    // The same class that kMod creates, so mod(a, b) and the operator compute alike.
    ioMap.Register<ENode_Func_Mod>({"mod"});
}

}  // namespace ork
