#pragma once

#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_SelectList.h"

namespace ork::zsql {

/// A GROUP BY clause. Its items name columns of the select list or fields of the FROM tables.
class GroupBy final : public Cloneable<GroupBy, Node> {
public:
    GroupBy(Children<ENode_Field_Desc> inItems, bool inIsRollup)
        : mItems(std::move(inItems)), mIsRollup(inIsRollup) {}

    void AddItem(smart_ptr<ENode_Field_Desc> inItem) { mItems.emplace_back(std::move(inItem)); }
    bool get_IsRollup() const { return mIsRollup; }

    /// Finds the keys, and refuses a prepared select list that does not suit them. A link, and a number
    /// that no column has, give no key.
    void Prepare(Environment& ioScope, const Node_SelectList& inSelectList);

    const std::vector<smart_ptr<ENode>>& get_Keys() const { return mKeys; }
    /// Those of the keys that are no column of the select list.
    const std::vector<smart_ptr<ENode>>& get_UnlistedKeys() const { return mUnlistedKeys; }

    /// The position from 1 of the first key that the expression is, or reads the field of; else 0.
    std::size_t FindKey(ENode& inExpression) const;

private:
    void AddUnlistedKey(smart_ptr<ENode> inKey);
    bool ReadsOnlyKeys(ENode& inExpression) const;
    void CheckSelectList(const Node_SelectList& inSelectList) const;

    Children<ENode_Field_Desc> mItems;
    bool mIsRollup;
    std::vector<smart_ptr<ENode>> mKeys;
    std::vector<smart_ptr<ENode>> mUnlistedKeys;
};

}  // namespace ork::zsql
