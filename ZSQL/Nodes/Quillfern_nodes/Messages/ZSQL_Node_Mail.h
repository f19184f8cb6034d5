#pragma once

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"

namespace ork {
class ENode;
}

namespace ork::zsql {

/// __MAIL: sends one mail through an SMTP server. Every clause is a text, a number or a flag written in the
/// statement or held by a variable; the texts that go into the envelope or a header may not hold a line end.
class Node_Mail final : public Cloneable<Node_Mail, SqlNode>, public PrintedNode {
public:
    struct Clauses {
        Child<ENode> from;
        Child<ENode> to;
        Child<ENode> subject;
        Child<ENode> body;
        Children<ENode> attachments;
        Children<ENode> attachmentNames;
        Child<ENode> smtp;
        Child<ENode> port;
        Child<ENode> user;  ///< May be null, and the four after it.
        Child<ENode> password;
        Child<ENode> ssl;
        Child<ENode> timeout;
    };

    explicit Node_Mail(Clauses inClauses) : mClauses(std::move(inClauses)) {}

    const Clauses& get_Clauses() const { return mClauses; }

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    Clauses mClauses;
};

}  // namespace ork::zsql
