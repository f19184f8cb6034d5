#pragma once

#include <functional>

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"

namespace ork {

/// What a call keeps of the function that it calls, for the SQL layer.
class RoutineLink : public RefCounted<> {};

/// Installed by the SQL layer. Runs the stored SQL function of that name once, with the arguments read for
/// the record, and gives inUse the node of the value that its RETURN handed back (null without one) while
/// the body's activation still holds that value. ioRoutine is the caller's to keep from call to call: the
/// hook keeps there what spares it finding the function again.
extern void (*pUDF_Execute)(I_DatabaseEx& ioDatabase, const String& inName, smart_ptr<RoutineLink>& ioRoutine,
                            std::span<const Child<ENode>> inArguments, RecID inRecID,
                            const std::function<void(ENode*)>& inUse);

/// A call of a stored SQL function in an expression. Every evaluation runs the function; without the SQL
/// layer it is NULL.
class ENode_Func_UDF final : public Cloneable<ENode_Func_UDF, ENode_Func> {
public:
    /// With kNull the type is deduced from the arguments.
    ENode_Func_UDF(const String& inName, EExprType inResultType);

    const String& get_RoutineName() const { return mRoutineName; }

    /// Of a text result, the length that its function declares, read from the stored function at the first
    /// question and then kept: none for a text without a declared length. Throws when the function is gone.
    std::optional<std::uint32_t> get_MaxTextLength() const override;
    /// Of an array result, as its function declares it.
    EExprType get_ResultType() const override;
    std::uint32_t get_ItemCount() const override { return get_DeclaredItemCount(); }

    bool get_IsConstant() const override { return false; }
    bool get_IsVolatile() const override { return true; }

    std::int64_t GetLLong(RecID inRecID) override;
    double GetDouble(RecID inRecID) override;
    std::u16string_view GetString(RecID inRecID) override;
    smart_ptr<ENode_Array> GetArray(RecID inRecID) override;

private:
    /// Runs the function, and hands read the node of its result, which is not NULL. False for NULL.
    template <class Read>
    bool Call(RecID inRecID, Read&& inRead);

    String mRoutineName;
    smart_ptr<RoutineLink> mRoutine;
    mutable std::uint32_t mResultLength = 0;  ///< 0 until it has been read.
};

}  // namespace ork
