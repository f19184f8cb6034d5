#pragma once

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZSQL/Nodes/Quillfern_nodes/Copies/ZSQL_CopyFolders.h"

namespace ork {
class I_DatabaseEx;
}

namespace ork::zsql {

/// BACKUP DATABASE, PROJECT or SQLITE DATABASE: copies an open or closed database into a new time-stamped
/// folder of the host's backup folder, or of the folder that the statement names when the host has none.
class Node_Backup final : public Cloneable<Node_Backup, SqlNode>, public PrintedNode {
public:
    bool get_RunsOnClosedDatabase() const override { return true; }
    /// The path may be null; an empty name means the statement's own database.
    Node_Backup(smart_ptr<ENode> inPath, bool inWithDiagnose, EzObjectKind inKind, String inName)
        : mPath(std::move(inPath)), mWithDiagnose(inWithDiagnose), mKind(inKind), mName(std::move(inName)) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    void BackupNative(SqlEnvironment& ioEnvironment, const HostFolders& inFolders, Node_Explain* ioExplain);
    void BackupSqlite(const HostFolders& inFolders);
    smart_ptr<I_DatabaseEx> FindDatabase(SqlEnvironment& ioEnvironment, const HostFolders& inFolders) const;

    Child<ENode> mPath;
    bool mWithDiagnose;
    EzObjectKind mKind;
    String mName;
};

}  // namespace ork::zsql
