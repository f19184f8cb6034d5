/*
 * Measures values rather than texts: their length in bytes or bits, the size of a column and its
 * type. One node class serves every measure and hands the unevaluated argument to the function of
 * its row, which decides itself how to read it and when to answer NULL. The byte length takes
 * types of fixed width from a table and reads the size of the value for the others. Most rows are
 * registered by name, while the octet and bit lengths are reached through their own creating
 * functions.
 */
#include "ORK/prot/Nodes/Functions/Measures/ORK_ENode_Func_ValueMeasure.h"

#include <climits>

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionTable.h"
#include "ORK/publ/Field/ORK_FieldRules.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueConversion.h"

namespace ork {
namespace {

using enum EFuncCategory;
using Measure = std::optional<std::int64_t>;

/// The bytes in which expressions compute a type, whatever the width of the column it came from.
Measure FixedByteLength(EExprType inType) {
    switch (inType) {
        case EExprType::kInt:
        case EExprType::kDateTime:
        case EExprType::kPointer: return sizeof(std::int64_t);
        case EExprType::kDouble:
        case EExprType::kMoney: return sizeof(double);
        case EExprType::kDate:
        case EExprType::kTime:
        case EExprType::kEnum: return sizeof(std::int32_t);
        // Types without a fixed width answer nothing, which sends ByteLength to the size of the
        // value itself.
        default: return std::nullopt;
    }
}

/// The size of the value in its own type. The node's NULL flag is set as by a getter.
std::int64_t ReadSize(ENode& ioNode, RecID inRecID) {
    ENode_Field* field = AsFieldNode(ioNode);
    // A field node is asked for its size directly; other nodes have to compute the value first.
    return field ? field->GetSize(inRecID) : GetValueSize(ioNode.GetValue(inRecID));
}

Measure ByteLength(ENode& ioNode, RecID inRecID) {
    if (const Measure fixed = FixedByteLength(ioNode.get_Type())) {
        // The width is known beforehand, so only the question of NULL needs the record.
        return ioNode.EvaluatesToNull(inRecID) ? std::nullopt : fixed;
    }
    const std::int64_t size = ReadSize(ioNode, inRecID);
    // The flag speaks of the value just read, so it must be tested after ReadSize, not before.
    return ioNode.get_IsNull() ? std::nullopt : Measure(size);
}

Measure BitLength(ENode& ioNode, RecID inRecID) {
    const Measure bytes = ByteLength(ioNode, inRecID);
    // An integer expression has 8 bytes and so gives 64.
    return bytes ? Measure(*bytes * CHAR_BIT) : std::nullopt;
}

bool IsColumn(const ENode& inNode) {
    return inNode.get_Kind() == EExprKind::kField || inNode.get_ConstKind() == EConstKind::kPointedField;
}

Measure ColumnSize(ENode& ioNode, RecID inRecID) {
    // Computed expressions give NULL, since only a column has a stored size to tell.
    return IsColumn(ioNode) ? Measure(ReadSize(ioNode, inRecID)) : std::nullopt;
}

/// Of a VARIANT, the type of what it holds.
Measure ColumnType(ENode& ioNode, RecID inRecID) {
    if (!IsColumn(ioNode)) {
        return std::nullopt;
    }
    if (ioNode.get_Type() == EExprType::kVariant) {
        // A VARIANT that holds NULL has no inner type to give, so it falls through to the type of
        // the node itself.
        if (const I_Value& value = ioNode.GetValue(inRecID); !value.get_IsNull()) {
            return static_cast<std::int64_t>(Unwrap(value).get_Type());
        }
    }
    return static_cast<std::int64_t>(ioNode.get_ValueType());
}

struct ValueMeasure {
    FunctionNames names;
    FunctionDescriptor descriptor;
    Measure (*apply)(ENode&, RecID);
};

constexpr ValueMeasure kValueMeasures[] = {
    {{"binary_length"},
     {"Binary_Length", kNumeric, 1, 1, "Str", "Returns the binary length of the data."},
     ByteLength},
    {{"value_size"}, {"Size", kNumeric, 1, 1, "Str", "Returns the size of field in bytes."}, ColumnSize},
    {{"value_type"}, {"Type", kNumeric, 1, 1, "X", "Returns the type of the field."}, ColumnType},
};

// The list of names is empty because this row is not in kValueMeasures; CreateOctetLengthNode
// hands it to the node directly.
constexpr ValueMeasure kOctetLength{{}, {"Octet_Length", kNumeric, 1, 1, "arg1"}, ByteLength};
constexpr ValueMeasure kBitLength{{}, {"Bit_Length", kBitwise, 1, 1, "arg1"}, BitLength};

class ENode_Func_ValueMeasure final : public Cloneable<ENode_Func_ValueMeasure, ENode_Func_Int> {
public:
    explicit ENode_Func_ValueMeasure(const ValueMeasure& inFunction)
        : Cloneable(inFunction.descriptor), mApply(inFunction.apply) {}

private:
    Measure Calculate(RecID inRecID) override { return mApply(Arg(0), inRecID); }

    Measure (*mApply)(ENode&, RecID);
};

}  // namespace

smart_ptr<ENode_Func> CreateOctetLengthNode() {
    return MakeRef<ENode_Func_ValueMeasure>(kOctetLength);
}

smart_ptr<ENode_Func> CreateBitLengthNode() {
    return MakeRef<ENode_Func_ValueMeasure>(kBitLength);
}

void RegisterValueMeasureFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_ValueMeasure>(ioMap, kValueMeasures);
}

}  // namespace ork
