#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Server.h"

#include <ctime>

#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ZShared/DateTime/DateTime.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

/// The calling thread's handler when it may administer the server, else null.
I_ClientHandler* AdministeringHandler() {
    I_ClientHandler* handler = GetClientHandler();
    return handler && handler->get_ServerAdmin() ? handler : nullptr;
}

I_ClientHandler& RequireHandler(const char* inLocalModeText) {
    I_ClientHandler* handler = GetClientHandler();
    if (!handler) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, inLocalModeText);
    }
    return *handler;
}

void RequireAdministration(I_ClientHandler& ioHandler, const char* inStatement) {
    if (!ioHandler.get_ServerAdmin()) {
        throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, inStatement);
    }
}

/// Milliseconds since 1970 in local time; the value keeps its blank when the time has no local form.
void PutLocalTime(I_Value& ioValue, std::uint64_t inMilliseconds) {
    const auto seconds = static_cast<std::time_t>(inMilliseconds / 1000);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) {
        return;
    }
    const DateEncoded date = EncodeDate({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
    ioValue.put_LLong(EncodeDateTime(date, EncodeTime({local.tm_hour, local.tm_min, local.tm_sec, 0})));
}

}  // namespace

// SHOW BACKUPS

void Node_Show_Backups::PrintNode(std::vector<String>& ioLines) const {
    ioLines.emplace_back("Show Backups");
}

void Node_Show_Backups::BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) {
    I_ClientHandler& handler = RequireHandler("Local mode");
    I_Value& name = ioResult.AddVarChar("fld_name");
    I_Value& location = ioResult.AddVarChar("fld_location");
    I_Value& kind = ioResult.AddColumn("fld_kind", EValueType::kString);
    I_Value& length = ioResult.AddColumn("fld_length", EValueType::kULLong);
    for (const BackupRecord& backup : handler.get_Backups()) {
        ioResult.BeginRow();
        name.put_String(backup.name);
        location.put_String(backup.location);
        kind.put_Utf8(GetZObjectKindAsString(backup.kind));
        length.put_ULLong(backup.length);
        ioResult.AddRow();
    }
}

// SHOW CHANNELS

void Node_Show_Channels::PrintNode(std::vector<String>& ioLines) const {
    ioLines.emplace_back("Show Channels");
}

void Node_Show_Channels::BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) {
    I_Value& name = ioResult.AddVarChar("fld_channels");
    I_Value& subscribed = ioResult.AddColumn("fld_subscribed", EValueType::kBoolean);
    const smart_ptr<I_NotificationCenter> center = GetNotificationCenterRef();
    const auto channels = center->GetChannels();
    if (!channels) {
        return;
    }
    const auto own = center->GetSubscribedChannels();
    for (const String& channel : *channels) {
        ioResult.BeginRow();
        name.put_String(channel);
        subscribed.put_Boolean(own && own->FindIndex(channel) != 0);
        ioResult.AddRow();
    }
}

// SHOW CONNECTIONS

void Node_Show_Connections::PrintNode(std::vector<String>& ioLines) const {
    ioLines.emplace_back("Show Connections");
}

void Node_Show_Connections::BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) {
    I_ClientHandler& handler = RequireHandler("SHOW CONNECTIONS");
    RequireAdministration(handler, "SHOW CONNECTIONS");
    I_Value& id = ioResult.AddColumn("fld_id", EValueType::kULLong);
    I_Value& address = ioResult.AddString("fld_address", 45);
    I_Value& port = ioResult.AddColumn("fld_port", EValueType::kULLong);
    I_Value& login = ioResult.AddString("fld_login", 64);
    I_Value& database = ioResult.AddVarChar("fld_database");
    I_Value& loginTime = ioResult.AddColumn("fld_login_time", EValueType::kDateTime);
    I_Value& lastActivity = ioResult.AddColumn("fld_last_activity", EValueType::kDateTime);
    I_Value& cursorCount = ioResult.AddColumn("fld_cursor_count", EValueType::kULong);
    I_Value& cursorsSize = ioResult.AddColumn("fld_cursors_size", EValueType::kULLong);
    I_Value& kind = ioResult.AddColumn("fld_kind", EValueType::kString);
    I_Value& ssl = ioResult.AddColumn("fld_ssl", EValueType::kBoolean);
    I_Value& cipherBits = ioResult.AddColumn("fld_ssl_cipherBits", EValueType::kLong, kFieldNullable);
    I_Value& compression = ioResult.AddColumn("fld_ssl_compression", EValueType::kBoolean, kFieldNullable);
    I_Value& version = ioResult.AddVarChar("fld_ssl_version", kFieldNullable);
    I_Value& cipher = ioResult.AddVarChar("fld_ssl_cipher", kFieldNullable);
    I_Value& cipherVersion = ioResult.AddVarChar("fld_ssl_cipher_version", kFieldNullable);
    I_Value& clientName = ioResult.AddVarChar("fld_ssl_client_X509_name", kFieldNullable);
    for (const ConnectionRecord& connection : handler.get_Connections()) {
        ioResult.BeginRow();
        id.put_ULLong(connection.id);
        address.put_String(connection.address);
        port.put_ULLong(connection.port);
        login.put_String(connection.login);
        database.put_String(connection.database);
        PutLocalTime(loginTime, connection.loginTime);
        PutLocalTime(lastActivity, connection.lastActivity);
        cursorCount.put_ULong(connection.cursorCount);
        cursorsSize.put_ULLong(connection.cursorsSize);
        kind.put_Utf8(GetClientInfoKindAsString(connection.kind));
        ssl.put_Boolean(connection.sslInUse);
        if (connection.sslInUse) {
            cipherBits.put_Long(connection.sslCipherBits);
            compression.put_Boolean(connection.sslCompression);
            for (auto [value, text] : {std::pair{&version, &connection.sslVersion},
                                       {&cipher, &connection.sslCipher},
                                       {&cipherVersion, &connection.sslCipherVersion},
                                       {&clientName, &connection.sslClientX509Name}}) {
                value->put_String(*text);
                value->put_IsNull(false);
            }
        }
        ioResult.AddRow();
    }
}

// SHOW LOG, SHOW LOGS, DROP LOG

void Node_Show_Log::PrintNode(std::vector<String>& ioLines) const {
    ioLines.emplace_back("Show log");
}

void Node_Show_Log::BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) {
    I_Value& text = ioResult.AddColumn("fld_log", EValueType::kText, kFieldNullable);
    I_Value& offset = ioResult.AddColumn("fld_log_offset", EValueType::kULLong, kFieldNullable);
    I_Value& chunkSize = ioResult.AddColumn("fld_chunk_size", EValueType::kULLong, kFieldNullable);
    I_Value& logSize = ioResult.AddColumn("fld_log_size", EValueType::kULLong, kFieldNullable);
    I_ClientHandler* handler = AdministeringHandler();
    if (!handler) {
        return;
    }
    // The node's own numbers stay as written, so that a second run asks for the same chunk.
    std::uint64_t chunk = mChunkSize;
    std::uint64_t at = mOffset;
    std::uint64_t size = 0;
    const String read = mFromEnd ? handler->get_LogTextFromEnd(mLogName, chunk, at, size)
                                 : handler->get_LogTextFromStart(mLogName, chunk, at, size);
    ioResult.BeginRow();
    text.put_String(read);
    text.put_IsNull(false);
    offset.put_ULLong(at);
    chunkSize.put_ULLong(chunk);
    logSize.put_ULLong(size);
    ioResult.AddRow();
}

void Node_Show_Logs::PrintNode(std::vector<String>& ioLines) const {
    ioLines.emplace_back("Show logs");
}

void Node_Show_Logs::BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) {
    I_Value& name = ioResult.AddColumn("fld_log_name", EValueType::kText, kFieldNullable);
    I_Value& size = ioResult.AddColumn("fld_log_size", EValueType::kULLong, kFieldNullable);
    I_ClientHandler* handler = AdministeringHandler();
    if (!handler) {
        return;
    }
    std::vector<std::uint64_t> sizes;
    const std::vector<String> names = handler->get_Logs(&sizes);
    for (std::size_t position = 0; position < names.size(); ++position) {
        ioResult.BeginRow();
        name.put_String(names[position]);
        name.put_IsNull(false);
        // A host that gives fewer sizes than names leaves the size of the others unknown.
        if (position < sizes.size()) {
            size.put_ULLong(sizes[position]);
        }
        ioResult.AddRow();
    }
}

void Node_Drop_Log::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Drop log");
    form.Nested([&] { form.Name(mLogName); });
}

void Node_Drop_Log::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    I_ClientHandler& handler = RequireHandler("Drop log in local mode");
    RequireAdministration(handler, "DROP LOG");
    if (!mAll) {
        handler.DropLog(mLogName);
        return;
    }
    for (const String& name : handler.get_Logs(nullptr)) {
        handler.DropLog(name);
    }
}

}  // namespace ork::zsql
