#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"
#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_TypeDef.h"

namespace ork {

/// CAST: converts to the target's kind of value. It narrows nothing to the target's width or length.
class ENode_Func_Cast final : public Cloneable<ENode_Func_Cast, ENode_Func> {
public:
    ENode_Func_Cast(smart_ptr<ENode> inExpression, smart_ptr<ENode_TypeDef> inTarget);

    std::int64_t GetLLong(RecID inRecID) override;
    double GetDouble(RecID inRecID) override;
    std::u16string_view GetString(RecID inRecID) override;

private:
    void OnResolved(Environment& ioEnvironment) override;

    Child<ENode_TypeDef> mpTargetType;
};

}  // namespace ork
