/*
 * Walks each table's fields and uncompiles the method of those that have one; a field whose
 * get_Method answers null has nothing compiled to drop and is passed over.
 */
#include "ORK/prot/Structure/Tables/ORK_CompiledExpressions.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"

namespace ork {

void ForgetCompiledExpressions(const I_DatabaseEx& inDatabase) {
    for (const auto& table : inDatabase.get_TablesEx()) {
        for (const auto& field : table->get_Fields()) {
            if (I_Method* method = field->get_Method()) {
                method->Uncompile();
            }
        }
    }
}

}  // namespace ork
