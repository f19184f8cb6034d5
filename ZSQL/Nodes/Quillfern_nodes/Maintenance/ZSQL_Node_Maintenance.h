#pragma once

#include "ORK/publ/Kernel/ORK_VerboseLevel.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZSQL/Nodes/Quillfern_nodes/Maintenance/ZSQL_MaintenanceTargets.h"

namespace ork {
class I_Location;
class I_OStream;
}  // namespace ork

namespace ork::zsql {

/// Base of the statements that work on a list of objects, all of which must exist before any is touched.
class Node_Maintenance : public SqlNode {
public:
    explicit Node_Maintenance(MaintenanceTargets inTargets) : mTargets(std::move(inTargets)) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;

protected:
    MaintenanceTargets mTargets;
};

class Node_Reindex final : public Cloneable<Node_Reindex, Node_Maintenance> {
public:
    using Cloneable::Cloneable;

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
};

class Node_Repair final : public Cloneable<Node_Repair, Node_Maintenance> {
public:
    using Cloneable::Cloneable;

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
};

/// Writes its report to "Diagnose_report.txt" in the given folder, or else in the database's, and answers it
/// as the one value of a result. What it finds is no error of the statement.
class Node_Diagnose final : public Cloneable<Node_Diagnose, Node_Maintenance> {
public:
    Node_Diagnose(MaintenanceTargets inTargets, EVerboseLevel inLevel, smart_ptr<ENode> inFolder)
        : Cloneable(std::move(inTargets)), mLevel(inLevel), mFolder(std::move(inFolder)) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

private:
    /// Null for a database in RAM, unless a folder is given.
    smart_ptr<I_Location> FindReportFolder(const I_DatabaseEx& inDatabase) const;
    void WriteReport(I_DatabaseEx& ioDatabase, I_OStream& ioReport, Node_Explain* ioExplain) const;

    EVerboseLevel mLevel;
    Child<ENode> mFolder;
};

/// COMPACT: reorganises the storage of the statement's database. It prints as the one line "Compact".
class Node_Compact final : public Cloneable<Node_Compact, SqlNode>, public PrintedNode {
public:
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;
};

/// DEFRAGMENT: as COMPACT, without a flush first. It prints as the one line "Defragment".
class Node_Defragment final : public Cloneable<Node_Defragment, SqlNode>, public PrintedNode {
public:
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;
};

}  // namespace ork::zsql
