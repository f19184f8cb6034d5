#pragma once

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_FieldDef.h"
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_Tbl_Constraint.h"

namespace ork {
class I_DatabaseEx;
}

namespace ork::zsql {

/// What stands between CREATE and the columns or the query.
struct TableHeading {
    String name;
    bool orReplace = false;
    bool isTemporary = false;
    bool isInRam = false;
    bool isSystem = false;
    bool ifNotExists = false;
};

/// Column definitions and constraints, each in the order written.
struct TableElements {
    Children<Node_FieldDef> columns;
    ConstraintList constraints;
};

/// Base of the two forms of CREATE TABLE. One that fails leaves no new table, and keeps the one it was to
/// replace.
class Node_CreateTable : public SqlNode {
public:
    explicit Node_CreateTable(TableHeading inHeading) : mHeading(std::move(inHeading)) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) final;

protected:
    /// Called first, once it is clear that a table will be made. inReplaced, which may be null, will be gone
    /// by the time of Build.
    virtual void Gather(SqlEnvironment&, const I_TableEx* /*inReplaced*/, Node_Explain*) {}
    /// Does to a scratch table whatever Build may be refused, while the table to be replaced is still there.
    virtual void Rehearse(I_TableEx& ioScratch, const I_TableEx& inReplaced) const = 0;
    /// Makes the new, empty table what the statement asks for.
    virtual void Build(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) = 0;

    const String& get_TableName() const { return mHeading.name; }

private:
    smart_ptr<I_TableEx> CreateEmptyTable(I_DatabaseEx& ioDatabase, const String& inName) const;
    void DropReplacedTable(I_DatabaseEx& ioDatabase, I_TableEx& ioReplaced) const;

    TableHeading mHeading;
};

/// CREATE TABLE t (columns and constraints)
class Node_TabledDef final : public Cloneable<Node_TabledDef, Node_CreateTable> {
public:
    Node_TabledDef(TableHeading inHeading, TableElements inElements)
        : Cloneable(std::move(inHeading)), mElements(std::move(inElements)) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;

private:
    void Rehearse(I_TableEx& ioScratch, const I_TableEx& inReplaced) const override;
    void Build(SqlEnvironment&, I_TableEx& ioTable) override;

    void CreateFields(I_TableEx& ioTable) const;
    void CheckConstraintNames(const I_TableEx& inReplaced) const;

    TableElements mElements;
};

}  // namespace ork::zsql
