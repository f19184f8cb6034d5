#include "ORK/prot/Nodes/Functions/Routines/ORK_ENode_Func_UDF.h"

#include <mutex>
#include <set>
#include <string>

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Array.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_I_StoredProcedure.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

void (*pUDF_Execute)(I_DatabaseEx&, const String&, smart_ptr<RoutineLink>&, std::span<const Child<ENode>>,
                     RecID, const std::function<void(ENode*)>&) = nullptr;

namespace {

constexpr FunctionDescriptor kStoredFunction{"", EFuncCategory::kNone, 0, kAnyArgCount};

/// The lower-case name, kept for the life of the process as ENode_Func wants its names.
std::string_view InternName(const String& inName) {
    std::string name = inName.toUtf8();
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    static std::mutex sMutex;
    static std::set<std::string, std::less<>> sNames;
    const std::scoped_lock lock(sMutex);
    return *sNames.insert(std::move(name)).first;
}

}  // namespace

ENode_Func_UDF::ENode_Func_UDF(const String& inName, EExprType inResultType)
    : Cloneable(kStoredFunction, {}, inResultType), mRoutineName(inName) {
    put_Name(InternName(inName));
}

EExprType ENode_Func_UDF::get_ResultType() const {
    const EValueType itemsType = get_DeclaredItemsType();
    return itemsType == EValueType::kEmpty ? EExprType::kNull : ExprTypeOf(itemsType);
}

std::optional<std::uint32_t> ENode_Func_UDF::get_MaxTextLength() const {
    if (get_Type() != EExprType::kString) {
        return ENode_Func::get_MaxTextLength();
    }
    if (mResultLength == 0 && get_Database()) {
        const I_StoredProcedure* procedure = get_Database()->FindStoredProcedure(mRoutineName);
        if (!procedure) {
            throw xStoredProcedureError(ERR_SP_NOT_FOUND, mRoutineName);
        }
        mResultLength = procedure->get_UDFResultLength();
    }
    return mResultLength != 0 ? std::optional<std::uint32_t>(mResultLength) : std::nullopt;
}

template <class Read>
bool ENode_Func_UDF::Call(RecID inRecID, Read&& inRead) {
    I_DatabaseEx* database = get_Database();
    bool hasValue = false;
    if (pUDF_Execute && database) {
        pUDF_Execute(*database, mRoutineName, mRoutine, get_Args(), inRecID, [&](ENode* ioResult) {
            if (!ioResult) {
                return;
            }
            ioResult->Reset();
            inRead(*ioResult);
            hasValue = !ioResult->get_IsNull();
        });
    }
    mIsNull = !hasValue;
    return hasValue;
}

std::int64_t ENode_Func_UDF::GetLLong(RecID inRecID) {
    std::int64_t number = 0;
    Call(inRecID, [&](ENode& ioResult) { number = ioResult.GetLLong(0); });
    return mIsNull ? 0 : number;
}

double ENode_Func_UDF::GetDouble(RecID inRecID) {
    double number = 0;
    Call(inRecID, [&](ENode& ioResult) { number = ioResult.GetDouble(0); });
    return mIsNull ? 0 : number;
}

std::u16string_view ENode_Func_UDF::GetString(RecID inRecID) {
    // The result lives in the body, which the next call may reuse.
    String& text = TextBuffer();
    text.clear();
    Call(inRecID, [&](ENode& ioResult) { text = String(ioResult.GetString(0)); });
    return mIsNull ? std::u16string_view() : text.view();
}

smart_ptr<ENode_Array> ENode_Func_UDF::GetArray(RecID inRecID) {
    smart_ptr<ENode_Array> array;
    Call(inRecID, [&](ENode& ioResult) { array = ioResult.GetArray(0); });
    return mIsNull ? nullptr : array;
}

}  // namespace ork
