// Value expressions: operators, calls, conditional forms, arrays and column references.

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field_Desc.h"
#include "ORK/prot/Nodes/Expressions/ORK_ENode_Array.h"
#include "ORK/prot/Nodes/Functions/Arrays/ORK_ENode_Array_Element.h"
#include "ORK/prot/Nodes/Functions/Conditional/ORK_ENode_Func_Choice.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/prot/Nodes/Functions/Operators/ORK_ENode_Func_Cast.h"
#include "ORK/prot/Nodes/Functions/Operators/ORK_OperatorFactory.h"

valueExpression returns [smart_ptr<ENode> node]
    :   #(EXPR node=arithmeticExpression { RequireEnd(_t); })
    ;

expressionOrNull returns [smart_ptr<ENode> node]
    :   node=valueExpression
    |   node=nullLiteral
    ;

// All the siblings that are left.
argumentList returns [Children<ENode> arguments] { smart_ptr<ENode> argument; }
    :   (options { greedy = true; } : argument=expressionOrNull { arguments.emplace_back(std::move(argument)); })*
        { RequireEnd(_t); }
    ;

arithmeticExpression returns [smart_ptr<ENode> node]
    :   #(PLUS        node=operands[EExprOperator::kPlus])
    |   #(MINUS       node=operands[EExprOperator::kMinus])
    |   #(STAR        node=operands[EExprOperator::kMult])
    |   #(SLASH       node=operands[EExprOperator::kDiv])
    |   #(PERCENT     node=operands[EExprOperator::kMod])
    |   #(CONCAT      node=operands[EExprOperator::kConcat])
    |   #(SHIFT_LEFT  node=operands[EExprOperator::kShiftLeft])
    |   #(SHIFT_RIGHT node=operands[EExprOperator::kShiftRight])
    |   #(UNARY_MINUS node=operands[EExprOperator::kNeg])
    |   node=primaryWithCast
    ;

operands[EExprOperator kind] returns [smart_ptr<ENode> node] { Children<ENode> list; }
    :   (node=arithmeticExpression { list.emplace_back(std::move(node)); })+
        { RequireEnd(_t); node = CreateOperatorNode(kind, std::move(list)); }
    ;

primaryWithCast returns [smart_ptr<ENode> node] { smart_ptr<ENode_TypeDef> type; }
    :   node=primary
        (#(PG_CAST type=dataType { RequireEnd(_t); }) { node = MakeRef<ENode_Func_Cast>(node, type); })?
    ;

primary returns [smart_ptr<ENode> node]
    :   node=valuePrimary
        (   #(ARRAY_BOUNDS node=arrayIndex[node])
        |   field:FIELD_REFERENCE { ThrowNotSupported(field); }
        )?
    ;

valuePrimary returns [smart_ptr<ENode> node]
    :   node=columnReference
    |   node=unsignedNumericLiteral
    |   node=generalLiteral
    |   node=truthLiteral
    |   node=userKeyword
    |   "value" { node = MakeRef<ENode_Marker>(ENode_Marker::EWord::kValue); }
    |   #("current_timestamp" (UINT)?) { node = MakeRef<ENode_Current_TimeStamp>(); }
    |   node=bindParameter
    |   node=valueExpression
    |   node=functionInvocation
    |   node=builtInFunction
    |   node=conditionalExpression
    |   node=castSpecification
    |   node=arrayValueConstructor
    |   node=subqueryValue
    |   node=aggregateFunction
    |   node=windowFunction
    |   node=xmlValueFunction
    |   grouping:"grouping" { ThrowNotSupported(grouping); }
    ;

functionInvocation returns [smart_ptr<ENode> node] { Children<ENode> arguments; }
    :   #(FUNC name:IDENT arguments=argumentList)
        { node = CallFunction(name->getText(), std::move(arguments)); }
    ;

builtInFunction returns [smart_ptr<ENode> node] { EExprOperator side = EExprOperator::kTrim; }
    :   #("position"         node=argumentsOf[EExprOperator::kLocate])
    |   #("char_length"      node=argumentsOf[EExprOperator::kLength])
    |   #("character_length" node=argumentsOf[EExprOperator::kLength])
    |   #("octet_length"     node=argumentsOf[EExprOperator::kOctetLength])
    |   #("bit_length"       node=argumentsOf[EExprOperator::kBitLength])
    |   #("substring"        node=argumentsOf[EExprOperator::kSubStr])
    |   #("upper"            node=argumentsOf[EExprOperator::kUpper])
    |   #("lower"            node=argumentsOf[EExprOperator::kLower])
    |   #("bit_and"          node=callOf["bit_and"])
    |   #("bit_or"           node=callOf["bit_or"])
    |   #("bit_xor"          node=callOf["bit_xor"])
    |   #(  "trim"
            ("leading" { side = EExprOperator::kLTrim; } | "trailing" { side = EExprOperator::kRTrim; } | "both")?
            #(TRIM_ARGS node=argumentsOf[side])
        )
    ;

argumentsOf[EExprOperator kind] returns [smart_ptr<ENode> node] { Children<ENode> arguments; }
    :   arguments=argumentList { node = CreateOperatorNode(kind, std::move(arguments)); }
    ;

callOf[std::string_view name] returns [smart_ptr<ENode> node] { Children<ENode> arguments; }
    :   arguments=argumentList { node = CreateFunctionNode(name, std::move(arguments)); }
    ;

conditionalExpression returns [smart_ptr<ENode> node] { Children<ENode> values; smart_ptr<ENode> condition; }
    :   #("case" node=caseParts)
    |   #("coalesce" values=argumentList) { node = MakeRef<ENode_Func_Coalesce>(std::move(values)); }
    |   #("nullif" values=argumentList)   { node = MakeRef<ENode_Func_NullIf>(values[0], values[1]); }
    |   #("if" condition=searchCondition values=argumentList)
        { node = MakeRef<ENode_Func_If>(condition, values[0], values[1]); }
    ;

caseParts returns [smart_ptr<ENode_Func_Case> node] { smart_ptr<ENode> value, when, result; }
    :   (value=valueExpression)? { node = MakeRef<ENode_Func_Case>(value); }
        (   #("when" (when=valueExpression | when=searchCondition) result=expressionOrNull)
            { node->AddClause(when, result); }
        )+
        (result=expressionOrNull { node->put_Else(result); })?
    ;

castSpecification returns [smart_ptr<ENode> node] { smart_ptr<ENode_TypeDef> type; }
    :   #("cast" node=expressionOrNull type=dataType { RequireEnd(_t); })
        { node = MakeRef<ENode_Func_Cast>(node, type); }
    ;

arrayValueConstructor returns [smart_ptr<ENode> node] { Children<ENode> items; }
    :   #(ARRAY_VALUE ((node=expressionOrNull | node=arrayValueConstructor) { items.emplace_back(node); })*)
        { node = MakeRef<ENode_Array>(std::move(items)); }
    ;

arrayIndex[smart_ptr<ENode> array] returns [smart_ptr<ENode> node]
    :   #(ARRAY_BOUND node=valueExpression) { node = MakeRef<ENode_Array_Element>(array, node); }
    |   slice:ARRAY_SLICE { ThrowNotSupported(slice); }
    ;

columnReference returns [smart_ptr<ENode_Field_Desc> node = MakeRef<ENode_Field_Desc>()]
    :   #(  COLUMN_REFERENCE
            (   first:IDENT { node->mFieldName = Text(first); }
                (   second:IDENT { node->mTableName = std::exchange(node->mFieldName, Text(second));
                        node->mTriggerReferencing =
                            static_cast<ETriggerReferencing>(TakeTriggerRow(node->mTableName)); }
                    (pathStep[*node])*
                |   (ARROW pathStep[*node])*
                )
            |   (   "new" { node->mTriggerReferencing = ETriggerReferencing::kNew; }
                |   "old" { node->mTriggerReferencing = ETriggerReferencing::kOld; }
                )
                column:IDENT { node->mFieldName = Text(column); }
            )
        )
    ;

pathStep[ENode_Field_Desc& path]
    :   name:IDENT  { path.mLinkNames.push_back(Text(name)); }
    |   STAR        { path.mChainEnd = EChainEnd::kStar; }
    |   DOUBLE_STAR { path.mChainEnd = EChainEnd::kDoubleStar; }
    ;

tableDotColumn returns [smart_ptr<ENode_Field_Desc> node]
    :   #(TABLE_DOT_COLUMN table:IDENT column:IDENT) { node = MakeRef<ENode_Field_Desc>(Text(column), Text(table)); }
    ;

tableDotColumnList returns [Children<ENode_Field_Desc> columns] { smart_ptr<ENode_Field_Desc> column; }
    :   #(TABLE_DOT_COLUMN_LIST (column=tableDotColumn { columns.emplace_back(column); })+)
    ;

// A number, or the name of a variable that holds one.
columnOrUnsigned returns [smart_ptr<ENode> node]
    :   name:IDENT  { node = MakeRef<ENode_Field_Desc>(Text(name)); }
    |   number:UINT { node = MakeRef<ENode_Int>(ReadUnsigned(number->getText())); }
    ;
