#pragma once

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field_Desc.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"

namespace ork::zsql {

/// A column of a SELECT, once its list is prepared.
struct SelectColumn {
    smart_ptr<ENode> expression;
    String name = {};

    ResultColumn Describe(I_DatabaseEx& ioDatabase) const;
};

/// An item of a select list.
class SelectList_Elem : public Node {
public:
    virtual bool get_IsStar() const { return false; }

    /// Resolves the item and appends the columns that it stands for. It may leave their names empty.
    virtual void AddColumns(Environment& ioScope, std::vector<SelectColumn>& ioColumns) = 0;
};

/// An expression, or a path that ends in `->*` or `->**`.
class SelectList_Elem_Expr final : public Cloneable<SelectList_Elem_Expr, SelectList_Elem> {
public:
    SelectList_Elem_Expr(smart_ptr<ENode> inExpression, String inAlias)
        : mExpression(std::move(inExpression)), mAlias(std::move(inAlias)) {}

    ENode& get_Expression() const { return *mExpression; }

    void AddColumns(Environment& ioScope, std::vector<SelectColumn>& ioColumns) override;

private:
    Child<ENode> mExpression;
    String mAlias;
};

/// `*` or `**`, of all tables or of a named one. Only `**` shows RecID, OID and calculated fields.
class SelectList_Elem_Star final : public Cloneable<SelectList_Elem_Star, SelectList_Elem> {
public:
    SelectList_Elem_Star(String inTableName, bool inIsDouble)
        : mTableName(std::move(inTableName)), mIsDouble(inIsDouble) {}

    bool get_IsStar() const override { return true; }
    void AddColumns(Environment& ioScope, std::vector<SelectColumn>& ioColumns) override;

private:
    String mTableName;
    bool mIsDouble;
};

/// What stands between SELECT and FROM.
class Node_SelectList final : public Cloneable<Node_SelectList, Node> {
public:
    explicit Node_SelectList(Children<SelectList_Elem> inItems) : mItems(std::move(inItems)) {}

    Children<SelectList_Elem>& get_Items() { return mItems; }
    bool get_HasStar() const;

    /// Turns the items into named columns, to which the rest of this class refers.
    void Prepare(Environment& ioScope);

    const std::vector<SelectColumn>& get_Columns() const { return mColumns; }
    std::vector<ResultColumn> DescribeColumns(I_DatabaseEx& ioDatabase) const;
    bool get_HasAggregate() const;
    bool get_HasWindowFunc() const;
    /// Whether some column is neither constant nor made of an aggregate or a window function.
    bool get_HasPlainColumn() const;

    /// The position from 1 of the first column that has the name, or shows the field of that name; else 0.
    std::uint32_t FindColumn(const Environment& inScope, const ENode_Field_Desc& inName) const;
    /// The same for a key of ORDER BY, which names a column of the result before a field that a column shows:
    /// after `SELECT b AS a, a AS b`, `ORDER BY a` sorts by the first column.
    std::uint32_t FindSortColumn(const Environment& inScope, const ENode_Field_Desc& inName) const;

private:
    Children<SelectList_Elem> mItems;
    std::vector<SelectColumn> mColumns;
};

}  // namespace ork::zsql
