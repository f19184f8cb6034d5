#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_OnValue.h"

namespace ork {

/// The NULL literal.
class ENode_Null final : public Cloneable<ENode_Null, ENode> {
public:
    EConstKind get_ConstKind() const override { return EConstKind::kNull; }
    EValueType get_ValueType() const override { return EValueType::kLong; }
};

/// An integer that reports any of the integer value types. A ULLONG is given as its 64 bits.
class ENode_Int final : public Cloneable<ENode_Int, ENode> {
public:
    explicit ENode_Int(std::int64_t inValue, EValueType inType = EValueType::kLLong);

    EExprKind get_Kind() const override { return EExprKind::kInteger; }
    EValueType get_ValueType() const override { return mValueType; }
    std::int64_t GetLLong(RecID) override { return AnswerNotNull(mValue); }

private:
    std::int64_t mValue;
    EValueType mValueType;
};

/// A DOUBLE, a FLOAT, or with that type MONEY.
class ENode_Double final : public Cloneable<ENode_Double, ENode> {
public:
    explicit ENode_Double(double inValue, EExprType inType = EExprType::kDouble)
        : Cloneable(inType), mValue(inValue) {}
    /// A real of that type, as a FLOAT literal is.
    ENode_Double(double inValue, EValueType inType)
        : Cloneable(EExprType::kDouble), mValue(inValue), mValueType(inType) {}

    EExprKind get_Kind() const override { return EExprKind::kDouble; }
    EValueType get_ValueType() const override {
        return mValueType == EValueType::kEmpty ? ENode::get_ValueType() : mValueType;
    }
    double GetDouble(RecID) override { return AnswerNotNull(mValue); }

private:
    double mValue;
    /// kEmpty where the expression's type says it.
    EValueType mValueType = EValueType::kEmpty;
};

/// A text that reports STRING or TEXT.
class ENode_Str : public Cloneable<ENode_Str, ENode> {
public:
    explicit ENode_Str(String inText, EValueType inType = EValueType::kString)
        : Cloneable(EExprType::kString), mText(std::move(inText)), mValueType(inType) {}

    const String& get_Text() const { return mText; }

    EExprKind get_Kind() const override { return EExprKind::kString; }
    EValueType get_ValueType() const override { return mValueType; }
    std::optional<std::uint32_t> get_MaxTextLength() const override { return mText.length(); }
    std::u16string_view GetString(RecID) override { return AnswerNotNull(mText.view()); }

private:
    String mText;
    EValueType mValueType;
};

/// The text of an expression that is given as a column's default.
class ENode_Method_Str final : public Cloneable<ENode_Method_Str, ENode_Str> {
public:
    using Cloneable::Cloneable;
};

/// A constant of any type, NULL included, that lies in a value object. It never changes the value.
class ENode_Const : public Cloneable<ENode_Const, ENode_OnValue> {
public:
    explicit ENode_Const(smart_ptr<I_Value> inValue) { put_Value(std::move(inValue)); }

    /// Reads another value from now on, and takes its type. Null stands for NULL.
    void put_Value(smart_ptr<I_Value> inValue);

    EExprKind get_Kind() const override;
    const DTFormat* get_DateTimeSettings() const override;

protected:
    const I_Value& Load(RecID) override { return ValueOrNull(mValue.get()); }

private:
    smart_ptr<I_Value> mValue;
};

/// A binary literal. Read as text, its bytes are UTF-16 units; read as a number, its digits are hexadecimal.
class ENode_HexStr final : public Cloneable<ENode_HexStr, ENode> {
public:
    /// inType is FIXEDBINARY, VARBINARY, BLOB or PICTURE.
    explicit ENode_HexStr(std::string_view inDigits, EValueType inType = EValueType::kFixedBinary);

    EExprKind get_Kind() const override { return EExprKind::kString; }
    EValueType get_ValueType() const override { return mValueType; }
    std::optional<std::uint32_t> get_MaxTextLength() const override;
    std::int64_t GetLLong(RecID) override { return AnswerNotNull(mNumber); }
    double GetDouble(RecID) override { return AnswerNotNull(mNumber); }
    std::u16string_view GetString(RecID) override;
    const I_Value& GetValue(RecID) override { return *AnswerNotNull(mBytes.get()); }

private:
    smart_ptr<I_Value> mBytes;
    EValueType mValueType;
    std::uint32_t mNumber;
};

/// A DATE, TIME or DATETIME literal. Its text is read, under the database's format, when it is resolved.
class ENode_DateTime final : public Cloneable<ENode_DateTime, ENode> {
public:
    ENode_DateTime(String inText, EExprType inType) : Cloneable(inType), mText(std::move(inText)) {}

    smart_ptr<ENode> Resolve(Environment& ioEnvironment) override;
    EExprKind get_Kind() const override { return EExprKind::kInteger; }
    const DTFormat* get_DateTimeSettings() const override;
    std::int64_t GetLLong(RecID) override { return AnswerNotNull(mValue); }

private:
    String mText;
    const DTFormat* mFormat = nullptr;
    std::int64_t mValue = 0;
};

/// A constant that holds a copy of the value.
smart_ptr<ENode> CreateENodeFromValue(const I_Value& inValue);

}  // namespace ork
