/*
 * Sends one mail described by the clauses of a statement. PreprocessSql comes first: it resolves
 * the clause expressions and refuses clauses that do not fit together. ExecuteSql then reads the
 * values, checks the required ones and the header texts, and only after that builds the Mail
 * object and sends it. All the methods work on the same mClauses, where an absent clause is a null
 * child. ResetSql resets the expressions, and PrintNode lists them without the text of the
 * password.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Messages/ZSQL_Node_Mail.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Mail/Mail.h"

namespace ork::zsql {
namespace {

constexpr std::uint32_t kDefaultTimeoutSeconds = 10;

// The error names the clause and shows "<empty>" in place of a value. The port uses it as well, so
// a port out of range is reported in the same form as a missing text.
[[noreturn]] void RefuseClause(const char* inClause) {
    throw xZSQL_Semantic(ERR_INVALID_OBJECT, inClause, "<empty>");
}

/// The whole text, or none when it is NULL or empty.
std::optional<String> TextOf(ENode* ioNode) {
    if (!ioNode) {
        return std::nullopt;
    }
    // TryString answers no text for NULL. The empty text is folded into the same answer below, so
    // callers have a single case to test.
    const std::optional<std::u16string_view> text = ioNode->TryString(0);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return String(*text);
}

/// A text that becomes part of the envelope or of a header: a line end in it would add commands or
/// header lines of its own.
String HeaderText(ENode* ioNode, const char* inClause, bool inRequired) {
    std::optional<String> text = TextOf(ioNode);
    if (!text) {
        // A required clause never comes back empty. An optional one does, and the caller has to
        // test for that, as ExecuteSql does with the subject.
        if (inRequired) {
            RefuseClause(inClause);
        }
        return {};
    }
    // Either character alone is enough for a refusal, so a bare line feed is caught as well as a
    // full CR LF pair.
    if (text->view().find_first_of(u"\r\n") != std::u16string_view::npos) {
        throw xZSQL_Semantic(ERR_INVALID_OBJECT, inClause, *text);
    }
    return *std::move(text);
}

// Takes the child by reference, so that the clause held by the node is the one resolved.
void ResolveIfAny(Child<ENode>& ioNode, SqlEnvironment& ioEnvironment) {
    if (ioNode) {
        ResolveInPlace(ioNode, ioEnvironment);
    }
}

}  // namespace

void Node_Mail::PreprocessSql(SqlEnvironment& ioEnvironment) {
    Clauses& c = mClauses;
    // The list holds addresses, since the resolving must reach the node's own members and not
    // copies of them.
    for (Child<ENode>* clause : {&c.from, &c.to, &c.subject, &c.body, &c.smtp, &c.port, &c.user}) {
        ResolveIfAny(*clause, ioEnvironment);
    }
    // ExecuteSql uses the password only together with a user, so a password alone would be ignored
    // without a word. The test is for the presence of the clause; its value is not known yet.
    if (c.password && !c.user) {
        throw xZSQL_Semantic(ERR_INVALID_OBJECT, "__USRNAME", "<empty>");
    }
    ResolveIfAny(c.password, ioEnvironment);
    ResolveIfAny(c.ssl, ioEnvironment);
    ResolveIfAny(c.timeout, ioEnvironment);
    // Path and name belong together by position, and the loops here and in ExecuteSql index both
    // lists with one counter. Two attachments with one name would read past the end of the names.
    if (c.attachments.size() != c.attachmentNames.size()) {
        throw xMethodError(ERR_METHOD_PARAMS_TOO_FEW, "Mail",
                           "Attachment clauses MUST BE equal to AttachmentName clauses");
    }
    for (std::size_t index = 0; index < c.attachments.size(); ++index) {
        ResolveInPlace(c.attachments[index], ioEnvironment);
        ResolveInPlace(c.attachmentNames[index], ioEnvironment);
    }
}

void Node_Mail::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    Clauses& c = mClauses;
    // The host may forbid mail. This is asked before any clause is evaluated; without a client
    // handler there is nobody to ask and the statement goes on.
    if (I_ClientHandler* handler = GetClientHandler(); handler && !handler->get_MailAllowed()) {
        throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, "MAIL");
    }
    String recipients = HeaderText(c.to.get(), "__TO", true);
    String sender = HeaderText(c.from.get(), "__FROM", true);
    String server = HeaderText(c.smtp.get(), "__SMTP", true);
    // The port clause must be present, as it is used without a null test. The range 1 to 65535 is
    // checked on the 64-bit value, before the cast: 4294967321 would otherwise be cut to 25 and
    // pass.
    const std::int64_t port = c.port->GetLLong(0);
    if (port <= 0 || port > UINT16_MAX) {
        RefuseClause("__PORT");
    }
    // UNKNOWN and NULL ask for no TLS; neither does a false value.
    const bool isSecure = c.ssl && c.ssl->IsTrue(0);
    std::uint32_t timeout = kDefaultTimeoutSeconds;
    if (c.timeout) {
        // A negative number becomes 0, so -5 does not turn into a huge unsigned timeout. Without
        // the clause the default of 10 seconds stays.
        timeout = static_cast<std::uint32_t>(std::max<std::int64_t>(c.timeout->GetLLong(0), 0));
    }
    String subject = HeaderText(c.subject.get(), "__SUBJECT", false);
    std::optional<String> body = TextOf(c.body.get());

    // Paths and names are collected before the Mail object exists, so a bad attachment ends the
    // statement with nothing sent.
    struct Attachment {
        String path;
        String name;
    };
    std::vector<Attachment> attachments;
    for (std::size_t index = 0; index < c.attachments.size(); ++index) {
        // The path only has to be non-empty. The name beside it goes through HeaderText, so it is
        // required too and may hold no line end.
        std::optional<String> path = TextOf(c.attachments[index].get());
        if (!path) {
            RefuseClause("__ATTACH");
        }
        attachments.push_back(
            {*std::move(path), HeaderText(c.attachmentNames[index].get(), "__ATTACH AS", true)});
    }

    Mail mail(std::move(recipients), std::move(sender), std::move(server), static_cast<std::uint32_t>(port),
              isSecure, timeout);
    // A user that is NULL or empty means a mail without authentication, even when the clause is
    // there. A missing password is passed on as the empty text.
    if (std::optional<String> user = TextOf(c.user.get())) {
        mail.put_AuthInfo(*std::move(user), TextOf(c.password.get()).value_or(String()));
    }
    if (!subject.isEmpty()) {
        mail.put_Subject(std::move(subject));
    }
    if (body) {
        mail.put_Body(*std::move(body));
    }
    for (Attachment& attachment : attachments) {
        mail.put_Attachment(std::move(attachment.path), std::move(attachment.name));
    }
    // A failed send is reported by the return value and not by an exception, so it has to be
    // turned into an error here or the statement would seem to succeed.
    if (!mail.send()) {
        throw xExternalError(ERR_EXTERNAL_STD, mail.get_mail_error());
    }
}

void Node_Mail::ResetSql() {
    Clauses& c = mClauses;
    for (Child<ENode>* clause :
         {&c.from, &c.to, &c.subject, &c.body, &c.smtp, &c.port, &c.user, &c.password, &c.ssl, &c.timeout}) {
        if (*clause) {
            (*clause)->Reset();
        }
    }
    // The attachment items are not tested for null, unlike the single clauses above: PreprocessSql
    // resolves each of them without a test too.
    for (Children<ENode>* list : {&c.attachments, &c.attachmentNames}) {
        for (Child<ENode>& item : *list) {
            item->Reset();
        }
    }
}

void Node_Mail::PrintNode(std::vector<String>& ioLines) const {
    const Clauses& c = mClauses;
    PrintForm form(ioLines);
    form.Line("Mail");
    form.Nested([&] {
        form.Expression(c.from.get());
        form.Expression(c.to.get());
        form.Expression(c.subject.get());
        form.Expression(c.body.get());
        form.Line("Attachments");
        for (const Child<ENode>& file : c.attachments) {
            form.Expression(file.get());
        }
        form.Line("Attachment_Names");
        for (const Child<ENode>& name : c.attachmentNames) {
            form.Expression(name.get());
        }
        form.Expression(c.smtp.get());
        form.Expression(c.port.get());
        form.Expression(c.user.get());
        // Only the presence of a password is handed over, so its text cannot get into the printed
        // plan from here.
        form.Secret("Password", c.password != nullptr);
        form.Expression(c.ssl.get());
        form.Expression(c.timeout.get());
    });
}

}  // namespace ork::zsql
