/*
 * Builds the constant nodes of an expression and settles their types, kinds and date formats. A
 * general constant takes all this from the value it holds, a hex string keeps its bytes and its
 * number side by side, and a date literal stays text until Resolve turns it into a value.
 */
#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"

#include <charconv>
#include <cstring>

#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

std::uint32_t ParseHexSaturating(std::string_view inDigits) {
    std::uint32_t number = 0;
    // On overflow from_chars leaves number at 0, so the error code has to be checked: FF gives
    // 255, but 1FFFFFFFF gives UINT32_MAX. Empty input gives 0.
    const auto parsed = std::from_chars(inDigits.data(), inDigits.data() + inDigits.size(), number, 16);
    return parsed.ec == std::errc::result_out_of_range ? UINT32_MAX : number;
}

}  // namespace

// A kULLong value arrives as the same bits in a signed number: 2^64 - 1 comes in as -1 and is
// marked unsigned, 5 is not.
ENode_Int::ENode_Int(std::int64_t inValue, EValueType inType)
    : Cloneable(EExprType::kInt), mValue(inValue), mValueType(inType) {
    // Below the sign bit, the signed reading is the same number and the cheaper one to compare.
    mIsUnsigned = inType == EValueType::kULLong && inValue < 0;
}

void ENode_Const::put_Value(smart_ptr<I_Value> inValue) {
    mValue = std::move(inValue);
    // Runs before the branches below, so that the types they set for null, enum and string values
    // are the ones that stay.
    DescribeAs(Load(0));
    if (!mValue) {
        mType = EExprType::kNull;
    } else if (mValue->get_Category() == EValueCategory::kEnum) {
        mType = EExprType::kEnum;
    } else if (mValue->get_Category() == EValueCategory::kString) {
        mType = EExprType::kString;
        mMaxTextLength = mValue->get_Length();
    }
}

EExprKind ENode_Const::get_Kind() const {
    if (IsIntegral(mType)) {
        return EExprKind::kInteger;
    }
    if (IsReal(mType)) {
        return EExprKind::kDouble;
    }
    if (mType == EExprType::kString) {
        return EExprKind::kString;
    }
    return mType == EExprType::kVariant ? EExprKind::kVariant : EExprKind::kOther;
}

const DTFormat* ENode_Const::get_DateTimeSettings() const {
    return IsTemporal(mType) ? mValue->get_DTFormat() : ENode::get_DateTimeSettings();
}

// A BLOB's bytes are held in a kFixedBinary value, while mValueType keeps the type that was asked
// for.
ENode_HexStr::ENode_HexStr(std::string_view inDigits, EValueType inType)
    : Cloneable(EExprType::kString),
      mBytes(CreateValue(inType == EValueType::kBLOB ? EValueType::kFixedBinary : inType)),
      mValueType(inType),
      mNumber(ParseHexSaturating(inDigits)) {
    mBytes->put_Utf8(inDigits);
}

std::optional<std::uint32_t> ENode_HexStr::get_MaxTextLength() const {
    // An upper bound: GetString makes one character of every two bytes.
    return mBytes->get_ByteLength();
}

std::u16string_view ENode_HexStr::GetString(RecID) {
    const auto bytes = mBytes->get_Data();
    // An odd last byte is dropped: 5 bytes give 2 units, and 4 bytes are copied.
    const std::size_t units = bytes.size() / sizeof(char16_t);
    char16_t* text = TextBuffer().getBuffer(static_cast<int>(units));
    if (units > 0) {
        std::memcpy(text, bytes.data(), units * sizeof(char16_t));
    }
    return AnswerNotNull(std::u16string_view(text, units));
}

smart_ptr<ENode> ENode_DateTime::Resolve(Environment& ioEnvironment) {
    // Set first because the parsing below uses it. Without a database it is null, and
    // get_DateTimeSettings falls back to the base class.
    mFormat = ioEnvironment.mpDatabase ? ioEnvironment.mpDatabase->get_DateTimeSettings() : nullptr;
    mValue = ENode_Str(mText).GetTemporal(0, mType, mFormat);
    return nullptr;
}

const DTFormat* ENode_DateTime::get_DateTimeSettings() const {
    return mFormat ? mFormat : ENode::get_DateTimeSettings();
}

smart_ptr<ENode> CreateENodeFromValue(const I_Value& inValue) {
    // The node gets its own clone, so inValue need not outlive it.
    return MakeRef<ENode_Const>(inValue.Clone());
}

}  // namespace ork
