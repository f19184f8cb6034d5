// Parameter markers.

#include "ZSQL/Nodes/Query_nodes/ZSQL_ENode_Const_Bind.h"
#include "ZSQL/TreeParser/ZSQL_Literals.h"

bindParameter returns [smart_ptr<ENode> node]
    :   position:BINDING { node = MakeRef<ENode_Const_Bind>(ReadUnsignedSaturating(position->getText())); }
    |   DOLLAR offset:UINT length:UINT
        {
            node = MakeRef<ENode_Const_FileBind>(ReadUnsigned64(offset->getText()),
                                                 ReadUnsigned(length->getText(), INT32_MAX));
        }
    ;
