// CURRVAL, NEXTVAL and SETVAL, in six kinds. A sequence only counts; a kind says what the count stands for.

#include <cmath>
#include <limits>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/prot/Nodes/Functions/DateTime/ORK_ENode_Func_DateTime.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionTable.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_I_Goods.h"
#include "ORK/publ/Schema/ORK_I_Sequence.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

using Count = std::int64_t;

/// The argument of a SET function that gives the new value.
constexpr std::size_t kNewValueArg = 1;

// A kind is a result family with three more operations: FromCount and ToCount, which give nothing for what
// they cannot translate, and ReadNewValue.

class IntegerKind : public ENode_Func_Int {
public:
    using ENode_Func_Int::ENode_Func_Int;

protected:
    using Value = std::int64_t;

    static std::optional<Value> FromCount(Count inCount) { return inCount; }
    static std::optional<Count> ToCount(Value inValue) { return inValue; }
    std::optional<Value> ReadNewValue(RecID inRecID) { return Arg(kNewValueArg).TryLLong(inRecID); }
};

/// Counts tenths.
class DoubleKind : public ENode_Func_Double {
public:
    using ENode_Func_Double::ENode_Func_Double;

protected:
    using Value = double;

    static std::optional<Value> FromCount(Count inCount) { return static_cast<double>(inCount) * kTenth; }

    /// Rounds up, but not for the noise that doubles add to a whole tenth.
    static std::optional<Count> ToCount(Value inValue) {
        constexpr double kNoise = 4 * std::numeric_limits<double>::epsilon();
        const double tenths = inValue / kTenth;
        if (!FitsInteger(tenths)) {
            return std::nullopt;
        }
        const double nearest = std::round(tenths);
        const bool isWhole = std::fabs(tenths - nearest) <= kNoise * std::fabs(nearest);
        return static_cast<Count>(isWhole ? nearest : std::ceil(tenths));
    }

    std::optional<Value> ReadNewValue(RecID inRecID) { return Arg(kNewValueArg).TryDouble(inRecID); }

private:
    static constexpr double kTenth = 0.1;
};

/// Dates count days from 1970-01-01, in the low 32 bits. Times and date-times count seconds from 00:00:01 of
/// that day. No time zone comes into it.
template <EExprType kType>
class TemporalKind : public ENode_Func_DateTime<> {
public:
    explicit TemporalKind(const FunctionDescriptor& inDescriptor)
        : ENode_Func_DateTime(inDescriptor, {}, kType) {}

protected:
    using Value = std::int64_t;

    void OnResolved(Environment&) override {
        if (get_ArgCount() > kNewValueArg) {
            CheckDateArg(kNewValueArg);
        }
    }

    static std::optional<Value> FromCount(Count inCount) {
        if (kType == EExprType::kDate) {
            return ToValue(AddDays(kOrigin, static_cast<std::int32_t>(inCount)));
        }
        return ToValue(AddSeconds(kOrigin, kType == EExprType::kTime ? inCount % kSecondsPerDay : inCount));
    }

    static std::optional<Count> ToCount(Value inValue) {
        if (kType == EExprType::kDate) {
            return ToEpochSeconds(CompleteMoment(inValue, kType)) / kSecondsPerDay;
        }
        const Count seconds =
            kType == EExprType::kTime ? GetSecondOfDay(TimeOf(inValue)) : ToEpochSeconds(inValue);
        return seconds - ToEpochSeconds(kOrigin);
    }

    std::optional<Value> ReadNewValue(RecID inRecID) {
        return ToValue(ReadDateTimeArg(kNewValueArg, inRecID));
    }

private:
    static constexpr DateTimeEncoded kOrigin = EncodeDateTime(DateOf(kUnixEpoch), EncodeTime({.seconds = 1}));

    static std::optional<Value> ToValue(Moment inMoment) {
        return inMoment ? std::optional(ConvertTemporal(*inMoment, EExprType::kDateTime, kType))
                        : std::nullopt;
    }
};

/// The low 32 bits, without their sign, count the letters by which the alphabet is rotated.
class StringKind : public ENode_Func_String {
public:
    using ENode_Func_String::ENode_Func_String;

    std::optional<std::uint32_t> get_MaxTextLength() const override {
        return get_ArgCount() > kNewValueArg ? Arg(kNewValueArg).get_MaxTextLength() : kLetterCount;
    }

protected:
    using Value = std::u16string_view;

    static std::optional<Value> FromCount(Count inCount) {
        return kAlphabetTwice.substr(std::abs(static_cast<std::int32_t>(inCount) % kLetterCount),
                                     kLetterCount);
    }

    /// Only the first character matters.
    static std::optional<Count> ToCount(Value inValue) {
        const std::size_t position = inValue.empty() ? Value::npos : kAlphabetTwice.find(inValue.front());
        return position == Value::npos ? std::nullopt : std::optional<Count>(position);
    }

    std::optional<Value> ReadNewValue(RecID inRecID) { return Arg(kNewValueArg).TryString(inRecID); }

private:
    static constexpr std::int32_t kLetterCount = 26;
    static constexpr Value kAlphabetTwice = u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz";
};

enum class ESequenceOperation { kCurrent, kNext, kSet };

struct SequenceFunction {
    FunctionNames names;
    FunctionDescriptor descriptor;
    ESequenceOperation operation;
};

/// Every evaluation performs the operation once. A sequence named by a literal is found when the node is
/// resolved, and the statement then depends on it.
template <class Kind>
class ENode_Func_Seq final : public Cloneable<ENode_Func_Seq<Kind>, Kind> {
public:
    explicit ENode_Func_Seq(const SequenceFunction& inFunction)
        : ENode_Func_Seq::Cloneable(inFunction.descriptor), mOperation(inFunction.operation) {}

    bool get_IsVolatile() const override { return true; }

    /// The plain CURRVAL counts as constant, so that a condition can look it up in an index.
    bool get_IsConstant() const override {
        const bool isCurrVal = std::same_as<Kind, IntegerKind> && mOperation == ESequenceOperation::kCurrent;
        return isCurrVal && Kind::get_IsConstant();
    }

private:
    using Value = typename Kind::Value;

    void OnResolved(Environment& ioEnvironment) override {
        if (dynamic_cast<const ENode_Str*>(&this->Arg(0))) {
            mSequence = &FindSequence(0);
            ioEnvironment.AddGoods(*QueryAs<I_Goods>(mSequence));
        }
        Kind::OnResolved(ioEnvironment);
    }

    std::optional<Value> Calculate(RecID inRecID) override {
        I_Sequence& sequence = mSequence ? *mSequence : FindSequence(inRecID);
        switch (mOperation) {
            case ESequenceOperation::kCurrent: return Kind::FromCount(sequence.get_LastValue());
            case ESequenceOperation::kNext: return Kind::FromCount(sequence.NextValue());
            case ESequenceOperation::kSet: break;
        }
        return Set(sequence, inRecID);
    }

    std::optional<Value> Set(I_Sequence& ioSequence, RecID inRecID) {
        const std::optional<Value> value = this->ReadNewValue(inRecID);
        const std::optional<Count> count = value ? Kind::ToCount(*value) : std::nullopt;
        if (!count) {
            return std::nullopt;
        }
        ioSequence.put_CurrentValue(*count);
        return value;
    }

    I_Sequence& FindSequence(RecID inRecID) {
        const String name = this->Arg(0).GetString(inRecID);
        const I_DatabaseEx* database = this->get_Database();
        I_Sequence* sequence = database ? database->FindSequence(name) : nullptr;
        if (!sequence) {
            throw xSequenceError(ERR_SEQUENCE_NOT_FOUND, name);
        }
        return *sequence;
    }

    ESequenceOperation mOperation;
    smart_ptr<I_Sequence> mSequence;
};

constexpr SequenceFunction Curr(std::string_view inSqlName, std::string_view inName,
                                EFuncCategory inCategory) {
    constexpr std::string_view kHelp =
        "Returns the value most recently obtained by nextval for this sequence in the current session. (An "
        "error is reported if nextval has never been called for this sequence in this session.)";
    return {{inSqlName}, {inName, inCategory, 1, 1, "sequence_name", kHelp}, ESequenceOperation::kCurrent};
}

constexpr SequenceFunction Next(std::string_view inSqlName, std::string_view inName,
                                EFuncCategory inCategory) {
    constexpr std::string_view kHelp =
        "Advance the sequence object to its next value and return that value. This is done atomically: even "
        "if multiple sessions execute nextval concurrently, each will safely receive a distinct sequence "
        "value.";
    return {{inSqlName}, {inName, inCategory, 1, 1, "sequence_name", kHelp}, ESequenceOperation::kNext};
}

constexpr SequenceFunction Set(std::string_view inSqlName, std::string_view inName, EFuncCategory inCategory,
                               std::string_view inParams) {
    constexpr std::string_view kHelp = "Reset the sequence object's counter value. ";
    return {{inSqlName}, {inName, inCategory, 2, 2, inParams, kHelp}, ESequenceOperation::kSet};
}

using enum EFuncCategory;

constexpr SequenceFunction kIntegerFunctions[] = {
    Curr("currval", "CurrVal", kNumeric),
    Next("nextval", "NextVal", kNumeric),
    Set("setval", "SetVal", kNumeric, "sequence_name, new_value"),
};

constexpr SequenceFunction kDoubleFunctions[] = {
    Curr("currdoubleval", "CurrDoubleVal", kNumeric),
    Next("nextdoubleval", "NextDoubleVal", kNumeric),
    Set("setdoubleval", "SetDoubleVal", kNumeric, "sequence_name, new_double_value"),
};

constexpr SequenceFunction kDateFunctions[] = {
    Curr("currdateval", "CurrDateVal", kDateTime),
    Next("nextdateval", "NextDateVal", kDateTime),
    Set("setdateval", "SetDateVal", kDateTime, "sequence_name, new_date_value"),
};

constexpr SequenceFunction kTimeFunctions[] = {
    Curr("currtimeval", "CurrTimeVal", kDateTime),
    Next("nexttimeval", "NextTimeVal", kDateTime),
    Set("settimeval", "SetTimeVal", kDateTime, "sequence_name, new_time_value"),
};

constexpr SequenceFunction kDateTimeFunctions[] = {
    Curr("currdatetimeval", "CurrDateTimeVal", kDateTime),
    Next("nextdatetimeval", "NextDateTimeVal", kDateTime),
    Set("setdatetimeval", "SetDateTimeVal", kDateTime, "sequence_name, new_datetime_value"),
};

constexpr SequenceFunction kStringFunctions[] = {
    Curr("currstringval", "CurrStringVal", kString),
    Next("nextstringval", "NextStringVal", kString),
    Set("setstringval", "SetStringVal", kString, "sequence_name, new_string_value"),
};

}  // namespace

void RegisterSequenceFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_Seq<IntegerKind>>(ioMap, kIntegerFunctions);
    RegisterTable<ENode_Func_Seq<DoubleKind>>(ioMap, kDoubleFunctions);
    RegisterTable<ENode_Func_Seq<TemporalKind<EExprType::kDate>>>(ioMap, kDateFunctions);
    RegisterTable<ENode_Func_Seq<TemporalKind<EExprType::kTime>>>(ioMap, kTimeFunctions);
    RegisterTable<ENode_Func_Seq<TemporalKind<EExprType::kDateTime>>>(ioMap, kDateTimeFunctions);
    RegisterTable<ENode_Func_Seq<StringKind>>(ioMap, kStringFunctions);
}

}  // namespace ork
