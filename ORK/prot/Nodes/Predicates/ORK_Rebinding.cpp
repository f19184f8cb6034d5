/*
 * Points the field nodes of an expression tree at the columns of a join result, and later back at
 * their initial fields. RebindTreeToTable does the first, and UnbindAndReset the second, resetting
 * the tree once its nodes are restored.
 */
#include "ORK/prot/Nodes/Predicates/ORK_Rebinding.h"

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Pointed_Field.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_Table_Join.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"

namespace ork {
namespace {

I_FieldEx* ColumnFor(I_TableEx& ioJoinTable, I_FieldEx* inField, const ENode& inNode) {
    auto* join = dynamic_cast<Table_Join*>(&ioJoinTable);
    const std::uint32_t table = inNode.get_TableIndex();
    // Null for a table that is no join, a missing field or table index 0.
    return join && inField && table != 0 ? join->ColumnFor(*inField, table) : nullptr;
}

}  // namespace

I_FieldEx* FindJoinTableField(I_TableEx& ioJoinTable, const ENode_Field& inNode) {
    // Looks up by the initial field, not the current one, so a node that is already rebound still
    // finds its column.
    return ColumnFor(ioJoinTable, &inNode.get_InitialField(), inNode);
}

void RebindTreeToTable(I_TableEx& ioJoinTable, ENode& ioRoot) {
    ForEachNode(ioRoot, [&](ENode& ioNode) {
        if (ioNode.get_ConstKind() == EConstKind::kPointedField) {
            auto& path = static_cast<ENode_Pointed_Field&>(ioNode);
            // A path is bound through the RecID column of the table it starts from. Unlike a plain
            // field, which keeps its binding when no column is found, it is then given null.
            path.Rebind(ColumnFor(ioJoinTable, path.get_Operations().front().from->FindField("RecID"), path));
        } else if (ENode_Field* node = AsFieldNode(ioNode)) {
            if (I_FieldEx* column = FindJoinTableField(ioJoinTable, *node)) {
                node->Rebind(*column);
            }
        }
    });
}

void UnbindAndReset(ENode& ioRoot) {
    ForEachNode(ioRoot, [](ENode& ioNode) {
        ENode_Field* node = AsFieldNode(ioNode);
        if (node && node->get_Field() != &node->get_InitialField()) {
            node->Rebind(node->get_InitialField());
        } else if (ioNode.get_ConstKind() == EConstKind::kPointedField) {
            static_cast<ENode_Pointed_Field&>(ioNode).Rebind(nullptr);
        }
    });
    ioRoot.Reset();
}

}  // namespace ork
