#include "ORK/prot/Structure/Fields/ORK_Methods.h"

#include <algorithm>

#include "ORK/prot/Structure/Fields/imp/ORK_Field_Imp.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Expressions/ORK_I_ENode.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Platform/Stack.h"
#include "ZShared/Properties/Property.h"

namespace ork {

// Method_SQL

Method_SQL::Method_SQL(I_TableEx& inTable, const String& inText, smart_ptr<I_ENode> inExpression)
    : mTable(inTable), mText(inText), mIsAdopted(inExpression), mExpression(std::move(inExpression)) {
    if (mExpression) {
        mExpression->CollectFields(mFieldsRead);
    }
}

Method_SQL::~Method_SQL() = default;

void Method_SQL::put_Text(const String& inText) {
    auto* field = dynamic_cast<Field_Imp*>(mField);
    if (field) {
        Field_Imp::SchemaChange(*field).PutText(ESchemaItem::kFieldMethodText, inText);
    }
    mText = inText;
    Compile();
    if (field) {
        field->RebuildIndexes();
    }
}

void Method_SQL::Compile() {
    Uncompile();
    Prepare();
}

void Method_SQL::Uncompile() {
    if (!mText.isEmpty()) {
        mExpression = nullptr;
        mFieldsRead.clear();
        mIsAdopted = false;
    }
}

I_ENode* Method_SQL::get_CompiledExpression() const {
    // Whoever asks goes on to walk the tree, and may have come from that of another method.
    RequireStackRoom();
    if (mExpression || mIsBusy) {
        return mExpression.get();
    }
    try {
        const StValue busy(mIsBusy, true);
        mPendingGoods.clear();
        mExpression = CompileTableExpression(mTable, mText, &mPendingGoods);
    } catch (const xException&) {
        // The field reads as NULL until its text compiles, which a later change of the table may bring.
        mPendingGoods.clear();
    }
    if (!mExpression) {
        LogWarning("Method compilation failed - ",
                   mField ? mTable.get_Name() + "." + mField->get_Name() : mText);
        return nullptr;
    }
    mExpression->CollectFields(mFieldsRead);
    RegisterDependencies();
    return mExpression.get();
}

void Method_SQL::RegisterDependencies() const {
    if (auto* consumer = QueryAs<I_Consumer>(mField)) {
        for (I_Goods* goods : std::exchange(mPendingGoods, {})) {
            consumer->AddGoods(*goods);
        }
    }
}

void Method_SQL::SetField(I_FieldEx* inField) {
    mField = inField;
    RegisterDependencies();
}

void Method_SQL::CalculateValue(RecID inRecID, I_Value& outValue) {
    if (mIsBusy) {
        throw xFieldError(ERR_FIELD_METHOD_DEPENDS, mField ? mField->get_Name() : mText);
    }
    I_ENode* expression = get_CompiledExpression();
    if (expression) {
        const StValue busy(mIsBusy, true);
        if (!mIsAdopted) {
            SetCurrentDb(mTable.get_DatabasePtr());
            expression->Reset();
        }
        AssignValueByCategory(outValue, *expression, inRecID);
    }
    // A field that takes no NULL gives its blank value instead, whatever value it is read into, so that the
    // column, the expressions that read it and every road that files its index agree.
    if (!expression || outValue.get_IsNull()) {
        outValue.put_IsNull(true);
        outValue.put_IsNull(!mField || mField->get_Nullable());
    }
}

void Method_SQL::put_UseOldValues(bool inUseOld) {
    if (I_ENode* expression = inUseOld ? get_CompiledExpression() : mExpression.get()) {
        expression->put_DirectRead(inUseOld);
    }
}

bool Method_SQL::get_IsValueChanged() const {
    if (mIsBusy || !get_CompiledExpression()) {
        return false;
    }
    const StValue busy(mIsBusy, true);
    return std::ranges::any_of(mFieldsRead, &I_FieldEx::get_IsValueChanged);
}

bool Method_SQL::DependsOn(const I_FieldEx& inField) const {
    const I_ENode* expression = get_CompiledExpression();
    return expression && expression->UsesField(inField);
}

smart_ptr<I_Method> CreateMethodSql(I_TableEx& inTable, const String& inText) {
    smart_ptr<I_Method> method = MakeRef<Method_SQL>(inTable, inText);
    method->Prepare();
    return method;
}

smart_ptr<I_Method> CreateMethod(I_TableEx& inTable, const I_Property& inProperty) {
    const bool holdsSql = inProperty.get_Type() == EPropertyType::kString;
    return holdsSql ? CreateMethodSql(inTable, inProperty.get_String()) : nullptr;
}

// Method_RecordNumber

Method_RecordNumber::Method_RecordNumber(I_TableEx& inTable, EForm inForm)
    : mTable(inTable), mForm(inForm), mText(inForm == EForm::kOID ? "OID" : "RecID") {}

void Method_RecordNumber::CalculateValue(RecID inRecID, I_Value& outValue) {
    std::uint64_t number = inRecID != 0 ? inRecID : mTable.get_Record()->get_RecID();
    if (mForm == EForm::kOID) {
        number |= std::uint64_t{static_cast<std::uint32_t>(mTable.get_ID())} << 32;
    }
    outValue.put_LLong(static_cast<std::int64_t>(number));
}

}  // namespace ork
