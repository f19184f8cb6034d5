#pragma once

#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_AlterTable.h"
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_TabledDef.h"

// The actions of ALTER TABLE on columns. Those that rewrite a column count every record as affected.
namespace ork::zsql {

/// The existing records get NULL or, in a NOT NULL column, its default.
class Node_Alter_AddColumns final : public Cloneable<Node_Alter_AddColumns, Node_AlterAction> {
public:
    explicit Node_Alter_AddColumns(TableElements inElements) : mElements(std::move(inElements)) {}

    void Prepare(SqlEnvironment& ioEnvironment, const I_TableEx& inTable) override;
    void Apply(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) override;

private:
    TableElements mElements;
};

/// Base of the actions on a column that exists when the statement is prepared. They follow it through what
/// earlier actions of the statement do to its name and type.
class Node_Alter_Column : public Node_AlterAction {
public:
    explicit Node_Alter_Column(String inColumnName) : mColumnName(std::move(inColumnName)) {}

    void Prepare(SqlEnvironment&, const I_TableEx& inTable) override;

protected:
    const String& get_ColumnName() const { return mColumnName; }
    /// Null when the column has been dropped, or was never found.
    I_FieldEx* FindColumn(const I_TableEx& inTable) const;
    /// Throws ERR_FIELD_NOT_FOUND instead.
    I_FieldEx& GetColumn(const I_TableEx& inTable) const;

private:
    String mColumnName;
    std::optional<std::uint16_t> mFieldID;
};

/// CHANGE and MODIFY. The column's constraints are replaced by those of the new definition, but for its
/// foreign keys, which stay.
class Node_Alter_Change_Modify final : public Cloneable<Node_Alter_Change_Modify, Node_Alter_Column> {
public:
    Node_Alter_Change_Modify(String inColumnName, smart_ptr<Node_FieldDef> inDefinition,
                             ConstraintList inConstraints)
        : Cloneable(std::move(inColumnName)),
          mDefinition(std::move(inDefinition)),
          mConstraints(std::move(inConstraints)) {}

    void Prepare(SqlEnvironment& ioEnvironment, const I_TableEx& inTable) override;
    void Apply(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) override;

private:
    void CheckNewName(const I_FieldEx& inColumn) const;
    /// kFieldUnique where the definition declares the column a key of its own.
    FieldFlags KeyFlags() const;
    void InheritConstraintNames(const I_FieldEx& inColumn);
    bool KeepsPointerTarget(I_FieldEx& inColumn) const;
    void AddConstraints(I_FieldEx& ioColumn) const;

    Child<Node_FieldDef> mDefinition;
    ConstraintList mConstraints;
};

class Node_Alter_Column_Rename final : public Cloneable<Node_Alter_Column_Rename, Node_Alter_Column> {
public:
    Node_Alter_Column_Rename(String inColumnName, String inNewName)
        : Cloneable(std::move(inColumnName)), mNewName(std::move(inNewName)) {}

    void Apply(SqlEnvironment&, I_TableEx& ioTable) override;

private:
    String mNewName;
};

class Node_Alter_SetDefault final : public Cloneable<Node_Alter_SetDefault, Node_Alter_Column> {
public:
    Node_Alter_SetDefault(String inColumnName, smart_ptr<ENode> inDefault)
        : Cloneable(std::move(inColumnName)), mDefault(std::move(inDefault)) {}

    void Prepare(SqlEnvironment& ioEnvironment, const I_TableEx& inTable) override;
    void Apply(SqlEnvironment&, I_TableEx& ioTable) override;

private:
    Child<ENode> mDefault;
};

class Node_Alter_DropDefault final : public Cloneable<Node_Alter_DropDefault, Node_Alter_Column> {
public:
    using Cloneable::Cloneable;

    void Prepare(SqlEnvironment& ioEnvironment, const I_TableEx& inTable) override;
    void Apply(SqlEnvironment&, I_TableEx& ioTable) override;
};

class Node_Alter_DropColumn final : public Cloneable<Node_Alter_DropColumn, Node_Alter_Column> {
public:
    Node_Alter_DropColumn(String inColumnName, bool inIfExists)
        : Cloneable(std::move(inColumnName)), mIfExists(inIfExists) {}

    void Prepare(SqlEnvironment& ioEnvironment, const I_TableEx& inTable) override;
    void Apply(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) override;

private:
    bool mIfExists;
};

}  // namespace ork::zsql
