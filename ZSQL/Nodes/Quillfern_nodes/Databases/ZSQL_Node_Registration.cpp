/*
 * Carries out the registration statements and DROP PROJECT by handing them to the client handler
 * of the host. A registration needs both a handler and its server administration, and throws when
 * either is absent. DROP PROJECT prefers the handler but falls back to deleting the project's file
 * itself. Both derive the file name through ProjectFileName, so a project is looked up under the
 * same extension everywhere.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Databases/ZSQL_Node_Registration.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Database/ORK_DatabaseProbes.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_ServerAdmin.h"
#include "ORK/publ/Sql/ORK_I_SqlDatabase.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Databases/ZSQL_Node_DatabaseLifeCycle.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Managers/DatabaseManager.h"

namespace ork::zsql {
namespace {

// Indexed by ERegistration, as is kLabels in PrintNode, so the order of both arrays must follow
// the enumerators.
constexpr const char* kOperationTexts[] = {"REGISTER DATABASE", "UNREGISTER DATABASE", "DROP CONNECTION",
                                           "REGISTER PROJECT", "UNREGISTER PROJECT"};

bool IsOfProject(ERegistration inWhat) {
    return inWhat == ERegistration::kRegisterProject || inWhat == ERegistration::kUnRegisterProject;
}

/// The database of a project's file, open; null when the file does not exist.
smart_ptr<I_Database> OpenProjectFile(const String& inName) {
    const smart_ptr<I_Database> project = MakeLocalDatabase(ProjectFileName(inName))->get_Database();
    // Existence is tested before Open, so that null means only a missing file and a failing Open
    // still throws.
    if (!project->get_Exists()) {
        return nullptr;
    }
    project->Open();
    return project;
}

}  // namespace

String ProjectFileName(const String& inName) {
    return inName + ".zsp";
}

// REGISTER, UNREGISTER, DROP CONNECTIONS

Node_Registration::Node_Registration(ERegistration inWhat, String inName, smart_ptr<ENode> inPath)
    : mWhat(inWhat), mName(std::move(inName)), mPath(std::move(inPath)) {}

void Node_Registration::PreprocessSql(SqlEnvironment& ioEnvironment) {
    if (mPath) {
        ResolveInPlace(mPath, ioEnvironment);
    }
}

void Node_Registration::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    const char* const operation = kOperationTexts[static_cast<int>(mWhat)];
    I_ClientHandler* const handler = GetClientHandler();
    if (!handler) {
        throw xConnectionError(ERR_CONNECTION_OPERATION_NOT_ALLOWED, operation);
    }
    I_ServerAdmin* const admin = handler->get_ServerAdmin();
    if (!admin) {
        throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, operation);
    }
    // Lower-casing comes first, then the extension: "Sales" becomes "sales.zsp", while "Sales.zsp"
    // becomes "sales.zsp" with nothing added. A second execution finds the extension in place and
    // does not append it again.
    mName.toLower();
    if (IsOfProject(mWhat) && ExtractFileExt(mName).isEmpty()) {
        mName = ProjectFileName(mName);
    }
    // Evaluated only by the two registering cases; without a path expression the host gets an
    // empty string.
    const auto path = [this] { return mPath ? String(mPath->GetString(0)) : String(); };
    switch (mWhat) {
        case ERegistration::kRegisterDatabase: admin->RegisterDatabase(mName, path()); break;
        case ERegistration::kRegisterProject: admin->RegisterProject(mName, path()); break;
        case ERegistration::kUnRegisterDatabase:
            admin->UnRegisterDatabase(mName);
            // The handler is told only after the server call has returned, so a throwing
            // UnRegisterDatabase sends no notice.
            handler->OnDatabaseUnregistered();
            break;
        case ERegistration::kUnRegisterProject:
            admin->UnRegisterProject(mName);
            handler->OnDatabaseUnregistered();
            break;
        case ERegistration::kDropConnections: admin->DropConnections(mName); break;
    }
}

// DROP PROJECT

void Node_ProjectDropDef::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    if (I_ClientHandler* handler = GetClientHandler()) {
        if (!handler->ProjectExists(get_Name())) {
            RefuseMissing();
            return;
        }
        // The temporary smart pointer holds the database until the call ends, so the raw pointer
        // stays valid throughout it.
        handler->DropProject(get_Database(ProjectFileName(get_Name())).get(), get_Name());
        return;
    }
    DropLocal();
}

void Node_ProjectDropDef::DropLocal() const {
    smart_ptr<I_Database> project = get_Database(ProjectFileName(get_Name()));
    // A database object may be found although its file is gone; that counts as missing too.
    if (project && !project->get_Exists()) {
        RefuseMissing();
        return;
    }
    // Any other reason why the file does not open is the statement's failure, and nothing is dropped.
    if (!project && !(project = OpenProjectFile(get_Name()))) {
        RefuseMissing();
        return;
    }
    project->Close();
    project->Drop();
    // The manager is released last, while the local smart pointer still holds the object that was
    // closed and dropped.
    DatabaseManager::get_DatabaseManager()->ReleaseDatabase(project.get());
}

// Returns quietly under IF EXISTS, so each caller must return right after it instead of going on
// to drop.
void Node_ProjectDropDef::RefuseMissing() const {
    if (!get_IfExists()) {
        throw xReportError(ERR_PROJECT_NOT_FOUND, get_Name());
    }
}

void Node_Registration::PrintNode(std::vector<String>& ioLines) const {
    constexpr const char* kLabels[] = {"Register Database", "UnRegister Database",
                                       "Drop connections Database", "Register Project", "UnRegister Project"};
    PrintForm form(ioLines);
    form.Line(kLabels[static_cast<int>(mWhat)]);
    form.Nested([&] { form.Line(mName); });
}

}  // namespace ork::zsql
