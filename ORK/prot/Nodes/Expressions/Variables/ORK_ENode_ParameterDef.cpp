/*
 * Holds the values of variables and routine parameters, and makes the nodes through which
 * expressions read them. A name that begins with "@" is looked up in a process-wide map, any other
 * in the chain of scopes, and the node found refers to the shared variable. An assignment converts
 * to the declared type, or without one takes the type of what is assigned, and then passes on to a
 * bound caller's variable. One mutex guards the map and the clients' slots; it is not recursive,
 * so it is released before any expression is evaluated.
 */
#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueConversion.h"

namespace ork {
namespace {

/// Guards the list of process-wide variables and their maps of clients: a client may leave on any thread.
std::mutex gVariablesMutex;
// Owns the variables; gGlobalVariableOrder holds bare pointers to the same objects, so both must
// change together under the mutex.
std::map<String, smart_ptr<ENode_ParameterDef>> gGlobalVariableDefs;
/// The same, in the order in which they were first named.
std::vector<ENode_ParameterDef*> gGlobalVariableOrder;

bool IsPerClient(const String& inName) {
    return inName.view().starts_with(u"@");
}

bool IsNumber(EValueCategory inCategory) {
    switch (inCategory) {
        case EValueCategory::kSigned:
        case EValueCategory::kUnsigned:
        case EValueCategory::kFloat:
        case EValueCategory::kMoney: return true;
        default: return false;
    }
}

bool IsErrorVariable(const String& inName) {
    return inName.view().starts_with(u"@@");
}

/// A nullable copy that has no length limit and does not depend on the field that the value came from.
smart_ptr<I_Value> Snapshot(const I_Value& inValue) {
    if (inValue.get_Category() == EValueCategory::kString) {
        return ConvertValue(inValue, EValueType::kString);
    }
    auto copy = inValue.Clone();
    copy->put_IsNullable(true);
    return copy;
}

}  // namespace

ENode_ParameterDef::ENode_ParameterDef(String inName, smart_ptr<ENode_TypeDef> inType, EParameterMode inMode,
                                       smart_ptr<ENode> inDefault)
    : mName(std::move(inName)),
      mType(std::move(inType)),
      mMode(inMode),
      mDefault(std::move(inDefault)),
      mIsPerClient(IsPerClient(mName)),
      mIsErrorVariable(IsErrorVariable(mName)) {}

// Finds the slot to read or write. A client's first use inserts an empty slot, so even a test such
// as get_HasType adds one. The reference stays good after the lock is released, because std::map
// leaves an element in place until that element itself is erased.
smart_ptr<I_Value>& ENode_ParameterDef::OwnValue() {
    if (!mIsPerClient) {
        return mValue;
    }
    const std::scoped_lock lock(gVariablesMutex);
    return mClientValues[GetClientContext()->mUserID];
}

// A direct write would skip the forwarding in Assign, so a bound caller's variable rules it out.
I_Value* ENode_ParameterDef::get_IntegerTarget() {
    if (mIsPerClient || !mType || !mValue || mCallerVariable) {
        return nullptr;
    }
    const EValueCategory category = mValue->get_Category();
    return category == EValueCategory::kSigned || category == EValueCategory::kUnsigned ? mValue.get()
                                                                                        : nullptr;
}

EExprType ENode_ParameterDef::get_DeclaredType() const {
    return mType ? ExprTypeOf(mType->get_ValueType()) : EExprType::kNull;
}

// Drops the value that the variable had. The type is resolved first, because MakeValue needs the
// final data type of a user type.
void ENode_ParameterDef::Resolve(const Environment& inEnvironment) {
    if (mType) {
        mType->Resolve(inEnvironment);
    }
    OwnValue() = mType ? mType->MakeValue(inEnvironment) : nullptr;
}

void ENode_ParameterDef::Assign(const I_Value& inValue) {
    auto& value = OwnValue();
    if (mType && value) {
        value->Assign(inValue);
    } else {
        // Without a declared type, NULL empties the slot, so the variable loses its type too and
        // get_HasType turns false.
        value = inValue.get_IsNull() ? nullptr : Snapshot(inValue);
    }
    // Passes on the stored value, not inValue, so the caller's variable sees it as converted to
    // this parameter's type. That variable may itself be bound and forward further.
    if (mCallerVariable) {
        mCallerVariable->Assign(get_Value());
    }
}

void ENode_ParameterDef::Adopt(smart_ptr<I_Value> inValue) {
    auto& value = OwnValue();
    // A typed slot has to convert and a NULL has to empty an untyped one, so both cases take the
    // copying path, which also forwards.
    if ((mType && value) || inValue->get_IsNull()) {
        Assign(*inValue);
        return;
    }
    value = std::move(inValue);
    if (mCallerVariable) {
        mCallerVariable->Assign(get_Value());
    }
}

I_Value* ENode_ParameterDef::ReuseLike(const I_Value& inModel) {
    if (mType || mCallerVariable) {
        return nullptr;
    }
    // Kept as a reference, since a copy of the pointer would raise the count and make the test for
    // 1 fail.
    const smart_ptr<I_Value>& value = OwnValue();
    // Another holder, a cursor's row say, must keep reading what it was given.
    if (!value || value->get_RefCount() != 1 || !value->ResetLike(inModel)) {
        return nullptr;
    }
    return value.get();
}

void ENode_ParameterDef::Assign(ENode& inSource, RecID inRecID) {
    if (!mType || !OwnValue()) {
        Assign(inSource.GetValue(inRecID));
        return;
    }
    if (IsNumber(OwnValue()->get_Category())) {
        // The source's number is complete before it is written, so it may read this variable.
        I_Value& value = *OwnValue();
        AssignValueByCategory(value, inSource, inRecID);
        if (mCallerVariable) {
            mCallerVariable->Assign(value);
        }
        return;
    }
    // The source may read this variable, so the result is built beside it.
    const auto converted = get_Value().Clone(false);
    AssignValueByCategory(*converted, inSource, inRecID);
    Assign(*converted);
}

void ENode_ParameterDef::Bind(ENode& inArgument, RecID inRecID) {
    // Unlinks the variable of an earlier call first, or the new argument would be written into it.
    mCallerVariable = nullptr;
    Assign(inArgument, inRecID);
    if (mMode == EParameterMode::kIn || inArgument.get_Kind() != EExprKind::kVariable) {
        return;
    }
    ENode_ParameterDef& variable = static_cast<const ENode_Indirect&>(inArgument).get_Variable();
    // A parameter bound to itself would make Assign call itself without end.
    if (&variable != this) {
        mCallerVariable = &variable;
    }
}

ENode_Indirect::ENode_Indirect(smart_ptr<ENode_ParameterDef> inVariable) : mVariable(std::move(inVariable)) {
    ENode_Indirect::Reset();
}

void ENode_Indirect::Reset() {
    mConsumed = nullptr;
    // An untyped variable may change its type between executions, so its node is described anew
    // each time; a typed one only until mType is no longer kNull.
    if (mVariable->get_HasDeclaredType() && mType != EExprType::kNull) {
        // Its value keeps the type, and this node the description, that it had.
        return;
    }
    DescribeAs(mVariable->get_Value());
    if (!mVariable->get_HasType()) {
        mType = EExprType::kNull;
    }
}

const I_Value& ENode_Indirect::Load(RecID) {
    if (!mVariable->get_IsErrorVariable() || !mVariable->get_HasType()) {
        return mVariable->get_Value();
    }
    // The first read of an execution keeps the value here and leaves a blank in the variable.
    // Later reads through this node return the kept value until Reset, while another node that
    // reads afterwards finds the blank.
    if (!mConsumed) {
        mConsumed = mVariable->get_Value().Clone();
        const auto blank = mConsumed->Clone(false);
        // The blank must not be NULL, because assigning NULL to an untyped variable would remove
        // its type as well.
        blank->put_IsNull(false);
        mVariable->Assign(*blank);
    }
    return *mConsumed;
}

EValueType ENode_ParameterDef::get_ValueType() {
    const I_Value* value = mIsPerClient ? OwnValue().get() : mValue.get();
    return value ? value->get_Type() : EValueType::kEmpty;
}

namespace {

thread_local StNoteReadVariables* tReadVariables = nullptr;

}  // namespace

StNoteReadVariables::StNoteReadVariables() : mOuter(std::exchange(tReadVariables, this)) {}

// Right only if scopes end in the reverse order of their making, as local objects do.
StNoteReadVariables::~StNoteReadVariables() {
    tReadVariables = mOuter;
}

void StNoteReadVariables::Note(const smart_ptr<ENode_ParameterDef>& inVariable) {
    // Leaves before get_ValueType, which would lock the mutex and might add a slot for the client.
    if (!tReadVariables) {
        return;
    }
    const EValueType type = inVariable->get_ValueType();
    for (StNoteReadVariables* scope = tReadVariables; scope; scope = scope->mOuter) {
        // Each scope is tested by itself, as an outer one may have noted the variable before an
        // inner one began; its earlier entry keeps the type noted then.
        if (std::ranges::none_of(
                scope->mRead, [&](const ReadVariable& inRead) { return inRead.mVariable == inVariable; })) {
            scope->mRead.push_back({inVariable, type});
        }
    }
}

bool HasAnotherType(std::span<const ReadVariable> inVariables) {
    return std::ranges::any_of(inVariables, [](const ReadVariable& inRead) {
        return inRead.mVariable->get_ValueType() != inRead.mType;
    });
}

smart_ptr<ENode_Indirect> FindParameterDef(const Environment& inEnvironment, const String& inName) {
    if (IsPerClient(inName)) {
        smart_ptr<ENode_ParameterDef> variable = GetGlobalVariableDef(inName);
        StNoteReadVariables::Note(variable);
        return MakeRef<ENode_Indirect>(std::move(variable));
    }
    for (const Environment* scope = &inEnvironment; scope; scope = scope->mpParent) {
        for (auto variable = scope->mVariables.rbegin(); variable != scope->mVariables.rend(); ++variable) {
            if (scope->IsSameName((*variable)->get_Name(), inName)) {
                return MakeRef<ENode_Indirect>(*variable);
            }
        }
    }
    return nullptr;
}

std::vector<smart_ptr<ENode_ParameterDef>> ResolveVariableList(const Environment& inEnvironment,
                                                               std::span<const String> inNames) {
    std::vector<smart_ptr<ENode_ParameterDef>> variables;
    for (const String& name : inNames) {
        const auto node = FindParameterDef(inEnvironment, name);
        if (!node) {
            throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, name);
        }
        // The node ends with this pass of the loop, so the list takes its own reference to the
        // variable.
        variables.emplace_back(&node->get_Variable());
    }
    return variables;
}

smart_ptr<ENode_ParameterDef> GetGlobalVariableDef(const String& inName) {
    const std::scoped_lock lock(gVariablesMutex);
    auto& variable = gGlobalVariableDefs[inName];
    if (!variable) {
        variable = MakeRef<ENode_ParameterDef>(inName);
        gGlobalVariableOrder.push_back(variable.get());
    }
    return variable;
}

std::vector<smart_ptr<ENode_ParameterDef>> ListGlobalVariables() {
    const std::scoped_lock lock(gVariablesMutex);
    std::vector<smart_ptr<ENode_ParameterDef>> variables;
    for (ENode_ParameterDef* variable : gGlobalVariableOrder) {
        if (!IsErrorVariable(variable->get_Name())) {
            variables.emplace_back(variable);
        }
    }
    return variables;
}

void ForgetClientVariables(std::uint32_t inClientID) {
    const std::scoped_lock lock(gVariablesMutex);
    for (const auto& [name, variable] : gGlobalVariableDefs) {
        variable->ForgetClient(inClientID);
    }
}

void ClearGlobalVariables() {
    const std::scoped_lock lock(gVariablesMutex);
    gGlobalVariableOrder.clear();
    gGlobalVariableDefs.clear();
}

void ForgetGlobalVariables() {
    const std::scoped_lock lock(gVariablesMutex);
    // True means erase. A variable stays only if it is an error variable, is plain, and is held by
    // the map alone, which is a count of 1. An erased one that a statement still holds lives on
    // there, but the next lookup of its name makes a new one.
    std::erase_if(gGlobalVariableDefs, [](const auto& inEntry) {
        ENode_ParameterDef& variable = *inEntry.second;
        if (!variable.get_IsErrorVariable() || !variable.get_IsPlain() || variable.get_RefCount() != 1) {
            return true;
        }
        variable.ForgetValues();
        return false;
    });
    // What stays is not listed, so its order is of no account.
    gGlobalVariableOrder.clear();
    // GetGlobalVariableDef lists only the variables that it makes, so it would not add the kept
    // ones again.
    for (const auto& [name, variable] : gGlobalVariableDefs) {
        gGlobalVariableOrder.push_back(variable.get());
    }
}

}  // namespace ork
