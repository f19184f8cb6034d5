/*
 * Makes a new database or project out of the open one that the statement runs on. PreprocessSql
 * resolves the path and refuses a closed source, a source of the other kind and properties that
 * are not a database's. ExecuteSql has FindTarget turn the path into a location, refuses a target
 * that is open already, and then either leaves the whole copy to the source's Clone or goes
 * through CloneWithProperties. The latter points the environment at the new database for a while,
 * so the order of its steps matters.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Copies/ZSQL_Node_Clone.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Database/ORK_DatabaseClone.h"
#include "ORK/publ/Database/ORK_DatabaseProbes.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_HostRecords.h"
#include "ORK/publ/Sql/ORK_I_SqlDatabase.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_Node_Property.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/DatabaseFileSwitch.h"
#include "ZShared/Managers/DatabaseManager.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Platform/FileSystem.h"

namespace ork::zsql {

void Node_Clone::PreprocessSql(SqlEnvironment& ioEnvironment) {
    if (mPath) {
        ResolveInPlace(mPath, ioEnvironment);
    }
    const I_DatabaseEx& source = ioEnvironment.get_Database();
    if (!source.get_IsOpen()) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, source.get_Name());
    }
    const bool isProject = get_IsProject(&source);
    // With kDatabase and a plain database both tests fail and the statement goes on; with
    // kDatabase and a project this one throws, and with kProject and a plain database the next one
    // does.
    if (mKind == EzObjectKind::kDatabase && isProject) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "\"CLONE DATABASE\" for zProject");
    }
    if (mKind == EzObjectKind::kProject && !isProject) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "\"CLONE PROJECT\" for zDatabase");
    }
    const auto* properties = dynamic_cast<const Node_SetProperty*>(mProperties.get());
    // A statement without properties passes because mProperties is tested first. When there are
    // some, a null cast means a node of another type, which is refused just as a SET PROPERTY of
    // something other than a database is.
    if (mProperties && (!properties || !properties->get_IsOfDatabase())) {
        throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "SET NOT DATABASE PROPERTY");
    }
}

// Without a client handler the path is taken as written and only an empty one is refused here.
// With a handler it is a name, which is checked before a folder is chosen by the kind and the main
// file's location is built from it.
smart_ptr<I_Location> Node_Clone::FindTarget(const String& inPath) const {
    I_ClientHandler* handler = GetClientHandler();
    if (!handler) {
        if (inPath.isEmpty()) {
            throw xDBError(ERR_DB_LOCATION, inPath);
        }
        return CreateDiskLocation(inPath);
    }
    // A server's name must stay inside its folder.
    CheckNameInFolder(inPath);
    const bool isProject = mKind == EzObjectKind::kProject;
    const smart_ptr<I_Location> folder =
        isProject ? handler->get_SystemProjectFolder() : handler->get_SystemFolder();
    if (!folder) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, isProject
                                                           ? "Clone without Quillfern projects sys folder"
                                                           : "Clone without Quillfern databases sys folder");
    }
    const smart_ptr<I_Location> target = MainFileIn(*folder, inPath, mKind);
    // The handler is asked for the name of the location that MainFileIn built, not for the
    // statement's text, so that the test concerns the file that the clone would make.
    const String name = target->get_Name();
    if (isProject ? handler->ProjectExists(name) : handler->DatabaseExists(name)) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Clone to existed db");
    }
    return target;
}

void Node_Clone::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    I_DatabaseEx& source = ioEnvironment.get_Database();
    const StExplainItem step(ioExplain, u"Database", source.get_Name(), u"Clone");
    const smart_ptr<I_Location> target = FindTarget(GetPathText(mPath.get()));
    // This holds in both modes; FindTarget tests for existing databases only when there is a
    // handler.
    if (DatabaseManager::get_DatabaseManager()->get_Database(target->get_Name())) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, mKind == EzObjectKind::kProject
                                                           ? "Clone to opened project"
                                                           : "Clone to opened db");
    }
    if (mProperties) {
        return CloneWithProperties(ioEnvironment, source, *target, ioExplain);
    }
    source.Clone(*target, mWithData);
}

void Node_Clone::CloneWithProperties(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioSource,
                                     I_Location& inTarget, Node_Explain* ioExplain) {
    const smart_ptr<I_SqlDatabase> created = CreateSqlDatabase(EStorageType::kDisk);
    const smart_ptr<I_DatabaseEx> target = QueryAs<I_DatabaseEx>(created->get_Database());
    // Armed before the location is set and dismissed only after Close, so an exception in any step
    // between leaves the removal of the unfinished copy to its destructor. The inner block's
    // redirections are undone first, as the stack unwinds in reverse order.
    StNewCopy newCopy(*target, inTarget.get_Path());
    target->put_Location(&inTarget);
    {
        // The statement's properties go to the new database, which takes such ones as its segment size only
        // before its files exist.
        const StValue<I_DatabaseEx*> database(ioEnvironment.mpDatabase, target.get());
        const StValue<I_SqlDatabaseEx*> sqlDatabase(ioEnvironment.mSqlDatabase,
                                                    QueryAs<I_SqlDatabaseEx>(created.get()));
        // Prepared only here, under the redirected environment, because Node_Clone::PreprocessSql
        // merely checked the type of the properties while the source was still the current
        // database.
        mProperties->PreprocessSql(ioEnvironment);
        mProperties->ExecuteSql(ioEnvironment, ioExplain);
        target->Create();
        // Where the statement sets a value to 7 and the source has 3, the target goes from 7 to 3
        // here and back to 7 by the second run of the properties.
        ioSource.CloneStructure(*target, mWithData);
        // The clone copied the source's settings; those that the statement names keep its values.
        mProperties->ExecuteSql(ioEnvironment, ioExplain);
        mProperties->ResetSql();
    }
    target->Close();
    newCopy.Dismiss();
}

void Node_Clone::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Clone");
    form.Nested([&] {
        form.Expression(mPath.get());
        form.Value("WithData", std::int64_t{mWithData});
        form.Node(mProperties.get());
        form.Line(String(std::string(GetZObjectKindAsString(static_cast<ork::EzObjectKind>(mKind)))));
    });
}

}  // namespace ork::zsql
