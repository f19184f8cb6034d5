#pragma once

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"

namespace ork {
class I_File;
}

namespace ork::zsql {

struct BindSource;

/// A marker '?' or ':n'. It takes the type of the bind value at its position, which counts from 1, and
/// follows that object's contents from one execution to the next. In a statement it reads the value that
/// its environment's bind source holds at the position, which fits the one that it was prepared with.
class ENode_Const_Bind final : public Cloneable<ENode_Const_Bind, ENode_Const> {
public:
    explicit ENode_Const_Bind(std::uint32_t inPosition) : Cloneable(nullptr), mPosition(inPosition) {}

    smart_ptr<ENode> Resolve(Environment& ioEnvironment) override;
    EExprKind get_Kind() const override;

protected:
    const I_Value& Load(RecID inRecID) override;

private:
    std::uint32_t mPosition;
    smart_ptr<BindSource> mSource;  ///< Null outside a statement.
};

/// A marker '$(offset, length)': a range of bytes in the file that the caller passed with the text. Read as
/// text they are UTF-16 units, and as a value they are binary. They make no number and no array.
class ENode_Const_FileBind final : public Cloneable<ENode_Const_FileBind, ENode> {
public:
    /// The offset may pass 4 GiB, as the side files of large dumps do.
    ENode_Const_FileBind(std::uint64_t inOffset, std::uint32_t inLength)
        : Cloneable(EExprType::kString), mOffset(inOffset), mLength(inLength) {}

    smart_ptr<ENode> Resolve(Environment& ioEnvironment) override;
    EExprKind get_Kind() const override { return EExprKind::kFileBind; }
    EValueType get_ValueType() const override { return EValueType::kFixedBinary; }
    std::optional<std::uint32_t> get_MaxTextLength() const override { return mLength; }

    std::int64_t GetLLong(RecID) override;
    double GetDouble(RecID) override;
    smart_ptr<ENode_Array> GetArray(RecID) override;
    std::u16string_view GetString(RecID) override;
    const I_Value& GetValue(RecID) override;

private:
    void ReadRange(void* outBuffer, std::uint32_t inCount) const;

    std::uint64_t mOffset;
    std::uint32_t mLength;
    smart_ptr<I_File> mFile;
    smart_ptr<I_Value> mBytes;
};

}  // namespace ork::zsql
