#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ORK/publ/Database/ORK_DatabaseProbes.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ZShared/Managers/DatabaseManager.h"

namespace ork {

void OnClientDestroy(std::uint32_t inClientID) {
    ForgetClientVariables(inClientID);
    const DatabaseManager& manager = *DatabaseManager::get_DatabaseManager();
    for (std::uint32_t position = 1; position <= manager.get_DatabaseCount(); ++position) {
        if (auto* database = QueryAs<I_DatabaseEx>(manager.get_Database(position))) {
            database->OnClientDestroy(inClientID);
        }
    }
}

}  // namespace ork
