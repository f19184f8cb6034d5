// Window functions.

windowFunction returns [smart_ptr<ENode> node]
    :   { const syntax::RefAST head = _t; } ("over") { ThrowNotSupported(head); }
    ;
