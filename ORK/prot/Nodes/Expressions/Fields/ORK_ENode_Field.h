#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_OnValue.h"

namespace ork {

class I_FldBlobEx;

/// Which image of a record a field is read from.
enum class ETriggerReferencing { kNone = 0, kNew = 1, kOld = 2 };

/// Base of the nodes that read a record of one of the statement's tables.
class ENode_OnRecord : public ENode_OnValue {
public:
    bool get_IsConstant() const final { return false; }
    bool get_HasFields() const final { return true; }

    std::uint32_t get_TableIndex() const final { return mTableIndex; }
    void put_TableIndex(std::uint32_t inIndex) { mTableIndex = inIndex; }

    void put_RecIDs(std::span<const RecID> inRow) final;

protected:
    using ENode_OnValue::ENode_OnValue;

    /// Whether RecID 0 stands for a row of a join, and this node's record in that row.
    bool get_IsOnJoinRow() const { return mJoinRecID != nullptr; }
    RecID get_JoinRecID() const { return *mJoinRecID; }

private:
    std::uint32_t mTableIndex = 0;
    const RecID* mJoinRecID = nullptr;
};

/// Reads one field, which outlives the node. A stored record is read beside the table's record buffer.
/// Of a BLOB, PICTURE or JSONB field it gives the data, as a binary value.
class ENode_Field final : public ENode_OnRecord {
public:
    explicit ENode_Field(I_FieldEx& inField, ETriggerReferencing inReferencing = ETriggerReferencing::kNone);

    /// The field that is read, and the one that the node was made for.
    I_FieldEx* get_Field() const override { return mpField; }
    I_FieldEx& get_InitialField() const { return mInitialField; }

    /// Reads another field from now on: the column that stands for the first one in a derived table.
    void Rebind(I_FieldEx& inField);

    /// The table name or alias as the statement wrote it.
    String mTableAlias;

    /// The position from 1 in a GROUP BY list with ROLLUP; otherwise 0.
    std::uint32_t mRollupIndex = 0;

    /// The subscript, when the node is the target `column[subscript]` of an assignment.
    smart_ptr<ENode> mIndexExpr;

    /// False for the images of a trigger and for old values, which no search of the column finds.
    bool ReadsStoredRecords() const { return mReferencing == ETriggerReferencing::kNone && !mDirectRead; }
    /// Whether the batch reads go straight to the field's column.
    bool ReadsColumn() const;

    /// Throws unless the field may be assigned to in the trigger body that is being prepared.
    void CheckTriggerAssignment(const Environment& inEnvironment) const;

    /// A getter for the size of the value in bytes. It reads no BLOB's data.
    std::uint32_t GetSize(RecID inRecID);

    /// GetValue, but of a BLOB only the first bytes are read.
    const I_Value& GetValueStart(RecID inRecID, std::uint32_t inMaxBytes);

    EExprKind get_Kind() const override { return EExprKind::kField; }
    const I_Collator* get_Collator() const override;
    const DTFormat* get_DateTimeSettings() const override;
    bool get_HasWindowFunc() const override;
    bool UsesField(const I_FieldEx& inField) const override { return &inField == mpField; }
    void CollectFields(std::vector<I_FieldEx*>& ioFields) const override;
    void put_DirectRead(bool inDirect) override { mDirectRead = inDirect; }

    void ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                      std::span<std::uint8_t> outNulls) override;
    void ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                     std::span<std::uint8_t> outNulls) override;
    void ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                   std::span<std::uint8_t> outNulls) override;

private:
    const I_Value& Load(RecID inRecID) override;
    const I_Value& LoadWithoutBlobData(RecID& ioRecID);
    const I_Value& LoadFieldValue(RecID inRecID);
    const I_Value& LoadBlobData(RecID inRecID, std::uint32_t inMaxBytes = UINT32_MAX);
    std::uint32_t GetBlobSize(RecID inRecID) const;
    bool ReadsBlobBuffer(RecID inRecID) const;

    I_FieldEx& mInitialField;
    I_FieldEx* mpField = nullptr;
    I_FldBlobEx* mBlob = nullptr;
    smart_ptr<I_Value> mValue;
    smart_ptr<I_Value> mBlobData;
    ETriggerReferencing mReferencing;
    bool mDirectRead = false;
    bool mIsLoading = false;
};

/// A node for a field of the table at position inTableIndex among the statement's tables.
smart_ptr<ENode_Field> CreateENodeField(I_FieldEx& inField, std::uint32_t inTableIndex = 0,
                                        ETriggerReferencing inReferencing = ETriggerReferencing::kNone);

/// The node as a field node, or null when it is none.
inline ENode_Field* AsFieldNode(ENode& inNode) {
    return inNode.get_Kind() == EExprKind::kField ? static_cast<ENode_Field*>(&inNode) : nullptr;
}

}  // namespace ork
