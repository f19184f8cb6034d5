#pragma once

#include <vector>

#include "ORK/publ/Field/ORK_I_Method.h"

namespace ork {

class I_Goods;

/// A method written as an SQL expression over the fields of a table, which outlives it.
class Method_SQL final : public RefCounted<I_Method>, noncopyable {
public:
    /// inExpression, when given, is the text already compiled. It may also stand without any text.
    Method_SQL(I_TableEx& inTable, const String& inText, smart_ptr<I_ENode> inExpression = nullptr);
    ~Method_SQL() override;

    const String& get_Text() const override { return mText; }
    void put_Text(const String& inText) override;
    void Compile() override;
    void Uncompile() override;
    bool Prepare() override { return get_CompiledExpression() != nullptr; }
    I_ENode* get_Expression() const override { return mExpression.get(); }
    void CalculateValue(RecID inRecID, I_Value& outValue) override;
    void put_UseOldValues(bool inUseOld) override;
    bool get_IsValueChanged() const override;
    bool DependsOn(const I_FieldEx& inField) const override;
    void SetField(I_FieldEx* inField) override;

private:
    /// Compiles on demand; null when the text does not compile.
    I_ENode* get_CompiledExpression() const;
    void RegisterDependencies() const;

    I_TableEx& mTable;
    I_FieldEx* mField = nullptr;
    String mText;
    /// The expression belongs to a statement, which says when a new execution begins.
    bool mIsAdopted;

    // What follows from the text.
    mutable smart_ptr<I_ENode> mExpression;
    mutable std::vector<I_FieldEx*> mFieldsRead;
    /// What the expression uses, until there is a field to depend on it.
    mutable std::vector<I_Goods*> mPendingGoods;
    /// Methods can read each other in a circle.
    mutable bool mIsBusy = false;
};

/// The method of the pseudo-fields and of identity fields, which needs no expression.
class Method_RecordNumber final : public RefCounted<I_Method>, noncopyable {
public:
    enum class EForm {
        kRecID,
        kOID,  ///< The table's ID in the high half, the RecID in the low one.
    };

    Method_RecordNumber(I_TableEx& inTable, EForm inForm);

    const String& get_Text() const override { return mText; }
    void put_Text(const String&) override {}
    void Compile() override {}
    void Uncompile() override {}
    bool Prepare() override { return true; }
    I_ENode* get_Expression() const override { return nullptr; }
    void CalculateValue(RecID inRecID, I_Value& outValue) override;
    void put_UseOldValues(bool) override {}
    bool get_IsValueChanged() const override { return false; }
    bool DependsOn(const I_FieldEx&) const override { return false; }
    void SetField(I_FieldEx*) override {}

private:
    I_TableEx& mTable;
    const EForm mForm;
    const String mText;
};

}  // namespace ork
