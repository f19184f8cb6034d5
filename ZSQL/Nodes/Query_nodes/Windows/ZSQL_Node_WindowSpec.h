#pragma once

#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_Ranking.h"
#include "ZSQL/Nodes/Query_nodes/Windows/ZSQL_Node_WindowFrame.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_Select_OrderBy_Elem.h"

namespace ork::zsql {

/// The rows of a query in the order of a window. Positions in that order count from 0.
struct WindowRows {
    /// The records as the query lists them.
    std::span<const RecID> records;
    /// For each position, the row's place in that list.
    Ranking::Places places;

    /// The position at which each partition ends, and each run of rows with the same keys: its peers.
    std::vector<std::uint32_t> partitionEnds;
    std::vector<std::uint32_t> peerEnds;

    FrameExtent frame;
};

/// PARTITION BY, ORDER BY and the frame of a window, each of which may be missing.
class Node_WindowSpec final : public Cloneable<Node_WindowSpec, Node> {
public:
    Children<ENode> mPartition;
    OrderByList mOrderBy;
    Child<Node_WindowFrame> mFrame;

    void Prepare(Environment& ioScope);

    /// The resolved expressions that the rows are ordered by, those of mPartition first.
    std::span<const Child<ENode>> get_Keys() const { return mKeys; }

    /// Orders rows that the keys are bound to, and that outlive the result. Peers keep their order.
    WindowRows PrepareRows(const SourceRows& inRows) const;

private:
    Children<ENode> mKeys;
    std::vector<bool> mIsDescending;  ///< For each key.
};

/// The WINDOW clause.
class Node_Windows {
public:
    void AddWindow(String inName, smart_ptr<Node_WindowSpec> inSpec);

    void Prepare(Environment& ioScope);

    /// The first of that name, in any letter case; else ERR_WINDOW_DEF_NOT_FOUND.
    Node_WindowSpec& FindWindow(const String& inName) const;

private:
    struct Definition {
        String name;
        Child<Node_WindowSpec> spec;
    };

    std::vector<Definition> mDefinitions;
};

}  // namespace ork::zsql
