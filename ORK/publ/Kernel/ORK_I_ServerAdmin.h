#pragma once

#include <optional>

#include "ZShared/Strings/String.h"

namespace ork {

/// What a connection that may administer the host's server can ask of it. The host implements it and owns
/// it; the kernel only asks the client handler whether there is one.
class I_ServerAdmin {
public:
    virtual ~I_ServerAdmin() = default;

    // Registrations. Names come lower-cased; a path is empty when the statement gives none.

    virtual void RegisterDatabase(const String& inName, const String& inPath) = 0;
    virtual void UnRegisterDatabase(const String& inName) = 0;
    virtual void DropConnections(const String& inName) = 0;
    /// A project's name ends in ".zsp".
    virtual void RegisterProject(const String& inName, const String& inPath) = 0;
    virtual void UnRegisterProject(const String& inName) = 0;

    // The server's settings, by their names; an absent text is the empty one.

    virtual String GetServerProperty(const String& inName) = 0;
    virtual void SetServerProperty(const String& inName, const std::optional<String>& inValue) = 0;

    // Users. A password that the statement does not give is absent.

    virtual void CreateUser(const String& inName, const std::optional<String>& inPassword,
                            bool inIsAdmin) = 0;
    virtual void DropUser(const String& inName) = 0;
    virtual void SetUserPassword(const String& inName, const String& inNewPassword) = 0;
};

}  // namespace ork
