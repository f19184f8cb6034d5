/*
 * Creates and drops key-value stores in a database, a table or a link. VisitOwner finds the owner
 * and calls a generic lambda with it, so one body serves the three types, with overloads of
 * CheckCanOwnStores and compile-time branches where they differ. The schema change is noted after
 * the work, and not when IF NOT EXISTS or IF EXISTS left nothing to do.
 */
#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_Node_KeyValueDef.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_LinkKindText.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

[[noreturn]] void RefuseOwner(const String& inDescription) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue for " + inDescription);
}

void CheckCanOwnStores(const I_DatabaseEx&) {}

void CheckCanOwnStores(const I_TableEx& inTable) {
    if (inTable.get_IsSystem()) {
        RefuseOwner("system table");
    }
}

void CheckCanOwnStores(const I_Link& inLink) {
    if (inLink.get_IsSystem()) {
        RefuseOwner("system link");
    }
    if (inLink.get_Kind() != ELinkKind::kBinary) {
        RefuseOwner(String(LinkKind2String(inLink.get_Kind())) + " link type");
    }
}

}  // namespace

void Node_CreateKeyValue::PreprocessSql(SqlEnvironment&) {
    if (!IsIdentifierName(mTarget.name)) {
        throw xKeyValueError(ERR_KEYVALUE_BAD_NAME, mTarget.name);
    }
}

template <class Owner>
bool Node_CreateKeyValue::CreateIn(Owner& ioOwner) const {
    constexpr bool kIsDatabase = std::same_as<Owner, I_DatabaseEx>;
    CheckCanOwnStores(ioOwner);
    const smart_ptr<I_KeyValue> existing = ioOwner.get_KeyValue(mTarget.name);
    // OR REPLACE is tested first and so wins over IF NOT EXISTS. With neither, an existing store
    // falls through to the creation below under the same name.
    if (existing && mOrReplace) {
        if constexpr (!kIsDatabase) {
            // Must run before the drop: a refusal after it would come when the old store is
            // already gone.
            CheckKeyValueSuitsOwner(existing->get_Kind(), ioOwner.get_IsTemporary(), mOptions);
        }
        ioOwner.DropKeyValue(existing.get());
    } else if (existing && mIfNotExists) {
        return false;
    }

    // CreateKeyValueWithKeyStructure is called on a database alone; if constexpr keeps the call
    // from being compiled for tables and links.
    if constexpr (kIsDatabase) {
        if (!mKeyStructure.empty()) {
            ioOwner.CreateKeyValueWithKeyStructure(mTarget.name, mKeyStructure, mOptions);
            return true;
        }
    }
    ioOwner.CreateKeyValue(mTarget.name, mOptions);
    return true;
}

void Node_CreateKeyValue::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    const StWarningsMuter muter;
    if (mTarget.VisitOwner(ioEnvironment.get_Database(),
                           [this](auto& ioOwner) { return CreateIn(ioOwner); })) {
        ioEnvironment.NoteSchemaChange();
    }
}

void Node_DropKeyValue::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    const StWarningsMuter muter;
    mTarget.VisitOwner(ioEnvironment.get_Database(), [&](auto& ioOwner) {
        // A missing owner has already thrown inside VisitOwner, before mIfExists is looked at.
        if (const smart_ptr<I_KeyValue> store = ioOwner.get_KeyValue(mTarget.name)) {
            ioOwner.DropKeyValue(store.get());
            ioEnvironment.NoteSchemaChange();
        } else if (!mIfExists) {
            throw xKeyValueError(ERR_KEYVALUE_NOT_FOUND, mTarget.name);
        }
    });
}

}  // namespace ork::zsql
