#pragma once

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZSQL/Nodes/Quillfern_nodes/Databases/ZSQL_Node_DropByName.h"
#include "ZShared/Strings/String.h"

namespace ork {
class ENode;
}

namespace ork::zsql {

/// What a registration statement asks of the host's server.
enum class ERegistration {
    kRegisterDatabase,
    kUnRegisterDatabase,
    kDropConnections,
    kRegisterProject,
    kUnRegisterProject
};

/// REGISTER and UNREGISTER DATABASE and PROJECT, and DROP CONNECTIONS: statements for a host's server only,
/// which the connection must be allowed to administer. The name reaches the host lower-cased, a project's
/// with ".zsp" after it unless it has an extension; the changed name stays in the node.
class Node_Registration : public SqlNode, public PrintedNode {
public:
    /// inPath, for a registration, may be null.
    Node_Registration(ERegistration inWhat, String inName, smart_ptr<ENode> inPath = nullptr);

    ERegistration get_What() const { return mWhat; }
    const String& get_Name() const { return mName; }
    const ENode* get_Path() const { return mPath.get(); }

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    ERegistration mWhat;
    String mName;
    Child<ENode> mPath;
};

template <ERegistration kWhat>
class Node_RegistrationOf final : public Cloneable<Node_RegistrationOf<kWhat>, Node_Registration> {
public:
    explicit Node_RegistrationOf(String inName, smart_ptr<ENode> inPath = nullptr)
        : Cloneable<Node_RegistrationOf<kWhat>, Node_Registration>(kWhat, std::move(inName),
                                                                   std::move(inPath)) {}
};

using Node_RegisterDatabase = Node_RegistrationOf<ERegistration::kRegisterDatabase>;
using Node_UnRegisterDatabase = Node_RegistrationOf<ERegistration::kUnRegisterDatabase>;
using Node_DropConnectionsDatabase = Node_RegistrationOf<ERegistration::kDropConnections>;
using Node_RegisterProject = Node_RegistrationOf<ERegistration::kRegisterProject>;
using Node_UnRegisterProject = Node_RegistrationOf<ERegistration::kUnRegisterProject>;

/// DROP PROJECT [IF EXISTS] name. Without a host, a project that is not open is dropped from its file
/// under the application's folder; IF EXISTS is quiet only when that file does not exist.
class Node_ProjectDropDef final : public Cloneable<Node_ProjectDropDef, Node_DropByName> {
public:
    Node_ProjectDropDef(String inName, bool inIfExists)
        : Cloneable("Drop Project", std::move(inName), inIfExists) {}

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

private:
    void DropLocal() const;
    void RefuseMissing() const;
};

/// The file name of a project: its name with ".zsp".
String ProjectFileName(const String& inName);

}  // namespace ork::zsql
