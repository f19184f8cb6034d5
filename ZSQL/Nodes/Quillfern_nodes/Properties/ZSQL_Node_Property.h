#pragma once

#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyKind.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show.h"

namespace ork::zsql {

// GET PROPERTY, SET PROPERTY and SHOW PROPERTIES. Each node owns the kind of its target, which it asks
// again at every run; a copy takes the names the statement gave and nothing that was found.

/// Copies the kind with its node.
class KindHolder {
public:
    explicit KindHolder(std::unique_ptr<PropertyKind> inKind) : mKind(std::move(inKind)) {}
    KindHolder(const KindHolder& inOther) : mKind(inOther.mKind->Clone()) {}
    KindHolder& operator=(const KindHolder&) = delete;

    PropertyKind& operator*() const { return *mKind; }
    PropertyKind* operator->() const { return mKind.get(); }

private:
    std::unique_ptr<PropertyKind> mKind;
};

/// GET PROPERTY name, ... [OF target]: one row with a column for each name, in order, named after it when
/// the name is an identifier; NULL where a name has no value. It cannot stand where a table must.
class Node_GetProperty : public Node_QueryExpr, public PrintedNode {
public:
    Node_GetProperty(EPropertyKind inKind, PropertyTargetNames inTarget, std::vector<String> inNames);

    EPropertyKind get_PropertyKind() const { return mKindCode; }
    const std::vector<String>& get_Names() const { return mNames; }

    std::vector<ResultColumn> DescribeColumns(I_DatabaseEx& ioDatabase) override;
    void CheckStandsAlone() const override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;
    void DoPreprocessSql(SqlEnvironment& ioEnvironment) override;
    smart_ptr<I_TableEx> DoExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    bool get_IsComputed() const override { return true; }

private:
    /// The value of each name, in order.
    std::vector<PropertyValue> ReadValues();
    Children<ENode> ReadRow();
    /// The names of the columns: the empty text where a name is no identifier. outOwn holds them when
    /// they differ from the names the statement gave.
    std::span<const String> ColumnNames(std::vector<String>& outOwn) const;

    EPropertyKind mKindCode;
    KindHolder mKind;
    std::vector<String> mNames;
    /// The row of plain values that the run in progress made, whose columns serve the next runs once its
    /// cursor lets go of it; only compared with the run's result, never read.
    const TableOnValues* mPlainRows = nullptr;
};

/// SET PROPERTY name, ... [OF target] TO value, ...: value i goes to name i, in order; what was set before
/// a failing name stays set. A built-in property takes no NULL, which is tested for all of them before the
/// first is set; NULL removes a stored property.
class Node_SetProperty : public SqlNode, public PrintedNode {
public:
    Node_SetProperty(EPropertyKind inKind, PropertyTargetNames inTarget, std::vector<String> inNames,
                     Children<ENode> inValues);

    EPropertyKind get_PropertyKind() const { return mKindCode; }
    bool get_IsOfDatabase() const { return mKindCode == EPropertyKind::kDatabase; }
    const std::vector<String>& get_Names() const { return mNames; }
    const Children<ENode>& get_Values() const { return mValues; }

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    EPropertyKind mKindCode;
    KindHolder mKind;
    std::vector<String> mNames;
    Children<ENode> mValues;
};

/// SHOW PROPERTIES [OF target]: a row for each built-in property in the order of the names, letters folded,
/// then "PropertyCount" and the stored properties in their order.
class Node_ShowProperty : public Node_Show {
public:
    Node_ShowProperty(EPropertyKind inKind, PropertyTargetNames inTarget);

    EPropertyKind get_PropertyKind() const { return mKindCode; }

protected:
    void PrintNode(std::vector<String>& ioLines) const override;
    void BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult,
                          Node_Explain* ioExplain) override;

private:
    EPropertyKind mKindCode;
    KindHolder mKind;
};

/// The classes of the fourteen kinds.
template <EPropertyKind kKind>
class Node_GetPropertyOf final : public Cloneable<Node_GetPropertyOf<kKind>, Node_GetProperty> {
public:
    Node_GetPropertyOf(PropertyTargetNames inTarget, std::vector<String> inNames)
        : Cloneable<Node_GetPropertyOf<kKind>, Node_GetProperty>(kKind, std::move(inTarget),
                                                                 std::move(inNames)) {}
};

template <EPropertyKind kKind>
class Node_SetPropertyOf final : public Cloneable<Node_SetPropertyOf<kKind>, Node_SetProperty> {
public:
    Node_SetPropertyOf(PropertyTargetNames inTarget, std::vector<String> inNames, Children<ENode> inValues)
        : Cloneable<Node_SetPropertyOf<kKind>, Node_SetProperty>(kKind, std::move(inTarget),
                                                                 std::move(inNames), std::move(inValues)) {}
};

template <EPropertyKind kKind>
class Node_ShowPropertyOf final : public Cloneable<Node_ShowPropertyOf<kKind>, Node_ShowProperty> {
public:
    explicit Node_ShowPropertyOf(PropertyTargetNames inTarget)
        : Cloneable<Node_ShowPropertyOf<kKind>, Node_ShowProperty>(kKind, std::move(inTarget)) {}
};

#define ORK_PROPERTY_NODES(Kind)                                                \
    using Node_GetProperty_##Kind = Node_GetPropertyOf<EPropertyKind::k##Kind>; \
    using Node_SetProperty_##Kind = Node_SetPropertyOf<EPropertyKind::k##Kind>; \
    using Node_ShowProperty_##Kind = Node_ShowPropertyOf<EPropertyKind::k##Kind>

ORK_PROPERTY_NODES(Database);
ORK_PROPERTY_NODES(Table);
ORK_PROPERTY_NODES(Connection);
ORK_PROPERTY_NODES(Constraint);
ORK_PROPERTY_NODES(Field);
ORK_PROPERTY_NODES(Link);
ORK_PROPERTY_NODES(Procedure);
ORK_PROPERTY_NODES(Sequence);
ORK_PROPERTY_NODES(Server);
ORK_PROPERTY_NODES(Trigger);
ORK_PROPERTY_NODES(Type);
ORK_PROPERTY_NODES(Index);
ORK_PROPERTY_NODES(IndexStyle);
ORK_PROPERTY_NODES(Global);

#undef ORK_PROPERTY_NODES

/// The nodes, as the tree parser makes them for a kind.
smart_ptr<Node_QueryExpr> MakeGetProperty(EPropertyKind inKind, PropertyTargetNames inTarget,
                                          std::vector<String> inNames);
smart_ptr<Node_SetProperty> MakeSetProperty(EPropertyKind inKind, PropertyTargetNames inTarget,
                                            std::vector<String> inNames, Children<ENode> inValues);
smart_ptr<Node_QueryExpr> MakeShowProperty(EPropertyKind inKind, PropertyTargetNames inTarget);

}  // namespace ork::zsql
