#pragma once

#include <functional>
#include <vector>

#include "ORK/publ/Table/ORK_Join.h"

namespace ork {

/// A field of the table at a position, from 1, of the join's table list.
struct JoinColumn {
    std::uint32_t table;
    I_FieldEx* field;
};

/// Two columns that must be equal, one of each side in either order. NULL equals nothing; numbers of
/// different types compare exactly, and texts under the collation of the first.
struct JoinKey {
    JoinColumn first;
    JoinColumn second;
};

/// Two tables, one of each side in either order, whose records must be linked.
struct JoinLink {
    I_Link* link = nullptr;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    /// Which way a link from a table to itself leads from `from` to `to`.
    ERecursionDirection direction = ERecursionDirection::kToChild;
};

/// When two rows belong together: all that is given must hold. An equality needs no link, only a key.
struct JoinCondition {
    std::vector<JoinKey> keys = {};
    JoinLink link = {};
    /// Asked about each pair that the keys and the link leave, with a RecID for each table of the join's
    /// list. The span is the same one throughout a step.
    std::function<bool(std::span<const RecID> inRow)> filter = {};
    /// What the report of the step shows after "ON", in place of the link's name.
    String name = {};
};

/// Whether the join keeps the rows of that side that have no partner.
constexpr bool KeepsLeft(EJoinType inType) {
    return inType == EJoinType::kLeftOuterJoin || inType == EJoinType::kFullOuterJoin;
}

constexpr bool KeepsRight(EJoinType inType) {
    return inType == EJoinType::kRightOuterJoin || inType == EJoinType::kFullOuterJoin;
}

/// What means the same once the sides are exchanged.
constexpr EJoinType Opposite(EJoinType inType) {
    if (KeepsLeft(inType) == KeepsRight(inType)) {
        return inType;
    }
    return KeepsLeft(inType) ? EJoinType::kRightOuterJoin : EJoinType::kLeftOuterJoin;
}

constexpr ERecursionDirection Opposite(ERecursionDirection inDirection) {
    using enum ERecursionDirection;
    return inDirection == kToChild ? kToParent : kToChild;
}

/// A step as a report shows it. The link's name may be empty.
String DescribeJoin(const TableOrAlias& inLeft, EJoinType inType, const TableOrAlias& inRight,
                    const String& inLinkName);

}  // namespace ork
