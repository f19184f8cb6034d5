#pragma once

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZSQL/Nodes/Quillfern_nodes/Copies/ZSQL_CopyFolders.h"

namespace ork {
class I_DatabaseEx;
}

namespace ork::zsql {

/// CLONE DATABASE [DATA | STRUCTURE] TO path, CLONE PROJECT TO path: makes a new database from the
/// statement's own, with its records unless STRUCTURE is written. In local mode the path is the host's; in
/// server mode it is a name in the server's folder. A clone that fails leaves no database behind.
class Node_Clone final : public Cloneable<Node_Clone, SqlNode>, public PrintedNode {
public:
    /// The properties, a SET PROPERTY of the database, may be null.
    Node_Clone(smart_ptr<ENode> inPath, bool inWithData, EzObjectKind inKind,
               smart_ptr<I_SqlNode> inProperties)
        : mPath(std::move(inPath)),
          mWithData(inWithData),
          mKind(inKind),
          mProperties(std::move(inProperties)) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    smart_ptr<I_Location> FindTarget(const String& inPath) const;
    /// The properties are set on the new database before it is created, and win over the source's settings.
    void CloneWithProperties(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioSource, I_Location& inTarget,
                             Node_Explain* ioExplain);

    Child<ENode> mPath;
    bool mWithData;
    EzObjectKind mKind;
    Child<I_SqlNode> mProperties;
};

}  // namespace ork::zsql
