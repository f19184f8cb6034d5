/*
 * Computes bit operations and shifts on signed 64-bit integers. Each operation is a row that pairs
 * a descriptor with a plain function of two integers, and one node class reads the arguments,
 * deals with NULL and calls that function. The rows in the table are registered by name, while the
 * two shifts are handed out by creating functions.
 */
#include "ORK/prot/Nodes/Functions/Numeric/ORK_ENode_Func_Bitwise.h"

#include <algorithm>
#include <bit>

#include "ORK/prot/Nodes/Functions/ORK_FunctionTable.h"

namespace ork {
namespace {

using Bits = std::int64_t;

constexpr int kBitCount = 64;
// Applied before the range is tested, so a count of 256 shifts by 0 and a count of -1 becomes 255.
constexpr Bits kShiftCountMask = 0xFF;

struct BitwiseFunction {
    FunctionNames names;
    FunctionDescriptor descriptor;
    /// A function of one argument gets 0 for the second.
    Bits (*apply)(Bits, Bits);
};

// Unary and Binary fix the number of arguments, which Calculate relies on to tell whether there is
// a second one to read.
constexpr FunctionDescriptor Unary(std::string_view inName, std::string_view inHelp) {
    return {inName, EFuncCategory::kBitwise, 1, 1, "X", inHelp};
}

constexpr FunctionDescriptor Binary(std::string_view inName, std::string_view inHelp) {
    return {inName, EFuncCategory::kBitwise, 2, 2, "X, Y", inHelp};
}

constexpr BitwiseFunction kBitwiseFunctions[] = {
    {{"bit_and"},
     Binary("BitAnd", "Returns the bit AND for arguments X and Y."),
     [](Bits x, Bits y) { return x & y; }},
    {{"bit_or"},
     Binary("BitOr", "Returns the bit OR for arguments X and Y."),
     [](Bits x, Bits y) { return x | y; }},
    {{"bit_xor"},
     Binary("BitXor", "Returns the bit XOR for arguments X and Y."),
     [](Bits x, Bits y) { return x ^ y; }},
    {{"bit_not"},
     Unary("BitNot", "Returns the inverted bits of argument X."),
     [](Bits x, Bits) { return ~x; }},
    {{"bit_count"},
     Unary("BitCount", "Returns the count of bits that are set in the argument X."),
     [](Bits x, Bits) -> Bits { return std::popcount(static_cast<std::uint64_t>(x)); }},
};

Bits ShiftLeft(Bits inBits, Bits inCount) {
    const Bits count = inCount & kShiftCountMask;
    // C++ leaves a shift by 64 or more undefined. All bits would have left the number by then, so
    // the answer is 0.
    return count < kBitCount ? inBits << count : 0;
}

Bits ShiftRight(Bits inBits, Bits inCount) {
    // Larger counts are held at 63, which leaves only copies of the sign: -8 shifted by 100 gives
    // -1, and 8 gives 0.
    return inBits >> std::min<Bits>(inCount & kShiftCountMask, kBitCount - 1);
}

constexpr BitwiseFunction kShiftLeft{
    {}, Binary("ShiftLeft", "Shifts bits of the argument X to the left."), ShiftLeft};
constexpr BitwiseFunction kShiftRight{
    {}, Binary("ShiftRight", "Shifts bits of the argument X to the right."), ShiftRight};

class ENode_Func_Bitwise final : public Cloneable<ENode_Func_Bitwise, ENode_Func_Int> {
public:
    explicit ENode_Func_Bitwise(const BitwiseFunction& inFunction)
        : Cloneable(inFunction.descriptor), mApply(inFunction.apply) {}

private:
    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        const auto first = Arg(0).TryLLong(inRecID);
        if (!first) {
            return std::nullopt;
        }
        const auto second = get_ArgCount() == 2 ? Arg(1).TryLLong(inRecID) : 0;
        // NULL in either operand gives NULL. The 0 put in for a missing operand counts as a value,
        // so functions of one argument pass.
        return second ? std::optional(mApply(*first, *second)) : std::nullopt;
    }

    Bits (*mApply)(Bits, Bits);
};

}  // namespace

smart_ptr<ENode_Func> CreateShiftLeftNode() {
    return MakeRef<ENode_Func_Bitwise>(kShiftLeft);
}

smart_ptr<ENode_Func> CreateShiftRightNode() {
    return MakeRef<ENode_Func_Bitwise>(kShiftRight);
}

void RegisterBitwiseFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_Bitwise>(ioMap, kBitwiseFunctions);
}

}  // namespace ork
