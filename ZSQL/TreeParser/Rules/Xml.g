// XML functions. They make no XML: as an item of a select list, XMLELEMENT stands for a column of each value
// in it and XMLFOREST for none. Anywhere else they are refused.

xmlValueFunction returns [smart_ptr<ENode> node]
    :   { const syntax::RefAST head = _t; } ("xmlelement" | "xmlforest") { ThrowNotSupported(head); }
    ;

xmlColumns[Children<SelectList_Elem>& items] { Children<SelectList_Elem> unshown; }
    :   #(EXPR xmlColumns[items])
    |   #("xmlelement" IDENT (#("xmlattributes" xmlNamedValues[items]))? (xmlContent[items])*)
    |   #("xmlforest" xmlNamedValues[unshown])
    ;

xmlNamedValues[Children<SelectList_Elem>& items]
    :   (xmlContent[items] (IDENT)?)+
    ;

xmlContent[Children<SelectList_Elem>& items] { smart_ptr<ENode> value; }
    :   (   options { generateAmbigWarnings = false; }
        :   {IsXmlFunction(_t)}? xmlColumns[items]
        |   value=primary { items.emplace_back(MakeRef<SelectList_Elem_Expr>(value, String())); }
        )
    ;
