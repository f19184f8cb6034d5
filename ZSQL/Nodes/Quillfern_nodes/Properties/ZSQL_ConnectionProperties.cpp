// The calling connection as its host describes it, and the process-wide variables, whose values are kept for
// each client.

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_HostRecords.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyKinds.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyRegistry.h"
#include "ZShared/DateTime/LocalTimeZone.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

// Added to a count of days since 1970 to get the day number that GetDateFromDaysCount works with:
// 1 January 1970 itself is day 719528 there.
constexpr std::int32_t kDaysBefore1970 = 719528;
constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;

/// A moment in milliseconds since 1970 as the local time; none when it has none.
PropertyValue LocalMoment(std::uint64_t inMilliseconds) {
    // The fraction of a second is dropped. For 90061000 ms this gives 90061 seconds: one whole
    // day, so 2 January 1970, and 3661 seconds within it, which the divisions below split into
    // 01:01:01.
    const std::uint64_t seconds = inMilliseconds / 1000;
    const DateParts date =
        GetDateFromDaysCount(kDaysBefore1970 + static_cast<std::int32_t>(seconds / kSecondsPerDay));
    const auto inDay = static_cast<std::int32_t>(seconds % kSecondsPerDay);
    const TimeParts time{inDay / 3600, inDay / 60 % 60, inDay % 60, 0};
    // The parts above are in UTC, so they must pass through the time zone before they are shown.
    // The conversion may have no answer, and then the property has no value.
    const std::optional<DateTimeEncoded> local = LocalTimeZone().FromUtc(EncodeDateTime(date, time));
    if (!local) {
        return {};
    }
    return PropertyMoment{*local};
}

// Holds the host's description of the calling connection, taken once by Find, so the entries read
// one consistent snapshot. Find must run before they are read; until then each looks as if there
// were no host.
struct ConnectionTarget {
    std::optional<ClientInfo> info;  ///< Without a host, none.

    // Both parameters are ignored: this describes the calling connection even if the statement
    // names another one. RequireOwnTarget of the kind below is what refuses another number.
    void Find(SqlEnvironment&, const PropertyTargetNames&) {
        if (I_ClientHandler* handler = GetClientHandler()) {
            info = handler->get_ClientInfo();
        }
    }
    // A connection has no schema object behind it, and so no stored properties.
    I_SchemaStorable* get_Storable() const { return nullptr; }
    static std::span<const PropertyEntry<ConnectionTarget>> Entries();

    /// A value of the description; NULL without a host, and for the SSL details of a plain transport.
    template <class Read>
    PropertyValue Of(Read inRead, bool inIsSsl = false) const {
        if (!info || (inIsSsl && !info->sslInUse)) {
            return {};
        }
        return inRead(*info);
    }
};

using C = ConnectionTarget;
using Info = const ClientInfo&;

// Every entry is read-only and has no setter. Connection_SSL is the one that does not go through
// Of: it answers false without a host, where the others are NULL. The entries passing true to Of
// are NULL on a plain transport as well, so a cipher of 0 bits is never reported for it.
constexpr PropertyEntry<C> kConnectionEntries[] = {
    {"Connection_SSL", kReadOnlyProperty, [](C& t) { return t.info ? Flag(t.info->sslInUse) : Flag(false); }},
    {"Connection_SSL_cipherBits", kReadOnlyProperty,
     [](C& t) { return t.Of([](Info i) -> PropertyValue { return std::int64_t{i.sslCipherBits}; }, true); }},
    {"Connection_SSL_compression", kReadOnlyProperty,
     [](C& t) { return t.Of([](Info i) { return Flag(i.sslCompression); }, true); }},
    {"Connection_SSL_cipher", kReadOnlyProperty,
     [](C& t) { return t.Of([](Info i) -> PropertyValue { return i.sslCipher; }, true); }},
    {"Connection_SSL_version", kReadOnlyProperty,
     [](C& t) { return t.Of([](Info i) -> PropertyValue { return i.sslVersion; }, true); }},
    {"Connection_SSL_cipher_version", kReadOnlyProperty,
     [](C& t) { return t.Of([](Info i) -> PropertyValue { return i.sslCipherVersion; }, true); }},
    {"Connection_SSL_client_X509_name", kReadOnlyProperty,
     [](C& t) { return t.Of([](Info i) -> PropertyValue { return i.sslClientX509Name; }, true); }},
    {"Connection_ClientID", kReadOnlyProperty,
     [](C& t) { return t.Of([](Info i) -> PropertyValue { return std::uint64_t{i.id}; }); }},
    {"Connection_Login", kReadOnlyProperty,
     [](C& t) { return t.Of([](Info i) -> PropertyValue { return i.login; }); }},
    {"Connection_Address", kReadOnlyProperty,
     [](C& t) { return t.Of([](Info i) -> PropertyValue { return i.address; }); }},
    {"Connection_Port", kReadOnlyProperty, [](C& t) { return t.Of([](Info i) { return Count(i.port); }); }},
    {"Connection_LoginTime", kReadOnlyProperty,
     [](C& t) { return t.Of([](Info i) -> PropertyValue { return LocalMoment(i.loginTime); }); }},
    {"Connection_LastActivityTime", kReadOnlyProperty,
     [](C& t) { return t.Of([](Info i) -> PropertyValue { return LocalMoment(i.lastActivity); }); }},
    {"Connection_ActiveDatabase", kReadOnlyProperty,
     [](C& t) { return t.Of([](Info i) -> PropertyValue { return i.database; }); }},
    {"Connection_CursorCount", kReadOnlyProperty,
     [](C& t) { return t.Of([](Info i) -> PropertyValue { return std::uint64_t{i.cursorCount}; }); }},
    {"Connection_Kind", kReadOnlyProperty,
     [](C& t) {
         return t.Of([](Info i) -> PropertyValue { return String(GetClientInfoKindAsString(i.kind)); });
     }},
};

// Defined after the table, which itself needs the complete ConnectionTarget for its lambdas.
std::span<const PropertyEntry<C>> ConnectionTarget::Entries() {
    return kConnectionEntries;
}

/// The name of the process-wide variable that a name of a connection stands for.
String VariableName(const String& inName) {
    // Both "x" and "@x" lead to "@x". Reading and writing share this function, so they reach the
    // same variable whichever form is used.
    return inName.view().starts_with(u'@') ? inName : String("@") + inName;
}

/// Other names are the process-wide variables. SHOW PROPERTIES lists them only where a host describes the
/// connection; a number names the connection whose values they show.
class ConnectionKind final : public RegistryKind<ConnectionTarget> {
public:
    using RegistryKind::RegistryKind;

    std::unique_ptr<PropertyKind> Clone() const override {
        // The copy is built from the names alone, so it has to find its own target and takes over
        // no description read earlier.
        return std::make_unique<ConnectionKind>(PropertyTargetNames(mNames));
    }

    void RequireOwnTarget() const override {
        // The built-in entries describe only the caller. Answering for another number would show
        // the caller's own values under that number.
        if (IsOther()) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Properties of another connection");
        }
    }

    std::vector<PropertyRow> List() override {
        std::vector<PropertyRow> rows;
        I_ClientHandler* handler = GetClientHandler();
        if (!handler) {
            return rows;
        }
        // One client would read what another stored.
        if (IsOther() && !handler->get_ServerAdmin()) {
            throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, "ADMIN");
        }
        ListBuiltIn(rows);
        const std::vector<smart_ptr<ENode_ParameterDef>> variables = ListGlobalVariables();
        // Counts the process-wide variables only. With three of them it shows 3, however many
        // built-in rows were listed before it.
        rows.push_back({"PropertyCount", ToString(variables.size()), kReadOnlyProperty});
        ClientContext& context = *GetClientContext();
        // Each variable keeps one value per client and picks it by the context's mUserID. That is
        // set to the connection asked for while the loop reads, so the loop must stay within the
        // scope of this object. No number, or 0, leaves the caller's own. The administrator check
        // has to come before this.
        const StValue client(context.mUserID,
                             mNames.connection.value_or(0) != 0 ? *mNames.connection : context.mUserID);
        for (const smart_ptr<ENode_ParameterDef>& variable : variables) {
            const I_Value& value = variable->get_Value();
            rows.push_back({variable->get_Name(), value.get_IsNull() ? String() : value.get_String(),
                            kPropertyTemporary});
        }
        return rows;
    }

protected:
    PropertyValue GetOther(const String& inName) override {
        const std::vector<smart_ptr<ENode_ParameterDef>> variables = ListGlobalVariables();
        const String name = VariableName(inName);
        // Walked from the end, so if a name occurs twice the later variable in the list is the one
        // read.
        for (auto variable = variables.rbegin(); variable != variables.rend(); ++variable) {
            if ((*variable)->get_Name() == name) {
                const I_Value& value = (*variable)->get_Value();
                // A variable that holds NULL reads as the empty text. Only a name that matches no
                // variable gives the empty PropertyValue below, so the two cases can be told
                // apart.
                return value.get_IsNull() ? String() : value.get_String();
            }
        }
        return {};
    }

    void SetOther(const String& inName, ENode& ioValue) override {
        // The expression itself is passed on, not its text, so the assignment does not force the
        // value into a string first.
        GetGlobalVariableDef(VariableName(inName))->Assign(ioValue);
    }

private:
    bool IsOther() const {
        // 0 counts as no number, and the caller's own number is not another connection. The first
        // test also guards the second: a value other than 0 can only come from an optional that is
        // filled.
        return mNames.connection.value_or(0) != 0 && *mNames.connection != GetClientContext()->mUserID;
    }
};

}  // namespace

std::unique_ptr<PropertyKind> MakeConnectionPropertyKind(PropertyTargetNames inNames) {
    return std::make_unique<ConnectionKind>(std::move(inNames));
}

}  // namespace ork::zsql
