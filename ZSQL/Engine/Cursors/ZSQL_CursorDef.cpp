/*
 * Finds a declared cursor by name, walking from the given environment outwards through
 * mOuterEnvironment, so that an inner declaration hides an outer one of the same name; a block
 * without cursors has a null list.
 */
#include "ZSQL/Engine/Cursors/ZSQL_CursorDef.h"

#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

CursorDef& FindCursorDef(const SqlEnvironment& inEnvironment, const String& inName) {
    for (const SqlEnvironment* block = &inEnvironment; block; block = block->mOuterEnvironment) {
        if (!block->mCursorDefs) {
            continue;
        }
        for (CursorDef* declared : *block->mCursorDefs) {
            if (declared->mName == inName) {
                return *declared;
            }
        }
    }
    throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, inName);
}

}  // namespace ork::zsql
