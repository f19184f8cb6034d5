// CREATE, ALTER and DROP of tables and indexes.

#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_AlterColumn.h"
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_DropTable.h"
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_TabledDef_FromSelect.h"

tableStatement returns [smart_ptr<I_SqlNode> node]
    :   node=createTableStatement
    |   node=alterTableStatement
    |   node=dropTableStatement
    |   node=createIndexStatement
    |   node=dropIndexStatement
    ;

// ON COMMIT has no effect.
createTableStatement returns [smart_ptr<I_SqlNode> node]
    { TableHeading heading; TableElements elements; smart_ptr<Node_Select> select; }
    :   #(  IMG_CREATE_TABLE heading=tableHeading
            (   #(TBL_ELEM_LIST (tableElement[elements])+) ("delete" | "preserve")?
                { node = MakeRef<Node_TabledDef>(std::move(heading), std::move(elements)); }
            |   select=directSelectStatement
                { node = MakeRef<Node_TabledDef_FromSelect>(std::move(heading), select->get_Query()); }
            )
        )
    ;

tableHeading returns [TableHeading heading]
    :   ("replace" { heading.orReplace = true; })?
        (("global" | "local")? "temporary" { heading.isTemporary = true; })?
        ("ram" { heading.isInRam = true; } | "system" { heading.isSystem = true; })?
        ("exists" { heading.ifNotExists = true; })?
        name:IDENT { heading.name = Text(name); }
    ;

tableElement[TableElements& elements] { smart_ptr<Node_FieldDef> column; smart_ptr<Node_Tbl_Constraint> constraint; }
    :   column=columnDefinition[elements.constraints] { elements.columns.emplace_back(column); }
    |   constraint=tableConstraint                    { elements.constraints.emplace_back(constraint); }
    ;

columnDefinition[ConstraintList& constraints] returns [smart_ptr<Node_FieldDef> column = MakeRef<Node_FieldDef>()]
    { smart_ptr<ENode_TypeDef> type; }
    :   #(  COLUMN_DEF name:IDENT type=dataType { column->mName = Text(name); column->mType = type; }
            (#(COLUMN_CONSTRAINT_LIST (columnOption[*column, constraints])+))?
        )
    ;

columnOption[Node_FieldDef& column, ConstraintList& constraints]
    { String name; smart_ptr<Node_Tbl_Constraint> constraint; }
    :   #(  COLUMN_CONSTRAINT (name=constraintNameDefinition)?
            (   columnAttribute[column]
            |   constraint=columnConstraint[column.mName, name] { constraints.emplace_back(constraint); }
            )?
            { RequireEnd(_t); }
        )
    ;

columnAttribute[Node_FieldDef& column] { smart_ptr<ENode> value; }
    :   "null"
    |   "not"                                             { column.mFlags &= ~kFieldNullable; }
    |   ("autoincrement" | "auto_increment" | "identity") { column.mFlags |= kFieldIdentity; }
    |   "compressed"                                      { column.mFlags |= kFieldCompressed; }
    |   "temporary"                                       { column.mFlags |= kFieldTemporary; }
    |   "words"                                           { column.mFlags |= kFieldIndexByWords; }
    |   "hash"                                            { column.mFlags |= kFieldIndexHashed; }
    |   "method" text:STRING_LITERAL                      { column.mMethodText = Text(text); }
    |   value=defaultClause                               { column.mDefault = value; }
    ;

alterTableStatement returns [smart_ptr<I_SqlNode> node]
    { smart_ptr<Node_AlterAction> action; Children<Node_AlterAction> actions; }
    :   #(IMG_ALTER_TABLE name:IDENT (action=alterTableAction { actions.emplace_back(action); })+)
        { node = MakeRef<Node_AlterTable>(Text(name), std::move(actions)); }
    ;

alterTableAction returns [smart_ptr<Node_AlterAction> action]
    { smart_ptr<Node_FieldDef> column; ConstraintList constraints; }
    :   #("rename" newName:IDENT)         { action = MakeRef<Node_Alter_Rename>(Text(newName)); }
    |   #(IMG_DROP_INDEX indexName:IDENT) { action = MakeRef<Node_Alter_DropIndex>(Text(indexName)); }
    |   #("add" action=addAction)
    |   #("drop" action=dropAction)
    |   #("alter" altered:IDENT action=alterColumnAction[Text(altered)])
    |   #("change" changed:IDENT column=columnDefinition[constraints])
        { action = MakeRef<Node_Alter_Change_Modify>(Text(changed), column, std::move(constraints)); }
    |   #("modify" column=columnDefinition[constraints])
        { action = MakeRef<Node_Alter_Change_Modify>(column->mName, column, std::move(constraints)); }
    ;

// Either all the elements are columns, or none is.
addAction returns [smart_ptr<Node_AlterAction> action] { TableElements elements; }
    :   (tableElement[elements])+
        {
            if (elements.columns.empty()) {
                action = MakeRef<Node_Alter_AddConstraints>(std::move(elements.constraints));
            } else {
                action = MakeRef<Node_Alter_AddColumns>(std::move(elements));
            }
        }
    ;

// For a column, CASCADE and RESTRICT make no difference.
dropAction returns [smart_ptr<Node_AlterAction> action] { bool ifExists = false; }
    :   "primary" { action = MakeRef<Node_Alter_DropPrimary>(); }
    |   "constraint" ("exists" { ifExists = true; })? constraint:IDENT
        { action = MakeRef<Node_Alter_DropConstraint>(Text(constraint), ifExists); }
    |   ("exists" { ifExists = true; })? column:IDENT ("cascade" | "restrict")?
        { action = MakeRef<Node_Alter_DropColumn>(Text(column), ifExists); }
    ;

alterColumnAction[const String& column] returns [smart_ptr<Node_AlterAction> action] { smart_ptr<ENode> value; }
    :   #("rename" newName:IDENT)    { action = MakeRef<Node_Alter_Column_Rename>(column, Text(newName)); }
    |   #("set" value=defaultClause) { action = MakeRef<Node_Alter_SetDefault>(column, value); }
    |   "drop"                       { action = MakeRef<Node_Alter_DropDefault>(column); }
    ;

dropTableStatement returns [smart_ptr<I_SqlNode> node] { EDropBehavior behavior = EDropBehavior::kCascade; }
    :   #(IMG_DROP_TABLE (ifExists:"exists")? name:IDENT (behavior=dropBehavior)?)
        { node = MakeRef<Node_DropTable>(Text(name), behavior, ifExists != nullptr); }
    ;

dropBehavior returns [EDropBehavior behavior = EDropBehavior::kCascade]
    :   "cascade"
    |   "restrict" { behavior = EDropBehavior::kRestrict; }
    ;

createIndexStatement returns [smart_ptr<I_SqlNode> node] { IndexedColumns columns; ConstraintList constraints; }
    :   #(IMG_CREATE_INDEX (unique:"unique")? name:IDENT table:IDENT columns=indexedColumns)
        {
            const EConstraintKind kind = unique ? EConstraintKind::kUnique : EConstraintKind::kIndex;
            constraints.emplace_back(
                MakeRef<Node_Tbl_Constraint_Key>(kind, Text(name), columns, EConstraintLevel::kColumn));
            node = MakeRef<Node_AlterTable>(Text(table), MakeRef<Node_Alter_AddConstraints>(constraints));
        }
    ;

dropIndexStatement returns [smart_ptr<I_SqlNode> node]
    :   #(IMG_DROP_INDEX name:IDENT table:IDENT)
        { node = MakeRef<Node_AlterTable>(Text(table), MakeRef<Node_Alter_DropIndex>(Text(name))); }
    ;
