// The settings of the host's server, which only the host knows: a connection without a host reads none.

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_ServerAdmin.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyKinds.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyRegistry.h"

namespace ork::zsql {
namespace {

/// A name of the server, and the name it stands for when it is another spelling of one.
struct ServerName {
    // The spelling that Lookup compares with the statement's and, in a row without a canonical
    // name, the one that the host receives.
    const char* name;
    // Set tests these for kPropertyReadOnly, and List passes them on with the row.
    std::uint16_t flags;
    // Null when the row's own name goes to the host. Otherwise it must name another row of the
    // table, since Canonical dereferences what Lookup finds, and that row must not be an alias
    // too, since just one step is followed.
    const char* canonical = nullptr;
};

// The order of the rows has no effect, since Registry sorts them. Names must differ in more than
// case, because Lookup stops at the first match.
constexpr ServerName kServerNames[] = {
    {"OS", kReadOnlyProperty},
    {"OS_ARCH", kReadOnlyProperty},
    {"zKernel_TYPE", kReadOnlyProperty},
    {"HOSTINGMODE", kSystemProperty},
    {"ACCESSCONTROLLIST", kSystemProperty},
    {"SINGLECONNECTIONPERLOGIN", kSystemProperty},
    {"BONJOURENABLE", kSystemProperty},
    {"BONJOURPROTOCOLNAME", kSystemProperty},
    {"BONJOURSERVICENAME", kSystemProperty},
    {"CACHESIZE", kSystemProperty},
    {"MAILENABLE", kSystemProperty},
    {"DISABLEDNS", kSystemProperty},
    {"FLUSHEACHDATACHANGES", kSystemProperty},
    {"LOGTOCONSOLE", kSystemProperty},
    {"LOGTOFILE", kSystemProperty},
    {"LOGFILESFOLDER", kSystemProperty},
    {"LOGFILESLOCATION", kSystemProperty, "LOGFILESFOLDER"},
    {"LOGTOSYSLOG", kSystemProperty},
    {"MAXCONNECTIONTIMEOUT", kSystemProperty},
    {"MAXIDLECLIENTTIMEOUT", kSystemProperty},
    {"MAXTRANSFERTIMEOUT", kSystemProperty},
    {"INITSLEEPTIME", kSystemProperty},
    {"PORT", kSystemProperty},
    {"PORT_HTTP", kSystemProperty},
    {"PORT_HTTPS", kSystemProperty},
    {"PORT_REST", kSystemProperty},
    {"PORT_REST_SSL", kSystemProperty},
    {"PORT_SSL", kSystemProperty},
    {"PORT_SNMP", kSystemProperty},
    {"PORT_NOTIFICATION", kSystemProperty},
    {"PRIVILEGESENABLE", kSystemProperty},
    {"SCHEDULEENABLE", kSystemProperty},
    {"SYSTEMFOLDER", kSystemProperty},
    {"SYSTEMCATALOG", kSystemProperty, "SYSTEMFOLDER"},
    {"SYSTEMBACKUPFOLDER", kSystemProperty},
    {"SYSTEMBACKUPCATALOG", kSystemProperty, "SYSTEMBACKUPFOLDER"},
    {"SYSTEMPROJECTFOLDER", kSystemProperty},
    {"SYSTEMPROJECTCATALOG", kSystemProperty, "SYSTEMPROJECTFOLDER"},
    {"SSL_CERTIFICATE", kSystemProperty},
    {"SSL_PRIVATEKEY", kSystemProperty},
    {"HTTPS_CERTIFICATE", kSystemProperty},
    {"REST_SSL_CERTIFICATE", kSystemProperty},
    {"THREADS", kSystemProperty},
    {"USEOLDPASSWORDS", kSystemProperty},
    {"VERBOSELEVEL", kSystemProperty},
    {"CRASH_REPORTER_SEND", kSystemProperty},
    {"CRASH_REPORTER_OWNER_NAME", kSystemProperty},
    {"CRASH_REPORTER_OWNER_EMAIL", kSystemProperty},
    {"CRASH_REPORTER_LAST_CRASH", kSystemProperty},
    {"SLAVEMODE", kSystemProperty},
    {"EARLYOPENINGDATABASES", kSystemProperty},
    {"SQLITESYSTEMFOLDER", kSystemProperty},
    {"SQLITESYSTEMCATALOG", kSystemProperty, "SQLITESYSTEMFOLDER"},
    {"PORT_SQLITE", kSystemProperty},
    {"PORT_SQLITE_SSL", kSystemProperty},
    {"SERVERPATH", kSystemProperty},
    {"VERSION", kReadOnlyProperty},
    {"CONNECTIONSCOUNT", kReadOnlyProperty},
    {"SQLITECONNECTIONSCOUNT", kReadOnlyProperty},
    {"RESTCONNECTIONSCOUNT", kReadOnlyProperty},
};

/// What this engine answers itself, in place of the host.
const char* ComputedValue(std::string_view inName) {
    // The comparison is exact, which suffices because callers pass the name of a table row and not
    // the statement's spelling: a request for "os" first finds the row OS and then gets "Linux".
    if (inName == "OS") {
        return "Linux";
    }
    if (inName == "OS_ARCH") {
        return "64";
    }
    if (inName == "zKernel_TYPE") {
        return "externally-synched type (ST)";
    }
    return nullptr;
}

// Keeps no state of its own: names come from the static table, and values from ComputedValue or
// the server admin of the client handler. Get and Set turn an alias into its canonical row before
// the host sees the name, so both spellings reach one setting.
class ServerKind final : public PropertyKind {
public:
    std::unique_ptr<PropertyKind> Clone() const override { return std::make_unique<ServerKind>(); }
    void Find(SqlEnvironment&, EPropertyLookup) override {}

    bool IsBuiltIn(const String& inName) const override { return Lookup(inName) != nullptr; }

    PropertyValue Get(const String& inName) override {
        I_ClientHandler* handler = GetClientHandler();
        // This comes before the name is checked, so without a handler an unknown name reads as an
        // empty value instead of throwing, and so does OS.
        if (!handler) {
            return {};
        }
        // LOGFILESLOCATION, for example, finds its own row and goes on as LOGFILESFOLDER. A name
        // outside the table throws.
        const ServerName& entry = Canonical(Require(inName));
        // Asked before the admin, so OS, OS_ARCH and zKernel_TYPE have a value even when the
        // handler gives no admin. Other names then read as empty.
        if (const char* value = ComputedValue(entry.name)) {
            return String(value);
        }
        I_ServerAdmin* admin = handler->get_ServerAdmin();
        return admin ? PropertyValue(admin->GetServerProperty(entry.name)) : PropertyValue();
    }

    void Set(const String& inName, ENode& ioValue) override {
        I_ClientHandler* handler = GetClientHandler();
        I_ServerAdmin* admin = handler ? handler->get_ServerAdmin() : nullptr;
        // Unlike in Get, a missing host is an error here, and it is raised before the name is
        // looked up.
        if (!admin) {
            throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, "ADMIN");
        }
        const ServerName& named = Require(inName);
        // The flags are those of the spelling used, so an alias must carry the same restriction as
        // its canonical row.
        if ((named.flags & kPropertyReadOnly) != 0) {
            RefuseAssignment();
        }
        const ServerName& entry = Canonical(named);
        // Assigning to SERVERPATH succeeds without effect: the value is not evaluated and the host
        // is not called.
        if (std::string_view(entry.name) == "SERVERPATH") {
            return;
        }
        const String text(ioValue.GetString(0));
        // The host gets an empty text as nullopt, not as an empty string.
        admin->SetServerProperty(entry.name, text.isEmpty() ? std::nullopt : std::optional<String>(text));
    }

    std::vector<PropertyRow> List() override {
        std::vector<PropertyRow> rows;
        I_ClientHandler* handler = GetClientHandler();
        if (!handler) {
            return rows;
        }
        I_ServerAdmin* admin = handler->get_ServerAdmin();
        for (const auto& [name, entry] : Registry().get_Items()) {
            // Aliases are left out, so a setting appears once, under its canonical name.
            if (entry->canonical) {
                continue;
            }
            if (const char* value = ComputedValue(entry->name)) {
                rows.push_back({name, value, entry->flags});
            } else if (admin) {
                rows.push_back({name, admin->GetServerProperty(entry->name), entry->flags});
            }
        }
        return rows;
    }

protected:
    // Get, Set and List are overridden above and do not call these three hooks, so the hooks have
    // nothing to answer.
    bool GetBuiltIn(const String&, PropertyValue&) override { return false; }
    bool SetBuiltIn(const String&, ENode&) override { return false; }
    void ListBuiltIn(std::vector<PropertyRow>&) override {}

private:
    /// The names in the order of their letters folded, as a registry keeps them.
    struct Registered {
        String name;
        // Points into kServerNames, which has static storage, so it stays valid for the whole run.
        const ServerName* entry;
    };

    struct Names {
        std::vector<Registered> items;
        std::span<const Registered> get_Items() const { return items; }
    };

    // Built on the first call and constant afterwards. The initialization of a local static is
    // thread-safe, so connections can share it without a lock.
    static const Names& Registry() {
        static const Names sNames = [] {
            Names names;
            for (const ServerName& entry : kServerNames) {
                names.items.push_back({String(entry.name), &entry});
            }
            // This order decides that of the rows from List. Lookup scans from the start and does
            // not depend on it.
            std::ranges::sort(names.items, [](const Registered& inLeft, const Registered& inRight) {
                return inLeft.name.caseCompare(inRight.name) < 0;
            });
            return names;
        }();
        return sNames;
    }

    static const ServerName* Lookup(const String& inName) {
        for (const auto& [name, entry] : Registry().get_Items()) {
            // Case is ignored, so "port_ssl" finds PORT_SSL, but the whole name must match.
            if (name.caseCompare(inName) == 0) {
                return entry;
            }
        }
        return nullptr;
    }

    static const ServerName& Require(const String& inName) {
        const ServerName* entry = Lookup(inName);
        if (!entry) {
            throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
        }
        return *entry;
    }

    static const ServerName& Canonical(const ServerName& inEntry) {
        return inEntry.canonical ? *Lookup(inEntry.canonical) : inEntry;
    }
};

}  // namespace

std::unique_ptr<PropertyKind> MakeServerPropertyKind(PropertyTargetNames) {
    return std::make_unique<ServerKind>();
}

}  // namespace ork::zsql
