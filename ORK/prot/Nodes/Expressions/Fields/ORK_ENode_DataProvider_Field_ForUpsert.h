#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_OnValue.h"

namespace ork {

/// `VALUES(column)` in ON DUPLICATE KEY UPDATE: the value that the refused row had for the column.
class ENode_DataProvider_Field_ForUpsert final
    : public Cloneable<ENode_DataProvider_Field_ForUpsert, ENode_OnValue> {
public:
    explicit ENode_DataProvider_Field_ForUpsert(String inFieldName) : mFieldName(std::move(inFieldName)) {}

    /// Finds the column, and takes its type. It comes before the tree around this node is resolved.
    void BindField(I_TableEx& inTable);

    /// Keeps the value that the column has in the record buffer now.
    void BindValue();

    EExprKind get_Kind() const override { return EExprKind::kUpsertValue; }
    bool get_IsConstant() const override { return false; }

private:
    const I_Value& Load(RecID) override;
    [[noreturn]] void ThrowUnbound() const;

    String mFieldName;
    I_FieldEx* mpField = nullptr;
    smart_ptr<I_Value> mValue;
};

}  // namespace ork
