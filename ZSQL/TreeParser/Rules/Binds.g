// Parameter markers.

bindParameter returns [smart_ptr<ENode> node]
    :   { const syntax::RefAST head = _t; } (BINDING | DOLLAR) { ThrowNotSupported(head); }
    ;
