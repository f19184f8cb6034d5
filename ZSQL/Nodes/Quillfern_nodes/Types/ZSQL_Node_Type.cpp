/*
 * Creates enumerated types and drops types. For CREATE, PreprocessSql checks the definition before
 * ExecuteSql touches an older type of the same name, and ExecuteSql decides what becomes of that
 * older type. DROP does everything in ExecuteSql: it looks the type up, drops the derived types
 * first under CASCADE, and then drops the type itself.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Types/ZSQL_Node_Type.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Type/ORK_TypeRules.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/I_Type_Enumerated.h"

namespace ork::zsql {
namespace {

/// Drops none of them when one is used, or the type itself is.
void DropDerivedTypes(I_DatabaseEx& ioDatabase, I_Type& ioType) {
    if (String user; !IsTypeTreeNotUsed(ioType, user)) {
        throw xTypeError(ERR_TYPE_IN_USE, ioType.get_Name(), user);
    }
    // Both checks come before the first drop, so a refusal by either leaves the whole tree in
    // place.
    CheckTypeIsNotUsed(ioType);
    DropTypeDescendants(ioDatabase, ioType);
}

}  // namespace

void Node_Type_Create::PreprocessSql(SqlEnvironment& ioEnvironment) {
    // With either option an existing name is no error at this point, so ExecuteSql deals with it.
    if (!mOrReplace && !mIfNotExists) {
        CheckTypeNameIsUnique(ioEnvironment.get_Database(), mDefinition->mTypeName);
    }
    mDefinition->CheckEnumDefinition();
}

void Node_Type_Create::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    I_DatabaseEx& database = ioEnvironment.get_Database();
    if (I_Type* older = database.FindType(mDefinition->mTypeName)) {
        // IF NOT EXISTS is tested first, so it wins when both options are set.
        if (mIfNotExists) {
            return;
        }
        if (mOrReplace) {
            database.DropType(older);
        }
    }
    const smart_ptr<I_Type> type = database.CreateType(mDefinition->mTypeName, ETypeCategory::kEnumerated);
    mDefinition->ApplyToEnumType(*QueryAs<I_Type_Enumerated>(type));
    ioEnvironment.NoteSchemaChange();
}

void Node_Type_Drop::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    I_DatabaseEx& database = ioEnvironment.get_Database();
    const smart_ptr<I_Type> type = database.get_Type(mName);
    if (!type) {
        if (mIfExists) {
            return;
        }
        throw xTypeError(ERR_TYPE_NOT_FOUND, mName);
    }
    if (mBehavior == EDropBehavior::kCascade && type->get_DerivedTypeCount() != 0) {
        DropDerivedTypes(database, *type);
    }
    database.DropType(type);
    ioEnvironment.NoteSchemaChange();
}

}  // namespace ork::zsql
