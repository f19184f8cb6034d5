#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_OnValue.h"
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_Subquery.h"

namespace ork::zsql {

/// Base of the values that a sub-query of one column gives. Its arguments are the outer columns in the query.
/// One that is volatile runs for every evaluation.
template <class Base>
class ENode_OnSubquery : public Base {
public:
    ENode_OnSubquery(EExprType inType, smart_ptr<Node_QueryExpr> inQuery)
        : Base(inType), mSubquery(std::move(inQuery)) {}

    void Reset() final {
        Base::Reset();
        mSubquery.Reset();
    }

    bool get_IsConstant() const final { return !mSubquery.get_IsVolatile() && Base::get_IsConstant(); }
    bool get_IsVolatile() const final { return mSubquery.get_IsVolatile(); }

    /// The value tells nothing about the outer columns that lead to it.
    I_FieldEx* get_Field() const final { return nullptr; }

protected:
    void PrepareSubquery(Environment& ioEnvironment);

    /// The number of rows for the record. mReader shows them.
    std::uint32_t CountRows(RecID inRecID);

    Subquery mSubquery;
    RowReader mReader;
};

/// (query): the value in its only row, or NULL when it has none.
class ENode_QExpr final : public Cloneable<ENode_QExpr, ENode_OnSubquery<ENode_OnValue>>,
                          public ScalarSubquery {
public:
    explicit ENode_QExpr(smart_ptr<Node_QueryExpr> inQuery)
        : Cloneable(EExprType::kNull, std::move(inQuery)) {}

    Node_QueryExpr& get_Query() const override { return mSubquery.get_Query(); }

    smart_ptr<ENode> Resolve(Environment& ioEnvironment) override;
    const I_Collator* get_Collator() const override;

private:
    const I_Value& Load(RecID inRecID) override;
};

/// ARRAY(query): an item for each of its rows, in their order.
class ENode_Array_By_Query final : public Cloneable<ENode_Array_By_Query, ENode_OnSubquery<ENode>> {
public:
    explicit ENode_Array_By_Query(smart_ptr<Node_QueryExpr> inQuery)
        : Cloneable(EExprType::kArray, std::move(inQuery)) {}

    smart_ptr<ENode> Resolve(Environment& ioEnvironment) override;
    EExprType get_ResultType() const override;
    smart_ptr<ENode_Array> GetArray(RecID inRecID) override;
};

}  // namespace ork::zsql
