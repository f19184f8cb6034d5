#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"

namespace ork {

/// Base of the functions whose result is one of their arguments. Only what the choice needs is evaluated.
class ENode_Func_Choice : public ENode_Func {
public:
    using ENode_Func::ENode_Func;

    std::int64_t GetLLong(RecID inRecID) final;
    double GetDouble(RecID inRecID) final;
    std::u16string_view GetString(RecID inRecID) final;
    smart_ptr<ENode_Array> GetArray(RecID inRecID) final;
    const I_Value& GetValue(RecID inRecID) final;

    EValueType get_ValueType() const final;
    std::optional<std::uint32_t> get_MaxTextLength() const final;

protected:
    using Arguments = std::span<const Child<ENode>>;

    /// The arguments to try for the record: the first that is not NULL is the result.
    virtual Arguments Choose(RecID inRecID) = 0;

    /// Whether the argument at an index can be the result.
    virtual bool IsResult(std::size_t /*inIndex*/) const { return true; }

    /// The type of the first possible result, which the others must have too unless they are NULL.
    /// NameArgument names the one that has not.
    EExprType DeduceType() const override;
    virtual String NameArgument(std::size_t inIndex) const;

    Arguments Only(std::size_t inIndex) const { return get_Args().subspan(inIndex, 1); }

    /// Whether two values are equal in the type of the second; texts are compared exactly. NULL equals
    /// nothing.
    static bool AreEqual(ENode& inLeft, ENode& inRight, RecID inRecID);

private:
    template <class Read>
    auto FirstNotNull(RecID inRecID, Read inRead);

    bool GivesBinary() const;
};

/// COALESCE(a, b, ...).
class ENode_Func_Coalesce final : public Cloneable<ENode_Func_Coalesce, ENode_Func_Choice> {
public:
    explicit ENode_Func_Coalesce(Children<ENode> inArgs);

private:
    Arguments Choose(RecID) override { return get_Args(); }
};

/// IFNULL(a, b). Unlike COALESCE it takes arguments of different types.
class ENode_Func_IfNull final : public Cloneable<ENode_Func_IfNull, ENode_Func_Choice> {
public:
    ENode_Func_IfNull();

private:
    Arguments Choose(RecID) override { return get_Args(); }
    EExprType DeduceType() const override;
};

/// IF(condition, a, b).
class ENode_Func_If final : public Cloneable<ENode_Func_If, ENode_Func_Choice> {
public:
    ENode_Func_If(smart_ptr<ENode> inCondition, smart_ptr<ENode> inThen, smart_ptr<ENode> inElse);

private:
    Arguments Choose(RecID inRecID) override { return Only(Arg(0).IsTrue(inRecID) ? 1 : 2); }
    EExprType DeduceType() const override;
};

/// NULLIF(a, b): NULL when the two are equal, else a.
class ENode_Func_NullIf final : public Cloneable<ENode_Func_NullIf, ENode_Func_Choice> {
public:
    ENode_Func_NullIf(smart_ptr<ENode> inValue, smart_ptr<ENode> inUnwanted);

private:
    Arguments Choose(RecID inRecID) override;

    /// Holds the first argument's value, as evaluating that again might give another.
    Child<ENode> mEvaluated;
};

/// CASE [value] WHEN ... THEN ... [ELSE ...] END. The arguments are its parts in the order written.
class ENode_Func_Case final : public Cloneable<ENode_Func_Case, ENode_Func_Choice> {
public:
    /// With a null inSwitch, the WHEN items are conditions.
    explicit ENode_Func_Case(smart_ptr<ENode> inSwitch = nullptr);

    /// The clauses come first, and then the ELSE part, if any.
    void AddClause(smart_ptr<ENode> inWhen, smart_ptr<ENode> inThen);
    void put_Else(smart_ptr<ENode> inElse) { AddArg(std::move(inElse)); }

private:
    std::size_t WhenIndex(std::size_t inClause) const { return (mHasSwitch ? 1 : 0) + 2 * inClause; }

    Arguments Choose(RecID inRecID) override;
    bool IsResult(std::size_t inIndex) const override;
    String NameArgument(std::size_t inIndex) const override;
    EExprType DeduceType() const override;

    bool mHasSwitch;
    std::size_t mClauseCount = 0;
};

}  // namespace ork
