/*
 * Gives expression nodes their default behaviour: conversion between the value getters, questions
 * about a whole tree, and batch reads made of single ones. The node's type decides which getter
 * holds the real value, and the others call that one and convert, so a class that overrides none
 * for its type gives NULL. Each evaluation leaves its NULL flag in mIsNull, which has to be read
 * before the node is evaluated again. Texts and values are handed out from buffers that the node
 * makes on demand and reuses, so they last only until the next evaluation or ReleaseBuffers.
 */
#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Array.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/publ/Database/ORK_I_Database.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ZShared/DateTime/DTFormat.h"
#include "ZShared/DateTime/DateTimeText.h"
#include "ZShared/Strings/NumberText.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

using enum EExprType;

/// The longest text of an integer, with room for a sign before an unsigned one.
constexpr std::uint32_t kMaxIntegerResultLength = kMaxIntegerTextLength + 1;

/// What the non-constant arguments agree on; an argument that cannot tell, or a dispute, gives nothing.
template <class Ask>
auto SharedByVariableArgs(const ENode& inNode, Ask inAsk) {
    using Answer = decltype(inAsk(inNode));
    Answer shared{};
    for (const auto& argument : inNode.get_Args()) {
        const Answer answer = inAsk(*argument);
        // A constant without an answer is passed over, but a non-constant argument without one
        // ends the search, as does a second, different answer. With table indexes, 2, 0 from a
        // constant, and 2 give 2, while 2 and 3 give 0.
        if (answer == Answer{} ? !argument->get_IsConstant() : shared != Answer{} && answer != shared) {
            return Answer{};
        }
        shared = answer == Answer{} ? shared : answer;
    }
    return shared;
}

template <class T, class Get>
void ReadOneByOne(const ENode& inNode, std::span<const RecID> inRecIDs, std::span<T> outValues,
                  std::span<std::uint8_t> outNulls, Get inGet) {
    const bool isConstant = inNode.get_IsConstant();
    for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
        // A constant is evaluated once, for the first record, and its value and flag are then
        // copied to the whole batch. An empty batch evaluates nothing.
        if (isConstant && i > 0) {
            std::fill_n(outValues.begin(), inRecIDs.size(), outValues[0]);
            std::fill_n(outNulls.begin(), inRecIDs.size(), outNulls[0]);
            return;
        }
        const T value = inGet(inRecIDs[i]);
        // The flag belongs to the getter call just made, so it is read after it. A NULL item is
        // stored as zero whatever the getter returned.
        outNulls[i] = inNode.get_IsNull();
        outValues[i] = outNulls[i] ? T{} : value;
    }
}

void AppendTemporal(std::int64_t inEncoded, EExprType inType, const DTFormat& inFormat, String& ioText) {
    if (inType == kDate) {
        AppendDate(static_cast<DateEncoded>(inEncoded), inFormat, ioText);
    } else if (inType == kTime) {
        AppendTime(static_cast<TimeEncoded>(inEncoded), inFormat, ioText);
    } else {
        AppendDateTime(inEncoded, inFormat, ioText);
    }
}

}  // namespace

// resultType is the node type for which result was made; ResultValue compares it with mType to
// notice that the type has changed since.
struct ENode::Buffers {
    String text;
    std::string utf8;
    std::vector<std::int64_t> integers;
    std::vector<double> doubles;
    std::vector<std::uint8_t> nulls;
    smart_ptr<I_Value> result;
    EExprType resultType = kNull;
};

ENode::ENode(EExprType inType, Children<ENode> inArgs) : mArgs(std::move(inArgs)), mType(inType) {}

// The NULL flag is not copied: it describes the last evaluation of the other node, and the copy
// has had none.
ENode::ENode(const ENode& inOther)
    : I_Unknown(),
      RefCounted(),
      mArgs(inOther.mArgs),
      mType(inOther.mType),
      mIsUnsigned(inOther.mIsUnsigned) {}

ENode::~ENode() = default;

ENode::Buffers& ENode::get_Buffers() {
    if (!mBuffers) {
        mBuffers = std::make_unique<Buffers>();
    }
    return *mBuffers;
}

// Texts, bytes and values that this node or its arguments handed out from their buffers are
// invalid after this.
void ENode::ReleaseBuffers() {
    mBuffers.reset();
    for (const auto& argument : mArgs) {
        if (argument) {
            argument->ReleaseBuffers();
        }
    }
}

String& ENode::TextBuffer() {
    return get_Buffers().text;
}

namespace {

// The buffer grows but never shrinks: after a batch of 100, a request for 10 gets the first 10
// items with their old contents. A larger request may move the buffer, which invalidates the spans
// given before.
template <class T>
std::span<T> RoomFor(std::vector<T>& ioBuffer, std::size_t inCount) {
    if (ioBuffer.size() < inCount) {
        ioBuffer.resize(inCount);
    }
    return std::span(ioBuffer).first(inCount);
}

}  // namespace

template <>
std::span<std::int64_t> ENode::BatchValues(std::size_t inCount) {
    return RoomFor(get_Buffers().integers, inCount);
}

template <>
std::span<double> ENode::BatchValues(std::size_t inCount) {
    return RoomFor(get_Buffers().doubles, inCount);
}

std::span<std::uint8_t> ENode::BatchNulls(std::size_t inCount) {
    return RoomFor(get_Buffers().nulls, inCount);
}

I_Value& ENode::ResultValue() {
    Buffers& buffers = get_Buffers();
    // A value made for another type could not take what GetValue puts into it, so a change of
    // mType, as Resolve may bring, makes a new one.
    if (!buffers.result || buffers.resultType != mType) {
        const DTFormat* format = IsTemporal(mType) || mType == kArray ? get_DateTimeSettings() : nullptr;
        const EValueType type = mType == kString ? EValueType::kString : get_ValueType();
        buffers.result = CreateValue(type, {.format = format});
        buffers.resultType = mType;
    }
    return *buffers.result;
}

// Resolves the arguments in order and replaces them in mArgs where needed. Null tells the caller
// to keep this node.
smart_ptr<ENode> ENode::Resolve(Environment& ioEnvironment) {
    for (auto& argument : mArgs) {
        ResolveInPlace(argument, ioEnvironment);
    }
    return nullptr;
}

void ResolveInPlace(smart_ptr<ENode>& ioNode, Environment& ioEnvironment) {
    // The old node is let go only after its own Resolve has returned, so it stays alive while it
    // runs.
    if (auto replacement = ioNode->Resolve(ioEnvironment)) {
        ioNode = std::move(replacement);
    }
}

void ENode::Reset() {
    std::ranges::for_each(mArgs, &ENode::Reset);
}

// Text with a known bound becomes a kString column; without one, ValueTypeOf chooses the type. The
// base get_MaxTextLength gives no bound for text, so a class has to override it to get the first
// case.
EValueType ENode::get_ValueType() const {
    if (mType == kString && get_MaxTextLength()) {
        return EValueType::kString;
    }
    return mIsUnsigned ? EValueType::kULLong : ValueTypeOf(mType);
}

bool ENode::get_IsBinary() const {
    return (get_Type() == kString || get_Type() == kNull) &&
           GetTypeCategory(get_ValueType()) == EValueCategory::kBinary;
}

std::optional<std::uint32_t> ENode::get_MaxTextLength() const {
    switch (get_Type()) {
        case kNull: return 0;
        case kInt: return kMaxIntegerResultLength;
        case kDouble:
        case kMoney: return kMaxDoubleTextLength;
        case kDate: return kMaxDateTextLength;
        case kTime: return kMaxTimeTextLength;
        case kDateTime: return kMaxDateTimeTextLength;
        default: return std::nullopt;
    }
}

// GetString and GetTemporal dereference the answer without a test, so an override must not return
// null.
const DTFormat* ENode::get_DateTimeSettings() const {
    const I_Database* database = GetCurrentDb();
    return database ? database->get_DateTimeSettings() : &DTFormat::Default();
}

// Without arguments this is true, so a leaf whose value depends on the record has to override it;
// otherwise a batch read would repeat the first record's value.
bool ENode::get_IsConstant() const {
    return std::ranges::all_of(mArgs, &ENode::get_IsConstant);
}

// Without arguments any_of is false, here and in the similar questions below, so a leaf for which
// the answer is yes has to say so itself.
bool ENode::get_IsVolatile() const {
    return std::ranges::any_of(mArgs, &ENode::get_IsVolatile);
}

bool ENode::get_HasAggregate() const {
    return std::ranges::any_of(mArgs, &ENode::get_HasAggregate);
}

bool ENode::get_HasWindowFunc() const {
    return std::ranges::any_of(mArgs, &ENode::get_HasWindowFunc);
}

bool ENode::get_HasFields() const {
    return std::ranges::any_of(mArgs, &ENode::get_HasFields);
}

bool ENode::UsesField(const I_FieldEx& inField) const {
    return std::ranges::any_of(mArgs, [&](const auto& inArg) { return inArg->UsesField(inField); });
}

// Locks for all arguments or for none. If argument 2 reports a conflict, arguments 1 and 0 are
// unlocked in that order. Argument 2 is not, so an override that answers a conflict must leave
// nothing of its own locked.
std::optional<LockConflict> ENode::LockRecords(const I_RowSet* inRecords, ELockKind inKind,
                                               LockOwner inOwner) {
    for (std::size_t done = 0; done < mArgs.size(); ++done) {
        if (const auto conflict = mArgs[done]->LockRecords(inRecords, inKind, inOwner)) {
            while (done > 0) {
                mArgs[--done]->UnlockRecords(inRecords, inOwner);
            }
            return conflict;
        }
    }
    return std::nullopt;
}

bool ENode::UnlockRecords(const I_RowSet* inRecords, LockOwner inOwner) {
    bool allUnlocked = true;
    for (const auto& argument : mArgs) {
        // The call stands before && so that the remaining arguments are still unlocked after one
        // has failed.
        allUnlocked = argument->UnlockRecords(inRecords, inOwner) && allUnlocked;
    }
    return allUnlocked;
}

void ENode::CollectFields(std::vector<I_FieldEx*>& ioFields) const {
    for (const auto& argument : mArgs) {
        argument->CollectFields(ioFields);
    }
}

I_FieldEx* ENode::get_Field() const {
    return SharedByVariableArgs(*this, [](const ENode& inArg) { return inArg.get_Field(); });
}

std::uint32_t ENode::get_TableIndex() const {
    return SharedByVariableArgs(*this, [](const ENode& inArg) { return inArg.get_TableIndex(); });
}

void ENode::put_DirectRead(bool inDirect) {
    for (const auto& argument : mArgs) {
        argument->put_DirectRead(inDirect);
    }
}

void ENode::put_RecIDs(std::span<const RecID> inRow) {
    for (const auto& argument : mArgs) {
        argument->put_RecIDs(inRow);
    }
}

// Converts from the getter that suits the type, which also sets the NULL flag. An integral type
// ends in NULL here because its class is expected to override this method. GetDouble calls back
// here only for integral types, so the two cannot call each other endlessly.
std::int64_t ENode::GetLLong(RecID inRecID) {
    if (IsReal(mType)) {
        return TruncateToInteger(GetDouble(inRecID));
    }
    if (mType == kString) {
        return TextToInteger(GetString(inRecID));
    }
    return mType == kVariant ? GetValue(inRecID).get_LLong() : Answer<std::int64_t>(std::nullopt);
}

double ENode::GetDouble(RecID inRecID) {
    if (IsIntegral(mType)) {
        const std::int64_t number = GetLLong(inRecID);
        // With all 64 bits set, the number is -1 as signed but 18446744073709551615 as unsigned,
        // so the sign has to be settled before the conversion to double.
        return mIsUnsigned ? static_cast<double>(static_cast<std::uint64_t>(number))
                           : static_cast<double>(number);
    }
    if (mType == kString) {
        return TextToDouble(GetString(inRecID));
    }
    return mType == kVariant ? GetValue(inRecID).get_Double() : Answer<double>(std::nullopt);
}

// The result is a view of the node's text buffer, which the next call overwrites. In the numeric
// cases the number is fetched before the buffer is cleared, so text that its getter may have left
// there does not end up in the result.
std::u16string_view ENode::GetString(RecID inRecID) {
    String& text = TextBuffer();
    if (IsIntegral(mType)) {
        const std::int64_t number = GetLLong(inRecID);
        text.clear();
        if (IsTemporal(mType)) {
            AppendTemporal(number, mType, *get_DateTimeSettings(), text);
        } else if (mIsUnsigned) {
            text.addULLong(static_cast<std::uint64_t>(number));
        } else {
            text.addLLong(number);
        }
    } else if (IsReal(mType)) {
        const double number = GetDouble(inRecID);
        text.clear();
        text.addDouble(number);
    } else if (mType == kVariant) {
        text = GetValue(inRecID).get_String();
    } else if (const auto array = mType == kArray ? GetArray(inRecID) : nullptr) {
        text = ArrayNodeToText(*array);
    } else {
        mIsNull = true;
    }
    // A NULL number has still been written, as 0 for instance; the flag is what turns it into an
    // empty view.
    return mIsNull ? std::u16string_view() : text.view();
}

// Fills the one value that the node keeps and returns a reference to it, so the next call changes
// what an earlier caller still holds. A variant has no case here and gives NULL: its class has to
// override this method, on which the other getters rely for variants.
const I_Value& ENode::GetValue(RecID inRecID) {
    I_Value& result = ResultValue();
    if (IsIntegral(mType)) {
        result.put_LLong(TryLLong(inRecID).value_or(0));
    } else if (IsReal(mType)) {
        result.put_Double(TryDouble(inRecID).value_or(0));
    } else if (mType == kString) {
        result.put_String(GetString(inRecID));
    } else if (const auto array = mType == kArray ? GetArray(inRecID) : nullptr) {
        array->CopyTo(*QueryAs<I_ValueArray>(&result));
    } else {
        mIsNull = true;
    }
    // The value is reused, so this also clears the mark that a NULL in the record before has left.
    result.put_IsNull(mIsNull);
    return result;
}

bool ENode::IsTrue(RecID inRecID) {
    // Anything not integral is tested as a double, because 0.5 is true but would be cut to 0 as an
    // integer. The flag is read afterwards, and NULL counts as not true.
    const bool isNonZero = IsIntegral(get_Type()) ? GetLLong(inRecID) != 0 : GetDouble(inRecID) != 0;
    return isNonZero && !mIsNull;
}

std::span<const std::byte> ENode::GetBytes(RecID inRecID) {
    if (get_IsBinary() || get_Type() == kVariant) {
        const I_Value& value = Unwrap(GetValue(inRecID));
        if (value.get_Category() == EValueCategory::kBinary) {
            return std::as_bytes(value.get_Data());
        }
    }
    // A variant that holds no bytes comes here too and is evaluated a second time, as text. The
    // UTF-8 has its own buffer because the view may point into the text buffer.
    const std::u16string_view text = GetString(inRecID);
    std::string& utf8 = get_Buffers().utf8;
    utf8.clear();
    AppendUtf8(text, utf8);
    return std::as_bytes(std::span(utf8));
}

// Only a variant can give an array here; a node of type kArray has to override this. The flag is
// set both ways, and GetString and GetValue rely on it.
smart_ptr<ENode_Array> ENode::GetArray(RecID inRecID) {
    auto array = mType == kVariant ? CreateArrayNodeFromValue(GetValue(inRecID)) : nullptr;
    mIsNull = !array;
    return array;
}

std::int64_t ENode::GetTemporal(RecID inRecID, EExprType inType, const DTFormat* inFormat) {
    const auto parse = [&](std::u16string_view inText) -> std::int64_t {
        const DTFormat& format = *(inFormat ? inFormat : get_DateTimeSettings());
        if (inType == kDate) {
            return ParseDate(inText, format);
        }
        return inType == kTime ? ParseTime(inText, format) : ParseDateTime(inText, format);
    };
    if (get_Type() == kString) {
        return parse(GetString(inRecID));
    }
    if (get_Type() != kVariant) {
        return ConvertTemporal(GetLLong(inRecID), get_Type(), inType);
    }
    // The type of a variant is known only from the value that it holds, so text is parsed and the
    // rest converted from the held type.
    const I_Value& held = Unwrap(GetValue(inRecID));
    return held.get_Category() == EValueCategory::kString
               ? parse(held.get_TextView())
               : ConvertTemporal(held.get_LLong(), ExprTypeOf(held.get_Type()), inType);
}

// Evaluates only for the flag and drops the value. Numbers use their own getter, which spares
// building a value object.
bool ENode::EvaluatesToNull(RecID inRecID) {
    const EExprType type = get_Type();
    if (IsIntegral(type)) {
        GetLLong(inRecID);
    } else if (IsReal(type)) {
        GetDouble(inRecID);
    } else {
        GetValue(inRecID);
    }
    return mIsNull;
}

void ENode::ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                         std::span<std::uint8_t> outNulls) {
    ReadOneByOne(*this, inRecIDs, outValues, outNulls, [&](RecID inRecID) { return GetLLong(inRecID); });
}

void ENode::ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                        std::span<std::uint8_t> outNulls) {
    ReadOneByOne(*this, inRecIDs, outValues, outNulls, [&](RecID inRecID) { return GetDouble(inRecID); });
}

void ENode::ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                      std::span<std::uint8_t> outNulls) {
    outTexts.Clear();
    for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
        // A NULL still appends an empty text, so that the texts stay in step with inRecIDs and
        // outNulls. Unlike the number batches, a constant is evaluated here for each record.
        outTexts.Append(TryString(inRecIDs[i]).value_or(u""));
        outNulls[i] = mIsNull;
    }
}

}  // namespace ork
