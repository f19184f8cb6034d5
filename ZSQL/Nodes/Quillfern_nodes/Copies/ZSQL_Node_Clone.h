#pragma once

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Quillfern_nodes/Copies/ZSQL_CopyFolders.h"

namespace ork::zsql {

/// CLONE DATABASE [DATA | STRUCTURE] TO path, CLONE PROJECT TO path: makes a new database from the
/// statement's own, with its records unless STRUCTURE is written. In local mode the path is the host's; in
/// server mode it is a name in the server's folder. A clone that fails leaves no database behind.
class Node_Clone final : public Cloneable<Node_Clone, SqlNode> {
public:
    Node_Clone(smart_ptr<ENode> inPath, bool inWithData, EzObjectKind inKind)
        : mPath(std::move(inPath)), mWithData(inWithData), mKind(inKind) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

private:
    smart_ptr<I_Location> FindTarget(const String& inPath) const;

    Child<ENode> mPath;
    bool mWithData;
    EzObjectKind mKind;
};

}  // namespace ork::zsql
