// The functions that name the user and the versions at work, and the one that makes a new identifier.

#include "ORK/prot/Kernel/Text/ORK_Uuid.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_ENode_Func_Text.h"
#include "ORK/prot/Structure_Storage/DbStorage/ORK_DbStorage.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Startup.h"

namespace ork {
namespace {

constexpr std::uint32_t kMaxVersionLength = 10;

NullableText UserName(const FunctionCall&, String& ioBuffer) {
    const I_ClientHandler* handler = GetClientHandler();
    return handler ? NullableText(ioBuffer = handler->get_UserName()) : std::nullopt;
}

template <std::uint16_t (DatabaseHeader::*Read)() const>
NullableText StoredVersion(const FunctionCall& inCall, String& ioBuffer) {
    const I_DatabaseEx* database = inCall.get_Function().get_Database();
    const auto* storage = database ? static_cast<const DbStorage*>(database->get_Storage()) : nullptr;
    return storage ? NullableText(ioBuffer.addULLong((storage->get_Header().*Read)())) : std::nullopt;
}

NullableText KernelVersion(const FunctionCall&, String& ioBuffer) {
    return ioBuffer.appendUtf8(GetKernelVersionString());
}

NullableText NewUuid(const FunctionCall&, String& ioBuffer) {
    return ioBuffer = Uuid::Generate();
}

using enum EFuncCategory;

constexpr TextFunction kIdentityFunctions[] = {
    {{"current_user_name"},
     {"Current_UserName", kService, 0, 0, "Str", "Returns current user login name."},
     UserName},
    {{"databaseversion"},
     {"databaseVersion", kService, 0, 0, "", "Returns the current version of database file format."},
     StoredVersion<&DatabaseHeader::get_Version>,
     FixedBound<kMaxVersionLength>},
    {{"schemaversion"},
     {"schemaVersion", kService, 0, 0, "", "Returns the current version of database schema."},
     StoredVersion<&DatabaseHeader::get_SchemaVersion>,
     FixedBound<kMaxVersionLength>},
    {{"version"},
     {"kernelVersion", kService, 0, 0, "",
      "Returns the version of Quillfern engine (and therefore Quillfern Server itself)."},
     KernelVersion,
     FixedBound<kMaxVersionLength>},
    {.names = {"uuid"},
     .descriptor = {"UUID", kService, 0, 0, "",
                    "Returns a Universal Unique Identifier (UUID) as 36-symbols string like "
                    "'aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee'"},
     .calculate = NewUuid,
     .bound = FixedBound<Uuid::kTextLength>,
     .changesByItself = true},
};

}  // namespace

void RegisterIdentityFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_Text>(ioMap, kIdentityFunctions);
}

}  // namespace ork
