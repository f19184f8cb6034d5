#include "ORK/prot/Nodes/Predicates/ORK_Rebinding.h"

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"

namespace ork {

I_FieldEx* FindJoinTableField(const I_TableEx& inJoinTable, const ENode_Field& inNode) {
    if (inNode.get_TableIndex() == 0) {
        return nullptr;
    }
    for (const auto& column : inJoinTable.get_Fields()) {
        if (column->get_JoinColumnIndex() == static_cast<std::int32_t>(inNode.get_TableIndex()) &&
            column->get_BaseField() == inNode.get_InitialField().get_BaseField()) {
            return column.get();
        }
    }
    return nullptr;
}

void RebindTreeToTable(const I_TableEx& inJoinTable, ENode& ioRoot) {
    ForEachNode(ioRoot, [&](ENode& ioNode) {
        ENode_Field* node = AsFieldNode(ioNode);
        if (I_FieldEx* column = node ? FindJoinTableField(inJoinTable, *node) : nullptr) {
            node->Rebind(*column);
        }
    });
}

}  // namespace ork
