#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"
#include "ZSQL/Nodes/Query_nodes/Windows/ZSQL_Node_WindowSpec.h"

namespace ork::zsql {

/// Base of the window functions. The query has one compute the values of all its rows in each execution;
/// as an expression it then looks them up by RecID, and is NULL for any other record.
class ENode_Func_Window : public ENode_Func {
public:
    using ENode_Func::ENode_Func;

    /// What follows OVER: a window, or the name of one.
    void put_Window(smart_ptr<Node_WindowSpec> inWindow) { mWindow = std::move(inWindow); }
    void put_WindowName(String inName) { mWindowName = std::move(inName); }

    /// Prepares the window, or finds it in the prepared clause.
    void BindWindow(Environment& ioScope, const Node_Windows& inClause);
    Node_WindowSpec& get_Window() const { return *mWindow; }

    void Compute(const WindowRows& inRows);

    void Reset() final;
    bool get_IsConstant() const final { return false; }
    bool get_HasWindowFunc() const final { return true; }
    I_FieldEx* get_Field() const final { return nullptr; }
    std::uint32_t get_TableIndex() const final { return 0; }

    std::int64_t GetLLong(RecID inRecID) final;
    double GetDouble(RecID inRecID) final;

protected:
    /// Stores a value for each position: an integer when that is the node's type, else a double.
    virtual void Calculate(const WindowRows& inRows) = 0;

    template <class T>
    void Store(const WindowRows& inRows, std::uint32_t inPosition, T inValue) {
        static_assert(std::same_as<T, std::int64_t> || std::same_as<T, double>);
        const std::size_t slot = inRows.records[inRows.places[inPosition]] - mFirstRecID;
        mValues[slot] = std::bit_cast<std::uint64_t>(inValue);
        mHasValue[slot] = true;
    }

private:
    template <class T>
    std::optional<T> Fetch(RecID inRecID) const;

    Child<Node_WindowSpec> mWindow;
    String mWindowName;
    bool mIsBound = false;

    // A slot for each RecID from the least of the rows to the greatest.
    RecID mFirstRecID = 0;
    std::vector<std::uint64_t> mValues;
    std::vector<bool> mHasValue;
};

enum class ERankingKind { kRowNumber, kRank, kDenseRank, kPercentRank, kCumeDist };

/// The functions that tell where a row stands in its partition.
class ENode_Func_Ranking final : public Cloneable<ENode_Func_Ranking, ENode_Func_Window> {
public:
    explicit ENode_Func_Ranking(ERankingKind inKind);

private:
    void Calculate(const WindowRows& inRows) override;

    ERankingKind mKind;
};

/// SUM over each row's frame. NULL counts as 0, and so does an empty frame.
class ENode_Func_Window_Sum final : public Cloneable<ENode_Func_Window_Sum, ENode_Func_Window> {
public:
    explicit ENode_Func_Window_Sum(smart_ptr<ENode> inArgument);

private:
    EExprType DeduceType() const override;
    /// A sum of unsigned integers is one too, as the aggregate's is: its 64 bits read as unsigned.
    void OnResolved(Environment&) override { mIsUnsigned = IsIntegral(mType) && Arg(0).get_IsUnsigned(); }
    void Calculate(const WindowRows& inRows) override;

    template <class T>
    void SumFrames(const WindowRows& inRows);
};

}  // namespace ork::zsql
