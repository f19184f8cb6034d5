/*
 * Picks the class of key-value store that suits a request, and throws for requests that no class
 * here serves. Each function packs the database, ID, name and kind into a KeyValueIdentity and
 * hands it to the new store. CreateKeyValue knows only the kind, so it refuses stores for a table
 * or a link; those have functions of their own, which take the owner.
 */
#include "ORK/prot/Structure/KeyValues/ORK_KeyValue_ForRecords.h"
#include "ORK/prot/Structure/KeyValues/ORK_KeyValue_OnIndex.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

using enum EKeyValueKind;

[[noreturn]] void Refuse(const char* inRequest) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, inRequest);
}

}  // namespace

smart_ptr<I_KeyValueEx> CreateKeyValue(I_DatabaseEx& inDatabase, std::int32_t inID, const String& inName,
                                       EKeyValueKind inKind) {
    const KeyValueIdentity identity{inDatabase, inID, inName, inKind};
    switch (inKind) {
        case kNone: throw xKeyValueError(ERR_KEYVALUE_ERROR);
        case kOnIndex: return MakeRef<KeyValue_OnIndex>(identity);
        case kWithKey: return MakeRef<KeyValue_WithKey>(identity, KeyStructure());
        // The key is two ULONGs followed by a VARCHAR.
        case kForTables: return MakeRef<KeyValue_WithKey>(identity, MakeRecordKeyStructure(2));
        // Refuse never returns, so this case cannot fall into the next.
        case kForTable: Refuse("Create KeyValue_ForTable");
        case kForLink: Refuse("Create KeyValue_ForLink");
    }
    // Reached only with a value outside the cases above.
    return nullptr;
}

smart_ptr<I_KeyValueEx> CreateKeyValueWithKey(I_DatabaseEx& inDatabase, std::int32_t inID,
                                              const String& inName, const KeyStructure& inStructure,
                                              bool inInRam) {
    // Without a structure the store gets a plain text key, and its identity says kOnIndex, not
    // kWithKey.
    if (inStructure.empty()) {
        return MakeRef<KeyValue_OnIndex>(KeyValueIdentity{inDatabase, inID, inName, kOnIndex, inInRam});
    }
    return MakeRef<KeyValue_WithKey>(KeyValueIdentity{inDatabase, inID, inName, kWithKey, inInRam},
                                     inStructure);
}

smart_ptr<I_KeyValueEx> CreateKeyValue_ForTable(I_TableEx& inTable, std::int32_t inID, const String& inName,
                                                bool inInRam) {
    if (inTable.get_IsSystem()) {
        Refuse("KeyValue for system table");
    }
    // The identity also carries the ID of the owning table, next to the store's own ID.
    return MakeRef<KeyValue_ForTable>(
        KeyValueIdentity{*inTable.get_DatabasePtr(), inID, inName, kForTable, inInRam, inTable.get_ID()},
        inTable);
}

smart_ptr<I_KeyValueEx> CreateKeyValue_ForLink(I_Link& inLink, std::int32_t inID, const String& inName,
                                               bool inInRam) {
    // The key of such a store begins with the left and right RecIDs of a linked pair, so only a
    // binary link will do.
    if (inLink.get_Kind() != ELinkKind::kBinary) {
        Refuse("KeyValue for not BinaryLink");
    }
    if (inLink.get_IsSystem()) {
        Refuse("KeyValue for system link");
    }
    I_DatabaseEx& database = *QueryAs<I_DatabaseEx>(inLink.get_Database());
    return MakeRef<KeyValue_ForLink>(
        KeyValueIdentity{database, inID, inName, kForLink, inInRam, inLink.get_ID()}, inLink);
}

}  // namespace ork
