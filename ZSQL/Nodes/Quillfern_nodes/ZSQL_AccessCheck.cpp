/*
 * Asks the connection's client handler whether a right is held, and turns its refusal into an
 * exception.
 */
#include "ZSQL/Nodes/Quillfern_nodes/ZSQL_AccessCheck.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

void CheckAccess(const SqlEnvironment& inEnvironment, EAccessRight inRight, const char* inStatement) {
    I_ClientHandler* handler = GetClientHandler();
    // Without a handler the test ends early and the database is not even fetched.
    if (handler && !handler->CheckAccess(inEnvironment.get_Database(), inRight)) {
        throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, inStatement);
    }
}

}  // namespace ork::zsql
