#pragma once

#include <map>
#include <span>
#include <vector>

#include "ORK/prot/Nodes/Expressions/ORK_ENode_OnValue.h"
#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_TypeDef.h"

namespace ork {

enum class EParameterMode : std::uint32_t { kUnspecified = 0, kIn = 1, kOut = 2, kInOut = 3 };

/// A variable, or a parameter of a routine. It is NULL until it is assigned, and without a declared type it
/// takes the type of what it is assigned. Expressions read it through an ENode_Indirect.
///
/// A name that begins with "@" makes a variable of the whole process that has a value for each client. One
/// that begins with "@@" tells of the last error, and its first read empties it.
class ENode_ParameterDef final : public Cloneable<ENode_ParameterDef, Node> {
public:
    explicit ENode_ParameterDef(String inName, smart_ptr<ENode_TypeDef> inType = nullptr,
                                EParameterMode inMode = EParameterMode::kInOut,
                                smart_ptr<ENode> inDefault = nullptr);

    const String& get_Name() const { return mName; }
    EParameterMode get_Mode() const { return mMode; }
    ENode* get_Default() const { return mDefault.get(); }
    /// Null for a variable without a declared type.
    const ENode_TypeDef* get_Type() const { return mType.get(); }
    /// The expression type of the declared type; kNull without one.
    EExprType get_DeclaredType() const;

    /// Looks the declared type up, and makes the variable NULL.
    void Resolve(const Environment& inEnvironment);

    /// The calling client's value, until the next assignment.
    const I_Value& get_Value() { return ValueOrNull(mIsPerClient ? OwnValue().get() : mValue.get()); }

    /// Whether the variable has a type: a declared one, or that of a value that it was assigned.
    bool get_HasType() { return OwnValue() != nullptr; }

    /// Stores a copy of the value, or of the expression's result.
    void Assign(const I_Value& inValue);
    void Assign(ENode& inSource, RecID inRecID = 0);
    /// Assigns a value that nobody else holds and that is as Assign's copy of it would be (a text of type
    /// kString, or another value that may be NULL), taking it as the variable's own instead of a copy.
    void Adopt(smart_ptr<I_Value> inValue);
    /// The value that the variable holds and nobody else does, made blank and like inModel as a copy of it
    /// without its data would be, for the caller to write what it would otherwise Adopt in a value of its
    /// own: a failed statement sets four variables, each of which then keeps its room. Null, with nothing
    /// changed, where the variable has a declared type, follows a caller's variable, holds no value, shares
    /// it, or holds one of another class than the model's.
    I_Value* ReuseLike(const I_Value& inModel);

    /// Passes an argument to a parameter. When that is a variable and the mode is not kIn, assignments to the
    /// parameter reach the variable too.
    void Bind(ENode& inArgument, RecID inRecID = 0);

    void ForgetClient(std::uint32_t inClientID) { mClientValues.erase(inClientID); }
    /// Whether the variable is as it was made, but for the values that ForgetValues drops: no declared type,
    /// default or caller's variable.
    bool get_IsPlain() const { return !mType && !mDefault && !mCallerVariable; }
    /// Drops the value of every client, so that a plain variable is as it was made.
    void ForgetValues() {
        mClientValues.clear();
        mValue = nullptr;
    }

    /// Whether the name begins with "@@", so that a read empties the variable.
    bool get_IsErrorVariable() const { return mIsErrorVariable; }
    /// The value of a local variable declared with an integer type that no caller's variable follows, which
    /// an integer may be written into directly; else null.
    I_Value* get_IntegerTarget();
    /// The value of a variable declared with a type that no caller's variable follows, which an assignment
    /// may write into in place; else null.
    I_Value* get_OwnTypedValue() const {
        return mIsPerClient || !mType || mCallerVariable ? nullptr : mValue.get();
    }

    /// Whether the variable keeps the type it was declared with, which no assignment changes.
    bool get_HasDeclaredType() const { return static_cast<bool>(mType); }

    /// The type of the calling client's value, kEmpty while the variable has none.
    EValueType get_ValueType();

private:
    smart_ptr<I_Value>& OwnValue();

    String mName;
    Child<ENode_TypeDef> mType;
    EParameterMode mMode;
    Child<ENode> mDefault;
    smart_ptr<ENode_ParameterDef> mCallerVariable;
    bool mIsPerClient;
    bool mIsErrorVariable;
    smart_ptr<I_Value> mValue;  ///< Of a variable that is not per client.
    std::map<std::uint32_t, smart_ptr<I_Value>> mClientValues;
};

/// Reads a variable, and follows the assignments to it.
class ENode_Indirect final : public ENode_OnValue {
public:
    explicit ENode_Indirect(smart_ptr<ENode_ParameterDef> inVariable);

    ENode_ParameterDef& get_Variable() const { return *mVariable; }

    EExprKind get_Kind() const override { return EExprKind::kVariable; }

    void Reset() override;

private:
    const I_Value& Load(RecID) override;

    smart_ptr<ENode_ParameterDef> mVariable;
    smart_ptr<I_Value> mConsumed;  ///< What this execution took out of an error variable.
};

/// A node for the variable of that name as the environment sees it, or null. Inner and later declarations
/// hide outer and earlier ones; names that begin with "@" are always found.
smart_ptr<ENode_Indirect> FindParameterDef(const Environment& inEnvironment, const String& inName);

/// A variable of a client that a statement named when it was prepared, and the type of its value then.
struct ReadVariable {
    smart_ptr<ENode_ParameterDef> mVariable;
    EValueType mType;
};

/// While it lives, notes each variable of a name that begins with "@" that FindParameterDef finds on this
/// thread, for whoever prepares a statement ahead of its run: what the statement's expressions made of the
/// variable's type then no longer holds once the variable has a value of another type. Scopes nest, and
/// each sees what the inner ones note.
class StNoteReadVariables {
public:
    StNoteReadVariables();
    ~StNoteReadVariables();
    StNoteReadVariables(const StNoteReadVariables&) = delete;
    StNoteReadVariables& operator=(const StNoteReadVariables&) = delete;

    /// Each variable once, with the type it had when first found.
    std::vector<ReadVariable> Take() { return std::move(mRead); }

    static void Note(const smart_ptr<ENode_ParameterDef>& inVariable);

private:
    StNoteReadVariables* mOuter;
    std::vector<ReadVariable> mRead;
};

/// Whether one of the variables has a value of another type than when it was noted.
bool HasAnotherType(std::span<const ReadVariable> inVariables);

/// The variables of an INTO list. An unknown name is ERR_DB_IDENTIFIER_NOT_FOUND.
std::vector<smart_ptr<ENode_ParameterDef>> ResolveVariableList(const Environment& inEnvironment,
                                                               std::span<const String> inNames);

/// The process-wide variable of a name that begins with "@" or "@@". It is made when first named.
smart_ptr<ENode_ParameterDef> GetGlobalVariableDef(const String& inName);

/// The process-wide variables whose names begin with a single "@", in the order in which they were first
/// named.
std::vector<smart_ptr<ENode_ParameterDef>> ListGlobalVariables();

/// Drops a departed client's values, or at shutdown all the process-wide variables.
void ForgetClientVariables(std::uint32_t inClientID);
void ClearGlobalVariables();
/// ClearGlobalVariables, but that the variables of the last error that nobody else holds stay, each without a
/// value, as it would be made when it is next named: every failed statement sets them, and with them gone
/// each first failure made the four of them anew. None of them is listed.
void ForgetGlobalVariables();

}  // namespace ork
