#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"

namespace ork {

class I_DatabaseEx;

enum class EFuncCategory : std::uint32_t {
    kNone = 0,
    kAggregation = 1,
    kBitwise = 2,
    kDateTime = 3,
    kFlowControl = 4,
    kLink = 5,
    kList = 6,
    kNumeric = 7,
    kOperators = 8,
    kPredicates = 9,
    kService = 10,
    kString = 11,
    kTrigonometry = 12,
    kJson = 14,
    kArray = 15,
    kWindow = 16,
};

/// As the most arguments of a function: no limit.
inline constexpr std::uint32_t kAnyArgCount = 0xFFFF;

/// What users are told about a function, and the number of arguments that it takes. Nodes point to it, so it
/// is a constant with static storage.
struct FunctionDescriptor {
    std::string_view name;
    EFuncCategory category;
    std::uint32_t minArgs;
    std::uint32_t maxArgs;
    std::string_view params = {};
    std::string_view help = {};
};

/// Base of every node that computes a value from arguments: functions, operators, predicates and aggregates.
class ENode_Func : public ENode {
public:
    /// With kNull for inType, the type is deduced when the node is resolved.
    explicit ENode_Func(const FunctionDescriptor& inDescriptor, Children<ENode> inArgs = {},
                        EExprType inType = EExprType::kNull);

    const FunctionDescriptor& get_Descriptor() const { return *mDescriptor; }

    /// The name in error messages: the descriptor's, or the one that the function was called by.
    std::string_view get_Name() const { return mName; }
    /// The text has static storage.
    void put_Name(std::string_view inName) { mName = inName; }

    /// The database that the node was resolved in, or null.
    I_DatabaseEx* get_Database() const { return mDatabase; }

    /// Of an array result whose shape the function declares, the type of its items and their number: what a
    /// column of the results takes. kEmpty and 0 where it declares none.
    EValueType get_DeclaredItemsType() const { return mDeclaredItemsType; }
    std::uint32_t get_DeclaredItemCount() const { return mDeclaredItemCount; }
    void put_DeclaredArray(EValueType inItemsType, std::uint32_t inItemCount) {
        mDeclaredItemsType = inItemsType;
        mDeclaredItemCount = inItemCount;
    }

    /// Throws when the function takes more or fewer.
    void put_Args(Children<ENode> inArgs);
    void AddArg(smart_ptr<ENode> inArg) { mArgs.emplace_back(std::move(inArg)); }

    /// Checks the number of arguments, resolves them, calls DeduceType and then OnResolved.
    smart_ptr<ENode> Resolve(Environment& ioEnvironment) override;

    EExprKind get_Kind() const override { return EExprKind::kFunction; }

    /// The collator that the arguments agree on, else the database's.
    const I_Collator* get_Collator() const override { return mCollator; }
    const DTFormat* get_DateTimeSettings() const override;

protected:
    /// The type of a node that was made without one: CombinedType of the arguments.
    virtual EExprType DeduceType() const;

    /// The place for a class's own checks and preparations.
    virtual void OnResolved(Environment&) {}

    /// INT, unless an argument is real, text or temporal: then the last such type, where MONEY outlasts
    /// DOUBLE.
    static EExprType CombinedType(std::span<const Child<ENode>> inArgs);

    /// Throws ERR_METHOD_WRONG_PARAM_VALUE for an argument, named by its position from 1 or by a word.
    [[noreturn]] void ThrowWrongArgument(const String& inWhich) const;

private:
    void CheckArgCount(std::size_t inCount) const;
    const I_Collator* CommonCollator() const;

    const FunctionDescriptor* mDescriptor;
    std::string_view mName;
    bool mDeducesType;
    const I_Collator* mCollator = nullptr;
    I_DatabaseEx* mDatabase = nullptr;
    EValueType mDeclaredItemsType = EValueType::kEmpty;
    std::uint32_t mDeclaredItemCount = 0;
};

// The result families. A function derives from one and writes Calculate, where an empty answer is NULL:
//
//     std::optional<std::int64_t> Calculate(RecID inRecID) override {
//         const auto text = Arg(0).TryString(inRecID);
//         return text ? std::optional<std::int64_t>(text->size()) : std::nullopt;
//     }

/// Gives an integer or, with another inType, an encoded date, time or date-time.
class ENode_Func_Int : public ENode_Func {
public:
    explicit ENode_Func_Int(const FunctionDescriptor& inDescriptor, Children<ENode> inArgs = {},
                            EExprType inType = EExprType::kInt)
        : ENode_Func(inDescriptor, std::move(inArgs), inType) {}

    std::int64_t GetLLong(RecID inRecID) final { return Answer(Calculate(inRecID)); }

protected:
    virtual std::optional<std::int64_t> Calculate(RecID inRecID) = 0;
};

class ENode_Func_Double : public ENode_Func {
public:
    explicit ENode_Func_Double(const FunctionDescriptor& inDescriptor, Children<ENode> inArgs = {})
        : ENode_Func(inDescriptor, std::move(inArgs), EExprType::kDouble) {}

    double GetDouble(RecID inRecID) final { return Answer(Calculate(inRecID)); }

protected:
    virtual std::optional<double> Calculate(RecID inRecID) = 0;
};

class ENode_Func_String : public ENode_Func {
public:
    explicit ENode_Func_String(const FunctionDescriptor& inDescriptor, Children<ENode> inArgs = {})
        : ENode_Func(inDescriptor, std::move(inArgs), EExprType::kString) {}

    std::u16string_view GetString(RecID inRecID) final { return Answer(Calculate(inRecID)); }

protected:
    /// The answer lies in TextBuffer() or in the text of an argument.
    virtual std::optional<std::u16string_view> Calculate(RecID inRecID) = 0;
};

/// Gives a number of the type that its arguments call for. It is computed in integers when that type is
/// integral and otherwise in doubles, whichever getter asks.
class ENode_Func_Num : public ENode_Func {
public:
    using ENode_Func::ENode_Func;

    std::int64_t GetLLong(RecID inRecID) final;
    double GetDouble(RecID inRecID) final;
    std::u16string_view GetString(RecID inRecID) final;
    std::optional<std::uint32_t> get_MaxTextLength() const override;

protected:
    virtual std::optional<std::int64_t> CalculateInteger(RecID inRecID) = 0;
    virtual std::optional<double> CalculateDouble(RecID inRecID) = 0;
};

}  // namespace ork
