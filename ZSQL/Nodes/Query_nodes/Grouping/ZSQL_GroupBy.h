#pragma once

#include <unordered_map>
#include <unordered_set>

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
    /// Two keys are the same when they read one field of one table, or else are one expression.
    struct KeyIdentity {
        const void* object;
        std::uint32_t table;
        bool operator==(const KeyIdentity&) const = default;
    };
    struct KeyIdentityHash {
        std::size_t operator()(const KeyIdentity& inKey) const;
    };
    static KeyIdentity IdentityOf(ENode& inKey);

    void AddKey(smart_ptr<ENode> inKey);
    void AddUnlistedKey(smart_ptr<ENode> inKey);
    bool ReadsOnlyKeys(ENode& inExpression) const;
    void CheckSelectList(const Node_SelectList& inSelectList) const;

    Children<ENode_Field_Desc> mItems;
    bool mIsRollup;
    std::vector<smart_ptr<ENode>> mKeys;
    std::vector<smart_ptr<ENode>> mUnlistedKeys;
    /// The first position from 1 of each key, so that a long clause is searched in constant time.
    std::unordered_map<KeyIdentity, std::size_t, KeyIdentityHash> mKeyPositions;
    std::unordered_set<KeyIdentity, KeyIdentityHash> mUnlistedIdentities;
};

}  // namespace ork::zsql
