#pragma once

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field_Desc.h"

namespace ork::zsql {

/// One item of the ORDER BY of a query, an aggregate or a window. Its owner finds what the key stands for.
/// NULL sorts below every value, whatever the item asks for.
class Node_Select_OrderBy_Elem final : public Cloneable<Node_Select_OrderBy_Elem, Node> {
public:
    Node_Select_OrderBy_Elem(smart_ptr<ENode_Field_Desc> inKey, bool inAscending)
        : mKey(std::move(inKey)), mAscending(inAscending) {}

    /// A name, or else a column number.
    ENode_Field_Desc& get_Key() const { return *mKey; }
    bool get_IsAscending() const { return mAscending; }

    /// Refuses a key that is reached through links.
    void CheckKey() const;

    /// Throws ERR_FIELD_NOT_FOUND with the key as it was written.
    [[noreturn]] void ThrowKeyNotFound() const;

private:
    Child<ENode_Field_Desc> mKey;
    bool mAscending;
};

using OrderByList = Children<Node_Select_OrderBy_Elem>;

}  // namespace ork::zsql
