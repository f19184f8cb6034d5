#pragma once

#include <string_view>

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZShared/Strings/String.h"

namespace ork::zsql {

/// What DROP DATABASE and DROP PROJECT share: the name of what goes, whether IF EXISTS was written, and a
/// print form of the statement's label with those two under it. Each statement drops in its own way.
class Node_DropByName : public SqlNode, public PrintedNode {
public:
    bool get_RunsOnClosedDatabase() const override { return true; }
    const String& get_Name() const { return mName; }
    bool get_IfExists() const { return mIfExists; }

protected:
    /// inLabel heads the print form; it is a literal, which outlives the node.
    Node_DropByName(std::string_view inLabel, String inName, bool inIfExists)
        : mLabel(inLabel), mName(std::move(inName)), mIfExists(inIfExists) {}

    void PrintNode(std::vector<String>& ioLines) const final;

private:
    std::string_view mLabel;
    String mName;
    bool mIfExists;
};

}  // namespace ork::zsql
