// Keys, indexes, checks and references, of a column or of a table.

#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_Tbl_Constraint.h"

constraintNameDefinition returns [String name]
    :   #("constraint" text:IDENT) { name = Text(text); }
    ;

columnConstraint[const String& column, const String& name] returns [smart_ptr<Node_Tbl_Constraint> node]
    { EConstraintKind kind; ReferencesSpecification references; EConstraintLevel level = EConstraintLevel::kColumn; }
    :   (   "indexed" { kind = EConstraintKind::kIndex; }
        |   "unique"  { kind = EConstraintKind::kUnique; }
        |   "primary" { kind = EConstraintKind::kPrimaryKey; level = EConstraintLevel::kTable; }
        )
        { node = MakeRef<Node_Tbl_Constraint_Key>(kind, name, IndexedColumns{{column}}, level); }
    |   references=referencesSpecification
        { node = MakeRef<Node_Tbl_Constraint_Reference>(name, std::vector{column}, references, level); }
    |   node=checkConstraintDefinition[name]
    ;

tableConstraint returns [smart_ptr<Node_Tbl_Constraint> node] { String name; }
    :   #(  TBL_CONSTRAINT_DEF (name=constraintNameDefinition)?
            (   #("primary" node=keyConstraint[EConstraintKind::kPrimaryKey, name])
            |   #("unique" node=keyConstraint[EConstraintKind::kUnique, name])
            |   #(INDEX_CONSTRAINT_DEF node=keyConstraint[EConstraintKind::kIndex, name])
            |   node=referentialConstraintDefinition[name]
            |   node=checkConstraintDefinition[name]
            )
        )
    ;

// The name of the index holds over that of the constraint.
keyConstraint[EConstraintKind kind, String name] returns [smart_ptr<Node_Tbl_Constraint> node]
    { IndexedColumns columns; }
    :   (indexName:IDENT { name = Text(indexName); })? columns=indexedColumns
        { node = MakeRef<Node_Tbl_Constraint_Key>(kind, name, columns, EConstraintLevel::kTable); }
    ;

// Whole values are indexed, whatever length follows a column.
indexedColumns returns [IndexedColumns columns]
    :   ("default" { columns.type = EIndexType::kDefault; } | "hash" { columns.type = EIndexType::kHash; })?
        #(COLUMNS_LENS_LIST (name:IDENT (UINT)? { columns.names.push_back(Text(name)); })+)
    ;

// The condition is walked only to refuse what no node stands for.
checkConstraintDefinition[const String& name] returns [smart_ptr<Node_Tbl_Constraint> node]
    { smart_ptr<ENode_Pred> condition; }
    :   #("check" condition=searchCondition text:CHECK_TEXT)
        { node = MakeRef<Node_Tbl_Constraint_Check>(name, Text(text)); }
    ;

referentialConstraintDefinition[const String& name] returns [smart_ptr<Node_Tbl_Constraint> node]
    { std::vector<String> columns; ReferencesSpecification references; }
    :   #("foreign" columns=columnNameList references=referencesSpecification)
        { node = MakeRef<Node_Tbl_Constraint_Reference>(name, columns, references, EConstraintLevel::kTable); }
    ;

// MATCH has no effect.
referencesSpecification returns [ReferencesSpecification references] { std::vector<String> columns; EOnDeletion rule; }
    :   #(  "references" table:IDENT (columns=columnNameList)? ("full" | "partial")?
            (   "delete" rule=referentialAction { references.onDeletion = rule; }
            |   "update" rule=referentialAction { references.onUpdate = static_cast<EOnUpdate>(rule); }
            )*
        )
        { references.tableName = Text(table); references.columnNames = std::move(columns); }
    ;

// The rules for updates have the same numbers.
referentialAction returns [EOnDeletion rule = EOnDeletion::kRestrict]
    :   ("null" | "no") { rule = EOnDeletion::kSetNull; }
    |   "cascade"       { rule = EOnDeletion::kCascade; }
    |   "default"       { rule = EOnDeletion::kDefault; }
    |   "restrict"
    |   "action"
    ;
