// Search conditions, predicates and rows. The four boolean levels always make their nodes.

// #(PRED_BOOL_OR booleanTerm+)
searchCondition { EnterNesting(); }
    :   booleanTerm ("or"! booleanTerm)* { ## = Tree(PRED_BOOL_OR, ##); LeaveNesting(); }
    ;

// #(PRED_BOOL_AND booleanFactor+)
booleanTerm
    :   booleanFactor ("and"! booleanFactor)* { ## = Tree(PRED_BOOL_AND, ##); }
    ;

// #(PRED_BOOL_NOT ["not"] booleanTest)
booleanFactor
    :   (options { greedy = true; } : "not")? booleanTest { ## = Tree(PRED_BOOL_NOT, ##); }
    ;

// #(PRED_BOOL_TEST booleanPrimary ["is" ["not"] truthValue])
booleanTest
    :   booleanPrimary ("is" ("not")? truthValue)? { ## = Tree(PRED_BOOL_TEST, ##); }
    ;

// predicateTail | #(("exists" | "unique") queryExpression) | searchCondition | EXPR | truthValue
booleanPrimary
    :   ("exists"^ | "unique"^) subquery
    |   {!ContinuesOperand(2)}? truthValue
    |   {AtRowPredicate()}? row:rowValuePredicand! predicateTail[#row]
    |   {AtParenthesizedCondition()}? LPAREN! searchCondition RPAREN!
    |   value:valueExpression
        ({IsPredicateTail(1)}? tail:predicateTail[Tree(ROW_VALUE_EXPR, #value)]! { ## = #tail; })?
    ;

// What follows the left operand, and the whole predicate's tree; a row is a rowValuePredicand.
// #(PRED_COMPARE compOp row row)
// #(PRED_COMPARE_QUANTIFIED compOp row ("all" | "some" | "any") queryExpression)
// #(PRED_MATCH row ["unique"] ["partial" | "full"] queryExpression)
// #(PRED_OVERLAPS row row)
// #(kind row ["not"] operands), as negatablePredicate and predicateAfterIs say
predicateTail[syntax::RefAST left] { int kind; }
    :   op:compOp!
        (   rowValuePredicand { ## = Tree(PRED_COMPARE, #op, left, ##); }
        |   ("all" | "some" | "any") subquery { ## = Tree(PRED_COMPARE_QUANTIFIED, #op, left, ##); }
        )
    |   "match"! ("unique")? ("partial" | "full")? subquery { ## = Tree(PRED_MATCH, left, ##); }
    |   "overlaps"! rowValuePredicand { ## = Tree(PRED_OVERLAPS, left, ##); }
    |   ("not")? kind=negatablePredicate { ## = Tree(kind, left, ##); }
    |   "is"! ("not")? kind=predicateAfterIs { ## = Tree(kind, left, ##); }
    ;

compOp
    :   EQUAL | NOT_EQUAL | LESS | GREATER | LESS_EQUAL | GREATER_EQUAL
    |   STAR_EQUAL | EQUAL_STAR | STAR_EQUAL_STAR
    ;

// PRED_BETWEEN                                     ["symmetric"] row row
// PRED_IN                                          inPredicateValue
// PRED_LIKE, PRED_ILIKE, PRED_REGEX, PRED_SIMILAR  EXPR [EXPR]: the pattern and its escape
// PRED_LIKE_REGEX                                  EXPR "flag" EXPR
// PRED_MEMBER, PRED_SUBMULTISET                    no operand
negatablePredicate returns [int kind = 0]
    :   "between"! ("symmetric")? rowValuePredicand "and"! rowValuePredicand { kind = PRED_BETWEEN; }
    |   "in"! inPredicateValue                                               { kind = PRED_IN; }
    |   "like"! pattern                                                      { kind = PRED_LIKE; }
    |   "ilike"! pattern                                                     { kind = PRED_ILIKE; }
    |   ("regex"! | "regexp"!) pattern                                       { kind = PRED_REGEX; }
    |   "similar"! "to"! pattern                                             { kind = PRED_SIMILAR; }
    |   "like_regex"! valueExpression "flag" valueExpression                 { kind = PRED_LIKE_REGEX; }
    |   "member"! "of"!                                                      { kind = PRED_MEMBER; }
    |   "submultiset"! "of"!                                                 { kind = PRED_SUBMULTISET; }
    ;

// PRED_NULL      no operand
// PRED_DISTINCT  row
// PRED_TYPE      (["only"] userDefinedTypeName)+
predicateAfterIs returns [int kind = 0]
    :   "null"!                                                  { kind = PRED_NULL; }
    |   "distinct"! "from"! rowValuePredicand                    { kind = PRED_DISTINCT; }
    |   "of"! LPAREN! testedType (COMMA! testedType)* RPAREN!    { kind = PRED_TYPE; }
    ;

pattern
    :   valueExpression ("escape"! valueExpression)?
    ;

testedType
    :   ("only")? userDefinedTypeName
    ;

// #(IN_PREDICATE_VALUE (queryExpression | inListItem+))
inPredicateValue
    :   (   {AtSubquery()}? subquery
        |   LPAREN! inListItem (COMMA! inListItem)* RPAREN!
        )
        { ## = Tree(IN_PREDICATE_VALUE, ##); }
    ;

// EXPR | #(ROW_VALUE_EXPR rowElement+)
inListItem
    :   {AtLoneRow()}? explicitRowValueConstructor { ## = Tree(ROW_VALUE_EXPR, ##); }
    |   valueExpression
    ;

// An operand of a predicate. One that begins with '(' is a row and ends at its ')'.
// #(ROW_VALUE_EXPR (explicitRowValueConstructor | "null" | EXPR))
rowValuePredicand
    :   ({AtRowConstructor()}? explicitRowValueConstructor | nullOrValue) { ## = Tree(ROW_VALUE_EXPR, ##); }
    ;

// queryExpression | rowElement+
explicitRowValueConstructor { EnterNesting(); }
    :   (   {AtSubquery()}? subquery
        |   ("row"!)? LPAREN! rowElement (COMMA! rowElement)* RPAREN!
        )
        { LeaveNesting(); }
    ;

// "null" | generalValueExpression
rowElement
    :   {!IsPredicateTail(2)}? "null"
    |   generalValueExpression
    ;

// An item of a select list or of a row. It is a condition only if its first two tokens, or the
// parentheses it begins with, say so.
// EXPR | searchCondition | rowValueExpression
generalValueExpression
    :   {AtPlainValue()}? valueExpression
    |   {AtLoneRow()}? explicitRowValueConstructor { ## = Tree(ROW_VALUE_EXPR, ##); }
    |   searchCondition
    ;

// A row of a VALUES query.
// #(ROW_VALUE_EXPR (queryExpression | rowElement+))
rowValueExpression
    :   ({AtRowConstructor()}? explicitRowValueConstructor | rowElement)
        { ## = Tree(ROW_VALUE_EXPR, ##); }
    ;

// A row to be inserted, whose values may take their types from the columns.
// #(ROW_VALUE_EXPR contextuallyTypedValue+)
contextuallyTypedRow
    :   (   {AtRowConstructor() && !AtSubquery()}?
            ("row"!)? LPAREN! contextuallyTypedValue (COMMA! contextuallyTypedValue)* RPAREN!
        |   contextuallyTypedValue
        )
        { ## = Tree(ROW_VALUE_EXPR, ##); }
    ;

// "default" | "null" | "multiset" | ARRAY_VALUE without elements | generalValueExpression
contextuallyTypedValue
    :   "default"
    |   "multiset" LBRACKET! RBRACKET!
    |   {!IsPredicateTail(2)}? "null"
    |   {LA(3) == RBRACKET}? "array"! LBRACKET! RBRACKET! { ## = Tree(ARRAY_VALUE); }
    |   generalValueExpression
    ;
