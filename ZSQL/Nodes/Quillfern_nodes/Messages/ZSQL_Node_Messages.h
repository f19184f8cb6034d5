#pragma once

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"

namespace ork {
class ENode;
}

namespace ork::zsql {

/// PRINT value: the value's text, or "NULL", goes to the messages of the query's result, and a line to the
/// warnings log while that is on.
class Node_PrintExpr final : public Cloneable<Node_PrintExpr, SqlNode>, public PrintedNode {
public:
    explicit Node_PrintExpr(smart_ptr<ENode> inValue) : mValue(std::move(inValue)) {}

    const ENode& get_Value() const { return *mValue; }

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    Child<ENode> mValue;
};

/// NOTIFY CHANNEL channel WITH message: a notification to the channel's subscribers.
class Node_Notify final : public Cloneable<Node_Notify, SqlNode>, public PrintedNode {
public:
    /// inMessage may be null, which sends the empty text.
    Node_Notify(smart_ptr<ENode> inChannel, smart_ptr<ENode> inMessage)
        : mChannel(std::move(inChannel)), mMessage(std::move(inMessage)) {}

    const ENode& get_Channel() const { return *mChannel; }
    const ENode* get_Message() const { return mMessage.get(); }

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    Child<ENode> mChannel;
    Child<ENode> mMessage;
};

/// SUBSCRIBE and UNSUBSCRIBE CHANNEL channel.
class Node_Subscribe final : public Cloneable<Node_Subscribe, SqlNode>, public PrintedNode {
public:
    Node_Subscribe(smart_ptr<ENode> inChannel, bool inSubscribe)
        : mChannel(std::move(inChannel)), mSubscribe(inSubscribe) {}

    const ENode& get_Channel() const { return *mChannel; }
    bool get_IsSubscribe() const { return mSubscribe; }

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    Child<ENode> mChannel;
    bool mSubscribe;
};

}  // namespace ork::zsql
