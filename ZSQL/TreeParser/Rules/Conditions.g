// Search conditions, predicates and rows. A level with a single operand leaves no node.

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_Logical.h"
#include "ZSQL/TreeParser/ZSQL_PredicateFactory.h"

searchCondition returns [smart_ptr<ENode_Pred> node] { std::vector<smart_ptr<ENode_Pred>> terms; }
    :   #(PRED_BOOL_OR node=booleanTerm ({ terms.push_back(node); } node=booleanTerm)*)
        { if (!terms.empty()) { terms.push_back(node); node = MakeOrPredicate(terms); } }
    ;

booleanTerm returns [smart_ptr<ENode_Pred> node] { std::vector<smart_ptr<ENode_Pred>> factors; }
    :   #(PRED_BOOL_AND node=booleanFactor ({ factors.push_back(node); } node=booleanFactor)*)
        { if (!factors.empty()) { factors.push_back(node); node = MakeAndPredicate(factors); } }
    ;

booleanFactor returns [smart_ptr<ENode_Pred> node]
    :   #(PRED_BOOL_NOT (node=booleanTest | "not" node=booleanTest { node = MakeRef<ENode_Pred_Not>(Row{node}); }))
    ;

booleanTest returns [smart_ptr<ENode_Pred> node] { bool isNot; Truth truth; }
    :   #(  PRED_BOOL_TEST node=booleanPrimary
            ("is" isNot=negation truth=truthValue { node = MakeRef<ENode_Pred_Test>(node, truth, isNot); })?
        )
    ;

negation returns [bool isNot = false]
    :   ("not" { isNot = true; })?
    ;

truthValue returns [Truth truth]
    :   "true"  { truth = true; }
    |   "false" { truth = false; }
    |   "unknown"
    ;

booleanPrimary returns [smart_ptr<ENode_Pred> node] { smart_ptr<ENode> value; }
    :   node=searchCondition
    |   node=predicate
    |   (value=valueExpression | value=truthLiteral) { node = CreatePredExpr(value); }
    ;

predicate returns [smart_ptr<ENode_Pred> node]
    { Row row, second, third; EPredKind kind; bool isNot; bool isSymmetric = false; }
    :   #(PRED_COMPARE kind=compOp row=rowValueExpression second=rowValueExpression)
        { node = MakeComparison(std::move(row), std::move(second), kind); }
    |   #(PRED_BETWEEN row=rowValueExpression isNot=negation ("symmetric" { isSymmetric = true; })?
            second=rowValueExpression third=rowValueExpression)
        { node = MakeBetween(std::move(row), std::move(second), std::move(third), isNot, isSymmetric); }
    |   #(PRED_IN row=rowValueExpression isNot=negation #(IN_PREDICATE_VALUE node=inValues[row, isNot]))
    |   #(PRED_NULL row=rowValueExpression isNot=negation) { node = MakeIsNull(std::move(row), isNot); }
    |   #(PRED_DISTINCT row=rowValueExpression isNot=negation second=rowValueExpression)
        { node = MakeIsDistinct(std::move(row), std::move(second), isNot); }
    |   #(PRED_LIKE node=patternMatch[EPredKind::kLike])
    |   #(PRED_ILIKE node=patternMatch[EPredKind::kILike])
    |   #(PRED_REGEX node=patternMatch[EPredKind::kRegEx])
    |   node=subqueryPredicate
    |   overlaps:PRED_OVERLAPS { ThrowNotSupported(overlaps); }
    ;

inValues[Row& row, bool isNot] returns [smart_ptr<ENode_Pred> node]
    { smart_ptr<Node_QueryExpr> query; smart_ptr<ENode> value; Row item; std::vector<Row> items; }
    :   query=queryExpression { node = MakeInQuery(std::move(row), query, isNot); }
    |   (   value=valueExpression   { items.push_back({value}); }
        |   item=rowValueExpression { items.push_back(std::move(item)); }
        )+
        { node = MakeInList(std::move(row), std::move(items), isNot); }
    ;

patternMatch[EPredKind kind] returns [smart_ptr<ENode_Pred> node]
    { Row row; bool isNot; smart_ptr<ENode> pattern, escape; }
    :   row=rowValueExpression isNot=negation pattern=valueExpression (escape=valueExpression)?
        { node = MakePatternMatch(kind, std::move(row), pattern, escape, isNot); }
    ;

compOp returns [EPredKind kind = EPredKind::kOther]
    :   LESS            { kind = EPredKind::kLess; }
    |   LESS_EQUAL      { kind = EPredKind::kLessEqual; }
    |   NOT_EQUAL       { kind = EPredKind::kNotEqual; }
    |   GREATER_EQUAL   { kind = EPredKind::kGreaterEqual; }
    |   GREATER         { kind = EPredKind::kGreater; }
    |   EQUAL           { kind = EPredKind::kEqual; }
    |   STAR_EQUAL      { kind = EPredKind::kStarEqual; }
    |   EQUAL_STAR      { kind = EPredKind::kEqualStar; }
    |   STAR_EQUAL_STAR { kind = EPredKind::kStarEqualStar; }
    ;

rowValueExpression returns [Row row] { smart_ptr<ENode> element; }
    :   #(ROW_VALUE_EXPR (element=rowValueElement { row.emplace_back(std::move(element)); })* { RequireEnd(_t); })
    ;

rowValueElement returns [smart_ptr<ENode> node]
    :   node=generalValueExpression
    |   node=nullLiteral
    |   node=subqueryValue
    |   node=arrayValueConstructor
    |   "default" { node = MakeRef<ENode_Marker>(ENode_Marker::EWord::kDefault); }
    ;

// A value, a condition as a value, or either in parentheses that were read as a row.
generalValueExpression returns [smart_ptr<ENode> node] { Row row; }
    :   node=valueExpression
    |   node=searchCondition   { node = UnwrapPredExpr(node); }
    |   row=rowValueExpression { node = OnlyValue(row); }
    ;
