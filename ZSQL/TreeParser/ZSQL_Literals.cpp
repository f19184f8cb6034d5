/*
 * Turns the text of literals into constant nodes and plain numbers. Runs of digits go through one
 * unsigned 64-bit parse, and its callers decide what a failed parse means: a fall back to DOUBLE,
 * an error or the largest value. Integer constants hold their value as signed 64-bit bits, and the
 * node's type tells how to read them. A typed literal is read by the category of the type it
 * names.
 */
#include "ZSQL/TreeParser/ZSQL_Literals.h"

#include <charconv>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/NumberText.h"
#include "ZShared/Values/ValueSupport.h"

namespace ork::zsql {
namespace {

// Empty when the text starts with no digit or the number exceeds 64 bits. from_chars takes no 0x
// prefix, so the hex caller cuts it off first.
std::optional<std::uint64_t> ParseDigits(std::string_view inDigits, int inBase = 10) {
    std::uint64_t number = 0;
    const auto parsed = std::from_chars(inDigits.data(), inDigits.data() + inDigits.size(), number, inBase);
    return parsed.ec == std::errc() ? std::optional(number) : std::nullopt;
}

[[noreturn]] void ThrowOutOfRange(std::string_view inText) {
    throw xValueError(ERR_NUMERIC_VALUE_OUT_OF_RANGE, inText);
}

// Null means that neither integer type fits. Negated, 9223372036854775808 is the least LLONG and
// passes, while 9223372036854775809 gives null.
smart_ptr<ENode> TryMakeInteger(std::string_view inDigits, bool inNegated) {
    constexpr std::uint64_t kLeastMagnitude = std::uint64_t{1} << 63;
    const auto magnitude = ParseDigits(inDigits);
    if (!magnitude || (inNegated && *magnitude > kLeastMagnitude)) {
        return nullptr;
    }
    // Unsigned subtraction wraps without overflow, so 2^63 negates to its own bits. An unnegated
    // 18446744073709551615 is held as -1 and marked ULLONG.
    return MakeRef<ENode_Int>(static_cast<std::int64_t>(inNegated ? 0 - *magnitude : *magnitude),
                              inNegated ? EValueType::kLLong : EValueType::kULLong);
}

/// A numeral, or the text of NaN or an infinity, which have none.
double ParseReal(std::string_view inText) {
    double number = 0;
    if (std::from_chars(inText.data(), inText.data() + inText.size(), number).ec != std::errc()) {
        number = String(inText).parseDouble();
    }
    return number;
}

// Any other text is read as a number and is true unless that is zero, so '2' gives the constant 1.
bool ReadBoolean(const String& inText) {
    return inText.caseCompare(u"true") == 0 || inText.caseCompare(u"on") == 0 || inText.parseLLong() != 0;
}

}  // namespace

smart_ptr<ENode> MakeIntegerLiteral(std::string_view inDigits, bool inNegated) {
    auto integer = TryMakeInteger(inDigits, inNegated);
    return integer ? integer : MakeDoubleLiteral(inDigits, inNegated);
}

smart_ptr<ENode> MakeExactIntegerLiteral(std::string_view inDigits, bool inNegated) {
    auto integer = TryMakeInteger(inDigits, inNegated);
    if (!integer) {
        ThrowOutOfRange(inDigits);
    }
    return integer;
}

smart_ptr<ENode> MakeDoubleLiteral(std::string_view inText, bool inNegated) {
    const double number = ParseReal(inText);
    return MakeRef<ENode_Double>(inNegated ? -number : number);
}

smart_ptr<ENode> MakeHexNumberLiteral(std::string_view inText) {
    // In 0x1F the x is found at 1, and the digits 1F read as 31. Sixteen F digits fill all 64 bits
    // and become -1.
    const std::size_t prefixEnd = inText.find_first_of("xX");
    const auto bits = ParseDigits(prefixEnd == inText.npos ? inText : inText.substr(prefixEnd + 1), 16);
    if (!bits) {
        ThrowOutOfRange(inText);
    }
    return MakeRef<ENode_Int>(static_cast<std::int64_t>(*bits));
}

smart_ptr<ENode> MakeTypedLiteral(EValueType inType, std::string_view inText) {
    const String text(inText);
    switch (GetTypeCategory(inType)) {
        case EValueCategory::kString: return MakeRef<ENode_Str>(text, inType);
        case EValueCategory::kBinary: return MakeRef<ENode_HexStr>(inText, inType);
        case EValueCategory::kMoney: return MakeRef<ENode_Double>(text.parseDouble(), EExprType::kMoney);
        case EValueCategory::kFloat: return MakeRef<ENode_Double>(ParseReal(inText), inType);
        // A number beyond 64 bits is refused as the narrower types refuse what they cannot hold. A negative
        // unsigned one reads as its bits, which only ULLONG holds: ULLONG'-1' is the greatest ULLONG, as
        // stored checks, methods and views may rely on.
        case EValueCategory::kSigned: {
            const std::optional<std::int64_t> number = ParseLeadingLLongInRange(text.view());
            if (!number) {
                ork::ThrowOutOfRange(String(Trimmed(text.view())), inType);
            }
            return MakeRef<ENode_Int>(*number, inType);
        }
        case EValueCategory::kUnsigned: {
            // BOOLEAN belongs to the unsigned category, so it must branch off before the numeric
            // read to keep its words.
            if (inType == EValueType::kBoolean) {
                return MakeRef<ENode_Int>(ReadBoolean(text), inType);
            }
            const std::optional<std::uint64_t> number = ParseLeadingULLongBits(text.view());
            if (!number) {
                ork::ThrowOutOfRange(String(Trimmed(text.view())), inType);
            }
            return MakeRef<ENode_Int>(static_cast<std::int64_t>(*number), inType);
        }
        default: return MakeRef<ENode_DateTime>(text, ExprTypeOf(inType));
    }
}

std::uint32_t ReadUnsigned(std::string_view inDigits, std::uint32_t inMax) {
    const auto number = ParseDigits(inDigits);
    // The bound is checked at 64 bits, before the cast: 4294967296 is refused instead of being cut
    // to 0.
    if (!number || *number > inMax) {
        ThrowOutOfRange(inDigits);
    }
    return static_cast<std::uint32_t>(*number);
}

std::uint64_t ReadUnsigned64(std::string_view inDigits) {
    const auto number = ParseDigits(inDigits);
    if (!number) {
        ThrowOutOfRange(inDigits);
    }
    return *number;
}

// Both 5000000000 and a number past 64 bits, for which the parse is empty, come out as 4294967295.
std::uint32_t ReadUnsignedSaturating(std::string_view inDigits) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(ParseDigits(inDigits).value_or(UINT32_MAX), UINT32_MAX));
}

}  // namespace ork::zsql
