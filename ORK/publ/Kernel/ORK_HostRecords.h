#pragma once

#include <cstdint>
#include <string_view>

#include "ZShared/Strings/String.h"

namespace ork {

/// What a backup or a registration of the host's server holds.
enum class EzObjectKind : std::uint32_t { kDatabase = 0, kProject = 1, kSqliteDatabase = 2 };

/// How a client reaches the host's server.
enum class EZClientHandlerKind : std::uint32_t { kNative = 0, kHttp = 1, kInternal = 2 };

/// The text of a kind; empty for a value outside the enumeration.
constexpr std::string_view GetZObjectKindAsString(EzObjectKind inKind) {
    switch (inKind) {
        case EzObjectKind::kDatabase: return "DATABASE";
        case EzObjectKind::kProject: return "PROJECT";
        case EzObjectKind::kSqliteDatabase: return "SQLITE DATABASE";
    }
    return {};
}

constexpr std::string_view GetClientInfoKindAsString(EZClientHandlerKind inKind) {
    switch (inKind) {
        case EZClientHandlerKind::kNative: return "NATIVE";
        case EZClientHandlerKind::kHttp: return "HTTP";
        case EZClientHandlerKind::kInternal: return "INTERNAL";
    }
    return {};
}

/// One backup that the host's server keeps.
struct BackupRecord {
    String name;
    String location;
    EzObjectKind kind = EzObjectKind::kDatabase;
    std::uint64_t length = 0;
};

/// One connection to the host's server. Times are milliseconds since 1970-01-01 UTC.
struct ConnectionRecord {
    std::uint64_t id = 0;
    String login{};
    String address{};
    std::uint16_t port = 0;
    std::uint64_t lastActivity = 0;
    std::uint64_t loginTime = 0;
    String database{};
    std::uint32_t cursorCount = 0;
    std::uint64_t cursorsSize = 0;
    EZClientHandlerKind kind = EZClientHandlerKind::kNative;
    bool sslInUse = false;
    std::int32_t sslCipherBits = 0;
    bool sslCompression = false;
    String sslVersion{};
    String sslCipher{};
    String sslCipherVersion{};
    String sslClientX509Name{};
};

/// The description of a connection that its host gives: the same as the server lists.
using ClientInfo = ConnectionRecord;

}  // namespace ork
