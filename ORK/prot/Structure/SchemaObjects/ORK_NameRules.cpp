#include "ORK/publ/Schema/ORK_NameRules.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_ClientHandler.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/Characters.h"

namespace ork {
namespace {

constexpr std::size_t kMaxNameLength = 128;
constexpr char16_t kClientTableMark = u'#';

bool HasLengthOfName(std::u16string_view inText) {
    return !inText.empty() && inText.size() <= kMaxNameLength;
}

bool IsTableOrLink(const I_DatabaseEx& inDatabase, const String& inName) {
    return inDatabase.FindTable(inName) || inDatabase.FindLink(inName);
}

template <class Error>
void RefuseTakenName(bool inIsTaken, ErrorCode inCode, const String& inName) {
    if (inIsTaken) {
        throw Error(inCode, inName);
    }
}

template <class IsTaken>
String MakeFreeName(String inPrefix, std::int32_t inNumber, IsTaken inIsTaken) {
    String name = std::move(inPrefix);
    do {
        name.addLLong(inNumber);
    } while (inIsTaken(name));
    return name;
}

String MakeFreeTableOrLinkName(const I_DatabaseEx& inDatabase, const char* inPrefix, std::int32_t inNumber) {
    return MakeFreeName(inPrefix, inNumber,
                        [&](const String& inName) { return IsTableOrLink(inDatabase, inName); });
}

String ClientSuffix() {
    const ClientContext& client = *GetClientContext();
    String suffix = "_" + ToString(client.mUserID);
    if (client.mClientHandler) {
        suffix += "_" + ToString(client.mClientHandler->get_SessionNumber());
    }
    return suffix;
}

}  // namespace

bool IsIdentifierName(std::u16string_view inText, bool inAllowHash) {
    if (!HasLengthOfName(inText)) {
        return false;
    }
    const char16_t first = inText.front();
    return IsAlphabetic(first) || first == u'_' || (inAllowHash && first == kClientTableMark);
}

bool IsValidEnumValueText(std::u16string_view inText) {
    return HasLengthOfName(inText) && inText.find_first_of(u":,\"\\'") == std::u16string_view::npos;
}

void CheckTableNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName) {
    RefuseTakenName<xTableError>(IsTableOrLink(inDatabase, inName), ERR_TABLE_NAME_NOT_UNIQUE, inName);
    WarnOfHidingView(inDatabase, inName);
}

void WarnOfHidingView(const I_DatabaseEx& inDatabase, const String& inName) {
    if (inDatabase.FindView(inName)) {
        LogWarning("Table name is unique but it will be hiden by the view with name ", inName);
    }
}

void CheckViewNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName) {
    RefuseTakenName<xViewError>(inDatabase.FindView(inName), ERR_VIEW_NAME_NOT_UNIQUE, inName);
    if (inDatabase.FindTable(inName)) {
        LogWarning("View name is unique but it hides the table with name ", inName);
    }
}

void CheckLinkNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName) {
    RefuseTakenName<xLinkError>(IsTableOrLink(inDatabase, inName), ERR_LINK_NAME_NOT_UNIQUE, inName);
}

void CheckConstraintNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName) {
    RefuseTakenName<xConstraintError>(inDatabase.FindIndex(inName), ERR_CONSTRAINT_NAME_NOT_UNIQUE, inName);
}

void CheckKeyValueNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName) {
    RefuseTakenName<xKeyValueError>(inDatabase.FindKeyValue(inName), ERR_KEYVALUE_NAME_NOT_UNIQUE, inName);
}

void CheckSequenceNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName) {
    RefuseTakenName<xSequenceError>(inDatabase.FindSequence(inName), ERR_SEQUENCE_NAME_NOT_UNIQUE, inName);
}

void CheckProcedureNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName) {
    RefuseTakenName<xStoredProcedureError>(inDatabase.FindStoredProcedure(inName), ERR_SP_NAME_NOT_UNIQUE,
                                           inName);
}

void CheckTriggerNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName) {
    RefuseTakenName<xTriggerError>(inDatabase.FindTrigger(inName), ERR_TRIGGER_NAME_NOT_UNIQUE, inName);
}

void CheckTypeNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName) {
    RefuseTakenName<xTypeError>(inDatabase.FindType(inName), ERR_TYPE_NAME_NOT_UNIQUE, inName);
}

String MakeUniqueIndexName(const I_DatabaseEx& inDatabase, std::int32_t inNumber) {
    return MakeFreeName("Index_", inNumber,
                        [&](const String& inName) { return inDatabase.FindIndex(inName); });
}

String MakeUniqueSequenceName(const I_DatabaseEx& inDatabase, std::int32_t inNumber) {
    return MakeFreeName("Sequence_", inNumber,
                        [&](const String& inName) { return inDatabase.FindSequence(inName); });
}

String MakeUniqueLinkName(const I_DatabaseEx& inDatabase, std::int32_t inNumber) {
    return MakeFreeTableOrLinkName(inDatabase, "Link_", inNumber);
}

String MakeUniqueTmpLinkName(const I_DatabaseEx& inDatabase, std::int32_t inNumber) {
    return MakeFreeTableOrLinkName(inDatabase, "_LNK_", inNumber);
}

String MakeUniquePermanentTableName(const I_DatabaseEx& inDatabase, std::int32_t inNumber) {
    return MakeFreeTableOrLinkName(inDatabase, "table_", inNumber);
}

String MakeUniqueTableName(const I_DatabaseEx& inDatabase, std::int32_t inNumber) {
    return MakeFreeTableOrLinkName(inDatabase, "tmp_table_", inNumber);
}

bool IsClientTableName(std::u16string_view inName) {
    return inName.starts_with(kClientTableMark);
}

String AddClientSuffix(const String& inName) {
    return inName + ClientSuffix();
}

String ResolveClientTableName(const String& inName) {
    return IsClientTableName(inName) ? AddClientSuffix(inName) : inName;
}

bool StripClientSuffix(String& ioName) {
    const String suffix = ClientSuffix();
    if (!ioName.endsWith(suffix)) {
        return false;
    }
    ioName.truncate(ioName.length() - suffix.length());
    return true;
}

}  // namespace ork
