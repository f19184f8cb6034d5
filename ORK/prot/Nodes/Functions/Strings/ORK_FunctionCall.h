#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"

namespace ork {

/// A text, or empty for NULL.
using NullableText = std::optional<std::u16string_view>;

inline constexpr std::u16string_view kDefaultDelimiter = u",";

/// The longest text that a function builds, in UTF-16 units, and the bound of the lengths that a statement's
/// types are given from.
inline constexpr std::uint64_t kMaxResultLength = 1 << 28;

/// The longest text that a function may build in this process, kMaxResultLength unless a host that cannot let
/// one statement take that much memory has set less. Types keep the bounds that kMaxResultLength gives them.
std::uint64_t get_MaxBuiltTextLength();
/// Sets it for every thread, at most kMaxResultLength; for statements prepared after as well as before.
void put_MaxBuiltTextLength(std::uint64_t inLength);

/// Throws ERR_INSUFFICIENT_MEMORY unless inCount pieces of inLength units make a text that may be built.
void CheckResultLength(std::uint64_t inLength, std::uint64_t inCount = 1);

/// Whether the value is written in the statement, so that it is known when the statement is prepared.
bool IsLiteral(const ENode& inNode);

/// The arguments of a function for one record. Each is evaluated when it is asked for; they count from 0.
class FunctionCall {
public:
    FunctionCall(const ENode_Func& inFunction, RecID inRecID) : mFunction(inFunction), mRecID(inRecID) {}

    const ENode_Func& get_Function() const { return mFunction; }
    RecID get_RecID() const { return mRecID; }
    std::size_t get_ArgCount() const { return mFunction.get_ArgCount(); }
    bool Has(std::size_t inIndex) const { return inIndex < get_ArgCount(); }
    ENode& Arg(std::size_t inIndex) const { return mFunction.Arg(inIndex); }

    const I_Value& Value(std::size_t inIndex) const { return Arg(inIndex).GetValue(mRecID); }

    /// An optional argument that the call leaves out reads as NULL.
    NullableText Text(std::size_t inIndex) const {
        return Has(inIndex) ? Arg(inIndex).TryString(mRecID) : std::nullopt;
    }

    /// An optional delimiter, for which NULL is the default one.
    std::u16string_view Delimiter(std::size_t inIndex) const {
        return Text(inIndex).value_or(kDefaultDelimiter);
    }

    /// A count or a position. One that is too large for the type stays large, and does not wrap around.
    std::optional<std::int64_t> Count(std::size_t inIndex) const;

    /// An optional switch, for which NULL is false.
    bool Flag(std::size_t inIndex, bool inDefault) const {
        return Has(inIndex) ? Count(inIndex).value_or(0) != 0 : inDefault;
    }

private:
    const ENode_Func& mFunction;
    RecID mRecID;
};

}  // namespace ork
