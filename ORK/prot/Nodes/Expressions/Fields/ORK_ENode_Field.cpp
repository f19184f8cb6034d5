#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/publ/Field/ORK_FieldRules.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Values/Value_Raw.h"

namespace ork {

void ENode_OnRecord::put_RecIDs(std::span<const RecID> inRow) {
    mJoinRecID = mTableIndex != 0 && mTableIndex <= inRow.size() ? &inRow[mTableIndex - 1] : nullptr;
}

ENode_Field::ENode_Field(I_FieldEx& inField, ETriggerReferencing inReferencing)
    : mInitialField(inField), mReferencing(inReferencing) {
    Rebind(inField);
}

void ENode_Field::Rebind(I_FieldEx& inField) {
    mpField = &inField;
    mValue = inField.get_Value()->Clone(false);
    mValue->put_IsNullable(true);

    DescribeAs(*mValue);
    mValueType = inField.get_Type();
    mType = ExprTypeOf(mValueType);
    mIsUnsigned = mValueType == EValueType::kULLong || mValueType == EValueType::kOID;

    const bool holdsReference = IsBlobType(mValueType) || mValueType == EValueType::kJSONB;
    mBlob = holdsReference ? QueryAs<I_FldBlobEx>(&inField) : nullptr;
    if (mBlob) {
        mBlobData = MakeRef<Value_Raw>(true, 0, mValueType);
        mMaxTextLength.reset();
    }
}

const I_Value& ENode_Field::Load(RecID inRecID) {
    const I_Value& value = LoadWithoutBlobData(inRecID);
    return mBlob && !value.get_IsNull() ? LoadBlobData(inRecID) : value;
}

const I_Value& ENode_Field::GetValueStart(RecID inRecID, std::uint32_t inMaxBytes) {
    const I_Value& value = LoadWithoutBlobData(inRecID);
    mIsNull = value.get_IsNull();
    return mBlob && !mIsNull ? LoadBlobData(inRecID, inMaxBytes) : value;
}

std::uint32_t ENode_Field::GetSize(RecID inRecID) {
    const I_Value& value = LoadWithoutBlobData(inRecID);
    mIsNull = value.get_IsNull();
    if (!mBlob) {
        return GetValueSize(value);
    }
    return mIsNull ? 0 : GetBlobSize(inRecID);
}

/// On a join row, ioRecID becomes this node's record of that row.
const I_Value& ENode_Field::LoadWithoutBlobData(RecID& ioRecID) {
    if (ioRecID == 0 && get_IsOnJoinRow()) {
        ioRecID = get_JoinRecID();
        if (ioRecID == 0) {
            mValue->put_IsNull(true);
            return *mValue;
        }
    }
    return LoadFieldValue(ioRecID);
}

const I_Value& ENode_Field::LoadFieldValue(RecID inRecID) {
    // A calculated field that reads itself ends here.
    if (mIsLoading) {
        return GetNullValue();
    }
    const StValue loading(mIsLoading, true);

    if (mReferencing == ETriggerReferencing::kOld) {
        return *mpField->get_OldValue(0);
    }
    if (mDirectRead) {
        return *mpField->get_OldValue(inRecID);
    }
    if (inRecID == 0 || mReferencing == ETriggerReferencing::kNew) {
        return *mpField->get_Value();
    }
    mpField->ReadValue(inRecID, *mValue);
    return *mValue;
}

const I_Value& ENode_Field::LoadBlobData(RecID inRecID, std::uint32_t inMaxBytes) {
    const auto data = static_cast<Value_Raw&>(*mBlobData).Resize(std::min(GetBlobSize(inRecID), inMaxBytes));
    if (ReadsBlobBuffer(inRecID)) {
        mBlob->ReadData(data);
    } else {
        mBlob->ReadRecordData(inRecID, data);
    }
    return *mBlobData;
}

std::uint32_t ENode_Field::GetBlobSize(RecID inRecID) const {
    return ReadsBlobBuffer(inRecID) ? mBlob->get_DataSize() : mBlob->GetRecordDataSize(inRecID);
}

bool ENode_Field::ReadsBlobBuffer(RecID inRecID) const {
    return inRecID == 0 || mReferencing == ETriggerReferencing::kNew;
}

bool ENode_Field::ReadsColumn() const {
    return ReadsStoredRecords() && !mBlob && mType != EExprType::kArray && mType != EExprType::kVariant;
}

void ENode_Field::ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                               std::span<std::uint8_t> outNulls) {
    ReadsColumn() ? mpField->ReadIntegers(inRecIDs, outValues, outNulls)
                  : ENode::ReadIntegers(inRecIDs, outValues, outNulls);
}

void ENode_Field::ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                              std::span<std::uint8_t> outNulls) {
    ReadsColumn() ? mpField->ReadDoubles(inRecIDs, outValues, outNulls)
                  : ENode::ReadDoubles(inRecIDs, outValues, outNulls);
}

void ENode_Field::ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                            std::span<std::uint8_t> outNulls) {
    ReadsColumn() ? mpField->ReadTexts(inRecIDs, outTexts, outNulls)
                  : ENode::ReadTexts(inRecIDs, outTexts, outNulls);
}

const I_Collator* ENode_Field::get_Collator() const {
    return mValue->get_Collator();
}

const DTFormat* ENode_Field::get_DateTimeSettings() const {
    const DTFormat* format = mValue->get_DTFormat();
    return format ? format : ENode::get_DateTimeSettings();
}

bool ENode_Field::get_HasWindowFunc() const {
    const I_Method* method = mpField->get_Method();
    const I_ENode* expression = method ? method->get_Expression() : nullptr;
    return expression && !expression->UsesField(*mpField) && expression->get_HasWindowFunc();
}

void ENode_Field::CollectFields(std::vector<I_FieldEx*>& ioFields) const {
    if (std::ranges::find(ioFields, mpField) == ioFields.end()) {
        ioFields.push_back(mpField);
    }
}

void ENode_Field::CheckTriggerAssignment(const Environment& inEnvironment) const {
    const I_Trigger* trigger = inEnvironment.mpTrigger;
    if (!trigger) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Assign expression to field outside trigger body");
    }
    switch (trigger->get_ActionTime()) {
        case ETriggerTime::kUnknown: throw xTriggerError(ERR_TRIGGER_TIME, trigger->get_Name(), "NONE");
        case ETriggerTime::kAfter: throw xTriggerError(ERR_TRIGGER_TIME, trigger->get_Name(), "AFTER");
        case ETriggerTime::kInsteadOf:
            throw xTriggerError(ERR_TRIGGER_TIME, trigger->get_Name(), "INSTEAD OF");
        case ETriggerTime::kBefore: break;
    }
    if (mReferencing != ETriggerReferencing::kNew) {
        throw xTriggerError(ERR_TRIGGER_ALIAS_ERROR, trigger->get_Name(), "OLD", "assignment");
    }
    if (trigger->get_Events() & kOnDelete) {
        throw xTriggerError(ERR_TRIGGER_ALIAS_ERROR, trigger->get_Name(), "NEW", "on delete");
    }
}

smart_ptr<ENode_Field> CreateENodeField(I_FieldEx& inField, std::uint32_t inTableIndex,
                                        ETriggerReferencing inReferencing) {
    auto node = MakeRef<ENode_Field>(inField, inReferencing);
    const bool keepsOldValue =
        node->get_Type() != EExprType::kNull && node->get_Type() != EExprType::kVariant;
    if (inReferencing == ETriggerReferencing::kOld && !keepsOldValue) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using OLD alias against BLOB field");
    }
    node->put_TableIndex(inTableIndex);
    return node;
}

}  // namespace ork
