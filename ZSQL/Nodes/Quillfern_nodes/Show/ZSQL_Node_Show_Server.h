#pragma once

#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show.h"

namespace ork::zsql {

// What a host that serves connections knows: its backups, connections and logs. The kernel keeps none of
// them and asks the client handler of the calling thread; without one the statements take the embedded
// kernel's paths that each class gives.

/// SHOW BACKUPS: refused without a client handler.
class Node_Show_Backups final : public Cloneable<Node_Show_Backups, Node_Show> {
private:
    void PrintNode(std::vector<String>& ioLines) const override;
    void BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) override;
};

/// SHOW CHANNELS: the channels of the notification center, each with whether the caller subscribes to it.
class Node_Show_Channels final : public Cloneable<Node_Show_Channels, Node_Show> {
private:
    void PrintNode(std::vector<String>& ioLines) const override;
    void BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) override;
};

/// SHOW CONNECTIONS: refused without a client handler, and for a connection that may not administer the
/// server, before any row is listed.
class Node_Show_Connections final : public Cloneable<Node_Show_Connections, Node_Show> {
private:
    void PrintNode(std::vector<String>& ioLines) const override;
    void BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) override;
};

/// SHOW [SERVER] LOG chunk [, offset] [FROM START | END] [FOR name]: one chunk of a log of the host, as the
/// host cuts it. Without a handler or administration rights the result has its columns and no row.
class Node_Show_Log final : public Cloneable<Node_Show_Log, Node_Show> {
public:
    Node_Show_Log(String inLogName, std::uint64_t inChunkSize, std::uint64_t inOffset, bool inFromEnd)
        : mLogName(std::move(inLogName)), mChunkSize(inChunkSize), mOffset(inOffset), mFromEnd(inFromEnd) {}

private:
    void PrintNode(std::vector<String>& ioLines) const override;
    void BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) override;

    String mLogName;
    std::uint64_t mChunkSize;
    std::uint64_t mOffset;
    bool mFromEnd;
};

/// SHOW LOGS: the host's logs with their sizes; as SHOW LOG without a handler or rights.
class Node_Show_Logs final : public Cloneable<Node_Show_Logs, Node_Show> {
private:
    void PrintNode(std::vector<String>& ioLines) const override;
    void BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) override;
};

/// DROP LOG name, or DROP LOG ALL: deletes logs of the host. Refused without a handler or rights.
class Node_Drop_Log final : public Cloneable<Node_Drop_Log, SqlNode>, public PrintedNode {
public:
    /// ALL.
    Node_Drop_Log() : mAll(true) {}
    explicit Node_Drop_Log(String inLogName) : mLogName(std::move(inLogName)) {}

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

private:
    void PrintNode(std::vector<String>& ioLines) const override;

    bool mAll = false;
    String mLogName;
};

}  // namespace ork::zsql
