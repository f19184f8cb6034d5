#pragma once

#include <optional>
#include <span>

#include "ORK/publ/Link/ORK_LinkTypes.h"
#include "ORK/publ/Table/ORK_TableOrAlias.h"

namespace ork {

class I_FieldEx;
class I_Link;
class I_RowSet;
class Node_Explain;

enum class EJoinType : std::uint32_t {
    kLeftOuterJoin = 0,
    kRightOuterJoin = 1,
    kFullOuterJoin = 2,
    kInnerJoin = 3,
    kCrossJoin = 4,
    kFilterJoin = 5,  ///< Keeps the rows in which two tables that are already joined are related.
};

/// One table of a join with the records that take part. Pairs that mean the same table share the object.
class JoinOperand final : public RefCounted<> {
public:
    /// Null is the empty set.
    JoinOperand(TableOrAlias inTable, smart_ptr<I_RowSet> inRecords)
        : mTable(std::move(inTable)), mRecords(std::move(inRecords)) {}

    TableOrAlias mTable;
    smart_ptr<I_RowSet> mRecords;
    /// The join's own condition chose the records: an outer join that preserves this table also keeps the
    /// other records, without partners.
    bool mIsRestricted = false;
};

/// One step of a join.
struct JoinPair {
    smart_ptr<JoinOperand> left;
    smart_ptr<JoinOperand> right;
    /// Null for a cross join.
    smart_ptr<I_Link> link = nullptr;
    EJoinType type = EJoinType::kInnerJoin;
    /// Which way a link from a table to itself is followed.
    ERecursionDirection direction = ERecursionDirection::kToChild;

    /// The same step seen from the other side.
    JoinPair Reversed() const;
    /// Such as "[Orders] INNER JOIN [c] ON [L]".
    String BuildExplainString() const;
};

struct JoinOptions {
    /// The fields that become columns; all of them without a list.
    std::optional<std::span<I_FieldEx* const>> fields = {};
    /// The order of the tables in the result; when empty, that in which the pairs name them.
    std::span<const smart_ptr<JoinOperand>> tables = {};
    Node_Explain* explain = nullptr;
};

/// Joins the tables of the pairs into a temporary table whose records are the joined rows; null without
/// pairs. Throws ERR_LINK_TABLES_NOT_LINKED unless the pairs connect all the tables.
smart_ptr<I_TableEx> Join(std::span<const JoinPair> inPairs, const JoinOptions& inOptions = {});
smart_ptr<I_TableEx> Join(const JoinPair& inPair, const JoinOptions& inOptions = {});

}  // namespace ork
