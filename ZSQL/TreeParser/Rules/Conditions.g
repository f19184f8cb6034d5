// Search conditions and predicates.

searchCondition returns [smart_ptr<ENode> node]
    :   { const syntax::RefAST head = _t; } (PRED_BOOL_OR) { ThrowNotSupported(head); }
    ;
