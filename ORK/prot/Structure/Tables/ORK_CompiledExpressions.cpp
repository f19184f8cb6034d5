#include "ORK/prot/Structure/Tables/ORK_CompiledExpressions.h"

#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Schema/ORK_I_Goods.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"

namespace ork {

void ForgetCompiledExpressions(const I_DatabaseEx& inDatabase) {
    for (const auto& table : inDatabase.get_TablesEx()) {
        for (const auto& field : table->get_Fields()) {
            if (I_Method* method = field->get_Method()) {
                method->Uncompile();
            }
        }
        const I_Constrainable& constraints = table->get_Constrainable();
        for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
            if (auto* check = QueryAs<I_Consumer>(constraints.get_Constraint(position))) {
                check->Invalidate();
            }
        }
    }
}

}  // namespace ork
