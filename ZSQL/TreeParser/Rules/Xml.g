// XML functions.

xmlValueFunction returns [smart_ptr<ENode> node]
    :   { const syntax::RefAST head = _t; } ("xmlelement" | "xmlforest") { ThrowNotSupported(head); }
    ;
