/*
 * Keeps a depth for each thread, raised by the constructor and lowered by the destructor; with 256
 * levels open, the next one throws.
 */
#include "ZSQL/Engine/ZSQL_RoutineNesting.h"

#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/Stack.h"

namespace ork::zsql {
namespace {

thread_local int tNesting = 0;

}  // namespace

StRoutineNesting::StRoutineNesting() {
    if (tNesting >= kLimit) {
        throw xStoredProcedureError(ERR_SP_ERROR, "Too deep nesting of routine calls");
    }
    try {
        RequireStackRoom();
    } catch (const xException&) {
        throw xStoredProcedureError(ERR_SP_ERROR, "Too deep nesting of routine calls");
    }
    // Comes last because a constructor that throws gets no destructor call to undo the count.
    ++tNesting;
}

StRoutineNesting::~StRoutineNesting() {
    --tNesting;
}

}  // namespace ork::zsql
