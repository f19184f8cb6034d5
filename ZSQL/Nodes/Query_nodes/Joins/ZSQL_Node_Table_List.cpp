#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_Node_Table_List.h"

#include <algorithm>

#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

using Tables = std::span<const TableOrAlias>;

/// What joins two of the tables. The type is meant from `left` to `right`.
struct Connection {
    std::uint32_t left;
    EJoinType type;
    std::uint32_t right;
    JoinTerm term;
    /// The link of the schema that relates the same records, if there is one.
    const I_Link* link;

    bool IsSameAs(const Connection& inOther) const {
        return link && link == inOther.link && term.tables.HasAll(inOther.term.tables);
    }
};

bool PointsTo(I_Link& inLink, I_FieldEx& inPointer, const I_FieldEx& inKey) {
    if (QueryAs<I_Link>(&inPointer) == &inLink) {
        return inKey.get_Type() == EValueType::kRecID;
    }
    const auto* onValues = QueryAs<I_LinkOnValues>(&inLink);
    return onValues && onValues->get_FieldCount() == 1 && onValues->get_PtrField(1) == &inPointer &&
           onValues->get_KeyField(1) == &inKey;
}

const I_Link* FindLinkForFields(Tables inTables, const JoinKey& inKey) {
    I_FieldEx& first = *inKey.first.field;
    I_FieldEx& second = *inKey.second.field;
    for (const auto& link : inTables[inKey.first.table - 1].table->get_Links()) {
        if (PointsTo(*link, first, second) || PointsTo(*link, second, first)) {
            return link.get();
        }
    }
    return nullptr;
}

bool IsListed(std::span<const Connection> inList, const Connection& inConnection) {
    return std::ranges::any_of(inList,
                               [&](const Connection& inItem) { return inItem.IsSameAs(inConnection); });
}

/// Takes the comparisons that join two tables out of the terms.
std::vector<Connection> ExtractJoinSpecs(Tables inTables, JoinTerms& ioWhere) {
    std::vector<Connection> connections;
    for (JoinTerm& term : std::exchange(ioWhere, {})) {
        const std::optional<EJoinType> type = JoinTypeOfPredicate(*term.predicate);
        if (!type) {
            RefuseNestedJoinPredicate(term);
            ioWhere.push_back(std::move(term));
            continue;
        }
        const JoinKey key = term.key.emplace(*ComparedColumns(*term.predicate));
        Connection connection{key.first.table, *type, key.second.table, term,
                              FindLinkForFields(inTables, key)};
        if (IsListed(connections, connection)) {
            throw xCardinalitySQLError(ERR_DUPLICATED_JOIN_CONDITION);
        }
        connections.push_back(std::move(connection));
    }
    return connections;
}

void AddSchemaLinks(Tables inTables, std::vector<Connection>& ioConnections) {
    for (std::uint32_t from = 1; from < inTables.size(); ++from) {
        const I_TableEx& table = *inTables[from - 1].table;
        for (const auto& link : table.get_Links()) {
            for (std::uint32_t to = from + 1; to <= inTables.size(); ++to) {
                Connection connection{from, EJoinType::kInnerJoin, to, JoinTerm::Of({link.get(), from, to}),
                                      link.get()};
                if (link->IsLinkBetween(table, *inTables[to - 1].table) &&
                    !IsListed(ioConnections, connection)) {
                    ioConnections.push_back(std::move(connection));
                }
            }
        }
    }
}

/// Throws, naming the other tables first, unless the set has all the tables.
void CheckAllLinked(Tables inTables, const TableSet& inLinked) {
    if (inLinked.get_Count() == inTables.size()) {
        return;
    }
    String linked;
    String others;
    for (std::uint32_t position = 1; position <= inTables.size(); ++position) {
        const TableOrAlias& item = inTables[position - 1];
        String& names = inLinked.Has(position) ? linked : others;
        names += names.isEmpty() ? "" : ", ";
        names += item.table->get_Name().isEmpty() ? item.alias : item.table->get_Name();
    }
    throw xLinkError(ERR_LINK_TABLES_NOT_LINKED, linked.isEmpty() ? others : others + " and " + linked);
}

void CheckConnectionCount(Tables inTables, std::span<const Connection> inConnections) {
    TableSet touched;
    for (const Connection& connection : inConnections) {
        touched.Add(connection.term.tables);
    }
    CheckAllLinked(inTables, touched);
    if (inConnections.size() != inTables.size() - 1) {
        throw xLinkError(ERR_LINK_LINKS_AMBIGUITY);
    }
}

/// The inner joins are made first, so that none of them takes away the rows that an outer join has kept.
JoinTree MakeJoinTree(Tables inTables, std::vector<Connection> inConnections) {
    std::vector<JoinTree> trees;
    for (std::uint32_t table = 1; table <= inTables.size(); ++table) {
        trees.push_back(JoinTree::Of(table));
    }
    const auto treeOf = [&](std::uint32_t inTable) {
        return std::ranges::find_if(trees,
                                    [&](const JoinTree& inTree) { return inTree.tables.Has(inTable); });
    };
    std::ranges::stable_partition(inConnections, [](const Connection& inConnection) {
        return inConnection.type == EJoinType::kInnerJoin;
    });
    for (Connection& connection : inConnections) {
        auto earlier = treeOf(connection.left);
        auto later = treeOf(connection.right);
        if (earlier > later) {
            std::swap(earlier, later);
            connection.type = Opposite(connection.type);
        }
        if (earlier != later) {
            *earlier =
                JoinTree::Of(std::move(*earlier), connection.type, std::move(*later), {connection.term});
            trees.erase(later);
        }
    }
    CheckAllLinked(inTables, trees.front().tables);
    return std::move(trees.front());
}

}  // namespace

void Node_Table_List::Prepare(SqlEnvironment& ioScope) {
    for (const auto& item : mListed) {
        PrepareItem(*item, ioScope);
    }
}

void Node_Table_List::PlanSelection(SqlEnvironment& ioScope, smart_ptr<ENode_Pred> inWhere) {
    const Tables tables = ioScope.mTables;
    mWhere = SplitIntoTerms(inWhere.get());
    std::vector<Connection> connections = ExtractJoinSpecs(tables, mWhere);
    if (connections.size() != tables.size() - 1) {
        AddSchemaLinks(tables, connections);
    }
    CheckConnectionCount(tables, connections);
    mTree = MakeJoinTree(tables, std::move(connections));
}

}  // namespace ork::zsql
