#pragma once

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field_Desc.h"

namespace ork {
class I_DatabaseEx;
}

namespace ork::zsql {

/// What DIAGNOSE, REINDEX or REPAIR works on. At most one of the lists is filled; with none it is the
/// database itself.
struct MaintenanceTargets {
    /// The objects, in the statement's order. The database owns them.
    struct Objects {
        std::vector<I_TableEx*> tables;
        std::vector<I_Link*> links;
        std::vector<I_FieldEx*> fields;
    };

    bool get_IsDatabase() const { return tableNames.empty() && linkNames.empty() && fields.empty(); }

    /// Throws for the first name that stands for nothing.
    Objects Find(const I_DatabaseEx& inDatabase) const;

    std::vector<String> tableNames;
    std::vector<String> linkNames;
    Children<ENode_Field_Desc> fields;
};

}  // namespace ork::zsql
