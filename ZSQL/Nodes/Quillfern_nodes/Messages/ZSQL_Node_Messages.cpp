/*
 * Runs the statements that print a value, notify a channel, and subscribe to a channel or leave
 * it. Each node resolves its expressions in PreprocessSql, reads their values in ExecuteSql and
 * resets them in ResetSql. The two channel statements share one check of the channel's name and go
 * through the same notification center.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Messages/ZSQL_Node_Messages.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

/// The channel's name; a NULL or empty one names none.
String ChannelName(ENode& ioChannel) {
    String channel(ioChannel.GetString(0));
    if (ioChannel.get_IsNull() || channel.isEmpty()) {
        throw xZSQL_Semantic(ERR_INVALID_OBJECT, "CHANNEL", "<empty>");
    }
    return channel;
}

}  // namespace

void Node_PrintExpr::PreprocessSql(SqlEnvironment& ioEnvironment) {
    ResolveInPlace(mValue, ioEnvironment);
}

void Node_PrintExpr::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    const std::optional<std::u16string_view> text = mValue->TryString(0);
    // A NULL value is printed as the word NULL, so it looks the same as the text 'NULL'. The empty
    // text stays empty.
    LogOutputMessage("Print", text ? String(*text) : String("NULL"), true);
}

void Node_PrintExpr::ResetSql() {
    mValue->Reset();
}

void Node_Notify::PreprocessSql(SqlEnvironment& ioEnvironment) {
    ResolveInPlace(mChannel, ioEnvironment);
    if (mMessage) {
        ResolveInPlace(mMessage, ioEnvironment);
    }
}

void Node_Notify::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    // The channel is checked before the message is read, so a nameless channel fails without
    // evaluating the message or notifying anyone.
    const String channel = ChannelName(*mChannel);
    const String message = mMessage ? String(mMessage->GetString(0)) : String();
    GetNotificationCenterRef()->Notify(channel, message);
}

void Node_Notify::ResetSql() {
    mChannel->Reset();
    if (mMessage) {
        mMessage->Reset();
    }
}

void Node_Subscribe::PreprocessSql(SqlEnvironment& ioEnvironment) {
    ResolveInPlace(mChannel, ioEnvironment);
}

void Node_Subscribe::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    const String channel = ChannelName(*mChannel);
    // The smart pointer keeps hold of the center until the call below is done.
    const smart_ptr<I_NotificationCenter> center = GetNotificationCenterRef();
    if (mSubscribe) {
        center->Subscribe(channel);
    } else {
        center->Unsubscribe(channel);
    }
}

void Node_Subscribe::ResetSql() {
    mChannel->Reset();
}

void Node_PrintExpr::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Print Expr");
    form.Nested([&] { form.Expression(mValue.get()); });
}

void Node_Notify::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Notify");
    form.Nested([&] {
        form.Expression(mChannel.get());
        // The message may be null here, as in a statement without one; the pointer is passed on
        // without being followed.
        form.Expression(mMessage.get());
    });
}

void Node_Subscribe::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    // One class serves both statements, so the flag has to choose the heading, or their plans
    // would look alike.
    form.Line(mSubscribe ? "Subscribe" : "Unsubscribe");
    form.Nested([&] { form.Expression(mChannel.get()); });
}

}  // namespace ork::zsql
