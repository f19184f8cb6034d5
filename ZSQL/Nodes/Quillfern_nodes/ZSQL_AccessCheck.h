#pragma once

#include "ORK/publ/Kernel/ORK_I_ClientHandler.h"

namespace ork::zsql {

struct SqlEnvironment;

/// Throws ERR_CONNECTION_OPERATION_REFUSED, naming inStatement, when the calling connection lacks the right
/// in the statement's database. Without a server everything is allowed.
void CheckAccess(const SqlEnvironment& inEnvironment, EAccessRight inRight, const char* inStatement);

}  // namespace ork::zsql
