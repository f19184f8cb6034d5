#pragma once

#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyKind.h"

// The kinds, each made in the source that knows its target.

namespace ork::zsql {

std::unique_ptr<PropertyKind> MakeDatabasePropertyKind(PropertyTargetNames inNames);
std::unique_ptr<PropertyKind> MakeGlobalPropertyKind(PropertyTargetNames inNames);
std::unique_ptr<PropertyKind> MakeTablePropertyKind(PropertyTargetNames inNames);
std::unique_ptr<PropertyKind> MakeFieldPropertyKind(PropertyTargetNames inNames);
std::unique_ptr<PropertyKind> MakeServerPropertyKind(PropertyTargetNames inNames);
std::unique_ptr<PropertyKind> MakeConnectionPropertyKind(PropertyTargetNames inNames);
/// Links, sequences, types, index styles, indexes, constraints, triggers and procedures.
std::unique_ptr<PropertyKind> MakeSchemaObjectPropertyKind(EPropertyKind inKind, PropertyTargetNames inNames);

}  // namespace ork::zsql
