// The engine's own settings, which last as long as the process. They keep no stored properties: any other
// name is refused.

#include <atomic>

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_GlobalProperties.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyKinds.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyRegistry.h"
#include "ZShared/Files/Location.h"

namespace ork::zsql {
namespace {

// Kept for the hosts that set them; nothing in this engine reads them.
std::atomic<bool> gAsyncSQLTreesClone = false;
std::atomic<bool> gKeyPointOptimisation = false;

constexpr std::pair<EDumpSortOrder, const char16_t*> kDumpSortOrders[] = {
    {EDumpSortOrder::kNone, u"None"},
    {EDumpSortOrder::kByName, u"ByName"},
};

template <class Mode>
PropertyValue ModeText(const Mode& inMode) {
    return String((inMode.get() & kLogToFile) != 0 ? "ON" : "OFF");
}

template <class Mode>
void SetMode(Mode& ioMode, ENode& ioValue) {
    const std::uint16_t mode = ioMode.get();
    ioMode.put(IsOn(ioValue) ? mode | kLogToFile : mode & ~kLogToFile);
}

PropertyValue OnOff(bool inOn) {
    return String(inOn ? "ON" : "OFF");
}

/// A text that names nothing is refused, and the setting stays as it was.
String RequireText(ENode& ioValue) {
    String text(ioValue.GetString(0));
    if (text.isEmpty()) {
        throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
    }
    return text;
}

PropertyValue DumpSortOrderText() {
    const EDumpSortOrder order = GetCurrentDumpSortOrder();
    for (const auto& [value, name] : kDumpSortOrders) {
        if (value == order) {
            return String(name);
        }
    }
    return String();
}

void SetDumpSortOrder(ENode& ioValue) {
    const String text = RequireText(ioValue);
    for (const auto& [value, name] : kDumpSortOrders) {
        if (text.caseCompare(name) == 0) {
            if (I_ClientHandler* handler = GetClientHandler()) {
                handler->put_DumpSortOrder(value);
            } else {
                gDumpSortOrder = value;
            }
            return;
        }
    }
    throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
}

PropertyValue LanguageText() {
    const I_ClientHandler* handler = GetClientHandler();
    return handler ? handler->get_Language() : GetGlobalProperties()->get_Language();
}

void SetLanguage(ENode& ioValue) {
    const String language = RequireText(ioValue);
    if (I_ClientHandler* handler = GetClientHandler()) {
        handler->put_Language(language);
    } else {
        GetGlobalProperties()->put_Language(language);
    }
}

PropertyValue LogFolderText() {
    if (GetClientHandler()) {
        return String();
    }
    const smart_ptr<I_Location> folder =
        pgLogsFolderLocation ? pgLogsFolderLocation : I_Disk_Location::GetAppLocation();
    return folder->get_Path();
}

void SetLazySQLCompilation(ENode& ioValue) {
    if (I_ClientHandler* handler = GetClientHandler()) {
        handler->put_LazySQLCompilation(IsOn(ioValue));
    } else {
        gLazySQLCompilation = IsOn(ioValue);
    }
}

struct GlobalTarget {
    void Find(SqlEnvironment&, const PropertyTargetNames&) {}
    I_SchemaStorable* get_Storable() const { return nullptr; }
    static std::span<const PropertyEntry<GlobalTarget>> Entries();
};

using T = GlobalTarget;

constexpr PropertyEntry<T> kGlobalEntries[] = {
    {"WarningMode", kTemporaryProperty, [](T&) { return ModeText(gWarningsMode); },
     [](T&, ENode& v) { SetMode(gWarningsMode, v); }},
    {"TuneMode", kTemporaryProperty, [](T&) { return ModeText(gTunesMode); },
     [](T&, ENode& v) { SetMode(gTunesMode, v); }},
    {"OnChangeTypeZeroPtr", kTemporaryProperty, [](T&) { return OnOff(gOnChangeTypeZeroedObjectPtr); },
     [](T&, ENode& v) { gOnChangeTypeZeroedObjectPtr = IsOn(v); }},
    {"ReportLogMode", kTemporaryProperty, [](T&) { return ModeText(gReportsMode); },
     [](T&, ENode& v) { SetMode(gReportsMode, v); }},
    {"Language", kTemporaryProperty, [](T&) { return LanguageText(); }, [](T&, ENode& v) { SetLanguage(v); }},
    {"DumpSortOrder", kTemporaryProperty, [](T&) { return DumpSortOrderText(); },
     [](T&, ENode& v) { SetDumpSortOrder(v); }},
    // An empty text sets the default folder back.
    {"LogFilesLocation", kSystemProperty, [](T&) { return LogFolderText(); },
     [](T&, ENode& v) {
         if (!GetClientHandler()) {
             SetLogFolder(String(v.GetString(0)));
         }
     }},
    {"LazySQLCompilation", kSystemProperty, [](T&) { return Flag(GetCurrentLazySQLCompilation()); },
     [](T&, ENode& v) { SetLazySQLCompilation(v); }},
    {"AsyncSQLTreesClone", kTemporaryProperty, [](T&) { return Flag(gAsyncSQLTreesClone); },
     [](T&, ENode& v) { gAsyncSQLTreesClone = IsOn(v); }, nullptr},
    {"KeyPointOptimisation", kTemporaryProperty, [](T&) { return Flag(gKeyPointOptimisation); },
     [](T&, ENode& v) { gKeyPointOptimisation = IsOn(v); }},
};

std::span<const PropertyEntry<GlobalTarget>> GlobalTarget::Entries() {
    return kGlobalEntries;
}

/// Names outside the table are refused, since the settings keep no others.
class GlobalKind final : public RegistryKind<GlobalTarget> {
public:
    using RegistryKind::RegistryKind;

    std::unique_ptr<PropertyKind> Clone() const override {
        return std::make_unique<GlobalKind>(PropertyTargetNames(mNames));
    }

    std::vector<PropertyRow> List() override {
        std::vector<PropertyRow> rows;
        ListBuiltIn(rows);
        // The two switches show as the log modes do.
        for (PropertyRow& row : rows) {
            if (const String name(row.name.view()); name.caseCompare(u"AsyncSQLTreesClone") == 0 ||
                                                    name.caseCompare(u"KeyPointOptimisation") == 0) {
                row.value = row.value.view() == u"1" ? "ON" : "OFF";
            }
        }
        return rows;
    }

protected:
    PropertyValue GetOther(const String&) override { throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE); }
    void SetOther(const String&, ENode&) override { throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE); }
};

}  // namespace

std::unique_ptr<PropertyKind> MakeGlobalPropertyKind(PropertyTargetNames inNames) {
    return std::make_unique<GlobalKind>(std::move(inNames));
}

}  // namespace ork::zsql
