#include "ORK/prot/Nodes/Expressions/Results/ORK_ExpressionField.h"

#include <unordered_map>

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_ValueField.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Derived.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

using enum EValueType;

/// A calculated column. It is its own method, whose expression came compiled.
class ExpressionField : public RefCounted<DerivedField, I_Method> {
public:
    ExpressionField(const String& inName, ColumnType inType, smart_ptr<ENode> inExpression)
        : RefCounted(inName, std::move(inType)),
          mExpression(std::move(inExpression)),
          mIsFunction(dynamic_cast<const ENode_Func*>(mExpression.get()) != nullptr) {}

    std::uint32_t ReadValue(RecID inRecID, I_Value& ioValue) override {
        if (inRecID == 0) {
            ioValue.put_IsNull(true);
        } else if (mIsFunction && mExpression->get_Type() == EExprType::kString) {
            // What assigning the node's value would put, without first copying the text into that value: a
            // function's value holds the text that it answers, which may be hundreds of megabytes long.
            const std::u16string_view text = mExpression->GetString(inRecID);
            mExpression->get_IsNull() ? ioValue.put_IsNull(true) : ioValue.put_String(text);
        } else {
            ioValue.Assign(mExpression->GetValue(inRecID));
        }
        return ioValue.get_Length();
    }

    void ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                      std::span<std::uint8_t> outNulls) override {
        IsIntegral(mExpression->get_Type()) && SuitsNodes(inRecIDs)
            ? mExpression->ReadIntegers(inRecIDs, outValues, outNulls)
            : DerivedField::ReadIntegers(inRecIDs, outValues, outNulls);
    }

    void ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                     std::span<std::uint8_t> outNulls) override {
        IsNumeric(mType.value->get_Category()) && SuitsNodes(inRecIDs)
            ? mExpression->ReadDoubles(inRecIDs, outValues, outNulls)
            : DerivedField::ReadDoubles(inRecIDs, outValues, outNulls);
    }

    void ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                   std::span<std::uint8_t> outNulls) override {
        mType.value->get_Category() == EValueCategory::kString&& SuitsNodes(inRecIDs)
            ? mExpression->ReadTexts(inRecIDs, outTexts, outNulls)
            : DerivedField::ReadTexts(inRecIDs, outTexts, outNulls);
    }

    I_Method* get_Method() const override { return const_cast<ExpressionField*>(this); }
    I_ENode* get_Expression() const override { return mExpression.get(); }
    void CalculateValue(RecID inRecID, I_Value& outValue) override { ReadValue(inRecID, outValue); }
    bool DependsOn(const I_FieldEx& inField) const override { return mExpression->UsesField(inField); }
    bool get_IsValueChanged() const override { return false; }
    bool Prepare() override { return true; }
    const String& get_Text() const override { return String::sEmpty; }
    void put_Text(const String& inText) override { put_MethodText(inText); }
    void put_UseOldValues(bool inUseOld) override { mExpression->put_DirectRead(inUseOld); }
    void Compile() override {}
    void Uncompile() override {}
    void SetField(I_FieldEx*) override {}

private:
    /// A node takes a limited batch, and would read RecID 0 from the record buffer.
    static bool SuitsNodes(std::span<const RecID> inRecIDs) {
        return inRecIDs.size() <= kRecordBatchSize && std::ranges::find(inRecIDs, 0U) == inRecIDs.end();
    }

    smart_ptr<ENode> mExpression;
    /// A function's value is the base class's, made from the text that it answers.
    const bool mIsFunction;
};

/// Keeps the first value that a volatile expression gives for each record, so that a row is the same at every
/// visit and draws from a sequence once.
class VolatileExpressionField final : public ExpressionField {
public:
    VolatileExpressionField(const String& inName, const ColumnType& inType, smart_ptr<ENode> inExpression)
        : ExpressionField(inName, inType, std::move(inExpression)),
          mValues(MakeRef<ValueField>(inName, inType)) {}

    std::uint32_t ReadValue(RecID inRecID, I_Value& ioValue) override {
        mValues->ReadValue(PositionOf(inRecID), ioValue);
        return ioValue.get_Length();
    }

    void ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                      std::span<std::uint8_t> outNulls) override {
        mValues->ReadIntegers(PositionsOf(inRecIDs), outValues, outNulls);
    }

    void ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                     std::span<std::uint8_t> outNulls) override {
        mValues->ReadDoubles(PositionsOf(inRecIDs), outValues, outNulls);
    }

    void ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                   std::span<std::uint8_t> outNulls) override {
        mValues->ReadTexts(PositionsOf(inRecIDs), outTexts, outNulls);
    }

private:
    /// Where mValues has the record's value, which is computed now if it is not there yet.
    RecID PositionOf(RecID inRecID) {
        RecID& position = mPositions[inRecID];
        if (position == 0 && inRecID != 0) {
            mValues->Append(get_Expression()->GetValue(inRecID));
            position = mValues->get_Count();
        }
        return position;
    }

    std::vector<RecID> PositionsOf(std::span<const RecID> inRecIDs) {
        std::vector<RecID> positions(inRecIDs.begin(), inRecIDs.end());
        for (RecID& position : positions) {
            position = PositionOf(position);
        }
        return positions;
    }

    smart_ptr<ValueField> mValues;
    std::unordered_map<RecID, RecID> mPositions;
};

EValueType PlainTypeOf(const ENode& inExpression) {
    const EValueType type = inExpression.get_ValueType();
    if (type == kRecID || type == kObjectPtr) {
        return kULong;
    }
    if (inExpression.get_ConstKind() == EConstKind::kNull) {
        return kLong;
    }
    // A literal without a sign is a ULLONG, which would leave no room for a negative number in its column.
    const bool isSmallLiteral = type == kULLong && !inExpression.get_IsUnsigned();
    return type == kOID || isSmallLiteral ? kLLong : type;
}

/// That of the field whose collation the expression has, else the database's.
const I_Localizable* LocalizableOf(const ENode& inExpression, I_DatabaseEx& inDatabase) {
    const I_Localizable* own = QueryAs<I_Localizable>(inExpression.get_Field());
    return own && own->get_Collator() == inExpression.get_Collator() ? own
                                                                     : QueryAs<I_Localizable>(&inDatabase);
}

/// The enumeration is known only through a value: that of a constant or of a field.
I_Type_Enumerated* EnumerationOf(ENode& inExpression) {
    if (const I_FieldEx* field = inExpression.get_Field()) {
        return field->get_Value()->get_EnumType();
    }
    return inExpression.get_IsConstant() ? inExpression.GetValue(0).get_EnumType() : nullptr;
}

}  // namespace

ColumnType ColumnTypeOf(ENode& inExpression, I_DatabaseEx& inDatabase) {
    if (inExpression.get_Kind() == EExprKind::kField) {
        ColumnType column = ColumnType::Of(*inExpression.get_Field());
        column.flags = kFieldNullable | kFieldMethod;
        column.value->put_IsNullable(true);
        return column;
    }
    EValueType type = PlainTypeOf(inExpression);
    ValueOptions options;
    if (inExpression.get_Type() == EExprType::kEnum || GetTypeCategory(type) == EValueCategory::kEnum) {
        if (I_Type_Enumerated* enumeration = EnumerationOf(inExpression)) {
            const smart_ptr<I_Value> value = CreateValue_Enum(*enumeration);
            return {value->get_Type(), value, value->get_Allocated()};
        }
        type = kText;
    }
    const EValueCategory category = GetTypeCategory(type);
    if (category == EValueCategory::kString) {
        options.localizable = LocalizableOf(inExpression, inDatabase);
    } else if (!IsNumeric(category)) {
        options.format = inExpression.get_DateTimeSettings();
    }
    smart_ptr<I_Value> value = CreateValue(type, options);
    // A function that declares its array's items gives its column their type and number. Only a function
    // can, and asking its kind first spares every other expression the cast.
    const auto* function = inExpression.get_Kind() == EExprKind::kFunction
                               ? dynamic_cast<const ENode_Func*>(&inExpression)
                               : nullptr;
    if (auto* array = QueryAs<I_ValueArray>(value);
        array && function && function->get_DeclaredItemCount() != 0) {
        array->put_ItemsType(function->get_DeclaredItemsType());
        array->put_DimSize(function->get_DeclaredItemCount());
    }
    const bool hasLength = category == EValueCategory::kString || category == EValueCategory::kBinary;
    const std::uint32_t maxLength =
        hasLength ? inExpression.get_MaxTextLength().value_or(kMaxVarCharLength) : value->get_Allocated();
    return {type, std::move(value), maxLength};
}

I_FieldEx& CreateExpressionField(Table_Derived& ioTable, smart_ptr<ENode> inExpression,
                                 const String& inName) {
    ColumnType type = ColumnTypeOf(*inExpression, DatabaseOf(ioTable));
    smart_ptr<ExpressionField> column;
    if (inExpression->get_IsVolatile()) {
        column = MakeRef<VolatileExpressionField>(inName, type, std::move(inExpression));
    } else {
        column = MakeRef<ExpressionField>(inName, std::move(type), std::move(inExpression));
    }
    ioTable.AddColumn(*column);
    return *column;
}

}  // namespace ork
