#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_OnValue.h"

namespace ork {

/// A column of an enclosing query, as a sub-query sees it: a constant for the length of one run.
class ENode_OuterReference final : public ENode_OnValue {
public:
    /// inSource reads the column in the enclosing query.
    explicit ENode_OuterReference(smart_ptr<ENode> inSource) : mSource(std::move(inSource)) {
        DescribeAs(*mSource);
    }

    const smart_ptr<ENode>& get_Source() const { return mSource; }

    /// Takes the value for a record of the enclosing query, and answers whether it differs from the last one.
    /// The sub-query is then to be Reset.
    bool Capture(RecID inRecID);

    const I_Collator* get_Collator() const override { return mSource->get_Collator(); }

private:
    const I_Value& Load(RecID) override { return ValueOrNull(mValue.get()); }

    smart_ptr<ENode> mSource;
    smart_ptr<I_Value> mValue;
};

}  // namespace ork
