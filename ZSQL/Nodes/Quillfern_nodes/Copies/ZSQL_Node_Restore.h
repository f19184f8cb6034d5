#pragma once

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZSQL/Nodes/Quillfern_nodes/Copies/ZSQL_CopyFolders.h"

namespace ork::zsql {

/// RESTORE DATABASE, PROJECT or SQLITE DATABASE name FROM backup [AS name]: puts the files of a backup in
/// the place of a closed database of the host's folder, whole (see SwitchDbFiles), under the name it had or
/// the AS name. The backup is a folder of the host's backup folder.
class Node_Restore final : public Cloneable<Node_Restore, SqlNode>, public PrintedNode {
public:
    bool get_RunsOnClosedDatabase() const override { return true; }
    /// An empty target name means the name.
    Node_Restore(smart_ptr<ENode> inPath, EzObjectKind inKind, String inName, String inTargetName)
        : mPath(std::move(inPath)),
          mKind(inKind),
          mName(std::move(inName)),
          mTargetName(std::move(inTargetName)) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    void RestoreNative(const I_Location& inBackup, const HostFolders& inFolders) const;
    void RestoreSqlite(const I_Location& inBackup, const I_Location& inFolder) const;

    Child<ENode> mPath;
    EzObjectKind mKind;
    String mName;
    String mTargetName;
};

}  // namespace ork::zsql
