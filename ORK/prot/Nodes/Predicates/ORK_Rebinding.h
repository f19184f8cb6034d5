#pragma once

// An expression is resolved against the tables of a join. These make it read the join table instead, so that
// it can be evaluated for that table's records, a batch at a time too.

namespace ork {

class ENode;
class ENode_Field;
class I_FieldEx;
class I_TableEx;

/// The column of the join table that stands for the field that the node was made for, or null.
I_FieldEx* FindJoinTableField(I_TableEx& ioJoinTable, const ENode_Field& inNode);

/// Re-targets every field node of the tree that has such a column.
void RebindTreeToTable(I_TableEx& ioJoinTable, ENode& ioRoot);

/// Readies a tree for another execution: its field nodes go back to the fields that they were made for, as
/// the others may be gone by now, and it is Reset.
void UnbindAndReset(ENode& ioRoot);

}  // namespace ork
