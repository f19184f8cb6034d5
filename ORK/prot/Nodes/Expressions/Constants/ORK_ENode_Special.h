#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ZShared/DateTime/DateTime.h"

namespace ork {

class ArraySet;

/// A word that stands where a value may, for the statement to recognise. It evaluates to NULL.
class ENode_Marker final : public Cloneable<ENode_Marker, ENode> {
public:
    enum class EWord { kDefault, kValue, kUser, kSessionUser, kSystemUser };

    explicit ENode_Marker(EWord inWord) : mWord(inWord) {}

    EWord get_Word() const { return mWord; }
    EConstKind get_ConstKind() const override {
        return mWord == EWord::kDefault ? EConstKind::kDefault : EConstKind::kNone;
    }

private:
    EWord mWord;
};

/// CURRENT_TIMESTAMP, or the date or the time of it. Each evaluation reads the clock.
class ENode_Current_TimeStamp final : public Cloneable<ENode_Current_TimeStamp, ENode> {
public:
    explicit ENode_Current_TimeStamp(EExprType inType = EExprType::kDateTime) : Cloneable(inType) {}

    bool get_IsVolatile() const override { return true; }
    std::int64_t GetLLong(RecID) override;
};

/// CURRENT_USER: the user of the calling connection.
class ENode_Current_User final : public Cloneable<ENode_Current_User, ENode> {
public:
    ENode_Current_User() : Cloneable(EExprType::kString) {}

    std::u16string_view GetString(RecID) override;
};

/// The period of a schedule: a count of units. It is read by what it belongs to, and evaluates to NULL.
class ENode_TimeInterval final : public Cloneable<ENode_TimeInterval, ENode> {
public:
    ENode_TimeInterval(std::uint16_t inCount, ETimeIntervalType inUnit) : mCount(inCount), mUnit(inUnit) {}

    std::uint16_t get_IntervalValue() const { return mCount; }
    ETimeIntervalType get_IntervalUnit() const { return mUnit; }

private:
    std::uint16_t mCount;
    ETimeIntervalType mUnit;
};

/// Gives record n the n-th number of a list, which its maker may go on filling; NULL beyond its end.
class ENode_Storage final : public Cloneable<ENode_Storage, ENode> {
public:
    explicit ENode_Storage(smart_ptr<ArraySet> inNumbers)
        : Cloneable(EExprType::kInt), mNumbers(std::move(inNumbers)) {}

    /// The record that RecID 0 stands for, until another one is read.
    void put_CurrentRecID(RecID inRecID) { mPosition = inRecID; }

    bool get_IsConstant() const override { return false; }
    EValueType get_ValueType() const override { return EValueType::kLong; }
    std::int64_t GetLLong(RecID inRecID) override;

private:
    smart_ptr<ArraySet> mNumbers;
    RecID mPosition = 0;
};

}  // namespace ork
