// MAIL against an SMTP server of the test's own, on this machine: what the server receives, and how its
// refusals reach the statement.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "ZShared/Objects/Scope.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

/// Answers SMTP sessions, one after the other, on a free port of 127.0.0.1, and keeps what it received.
class SmtpServer : noncopyable {
public:
    // kRefuseRecipient answers 550 to each RCPT, kDropAfterGreeting hangs up on EHLO, and kSilent
    // never sends a byte, so that only the client's own timeout can end the session.
    enum class EMode { kAccept, kRefuseRecipient, kDropAfterGreeting, kSilent };

    // The socket listens before the constructor returns, so a client may connect at once, even if
    // the thread has not reached accept yet. inSessions must match the connections the test makes,
    // because Received waits for all of them.
    explicit SmtpServer(EMode inMode, int inSessions = 1) : mMode(inMode), mSessions(inSessions) {
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port stays 0 from the initialization, which makes the system pick a free one.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(mListener, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(mListener, 1), 0);
        ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        // getsockname has replaced the 0 in the address with the port that was picked.
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { Serve(); });
    }

    // Shutting the listener down wakes a thread still waiting in accept, so the join returns even
    // when no client ever came. The thread is no longer joinable if Received was called.
    ~SmtpServer() {
        ::shutdown(mListener, SHUT_RDWR);
        ::close(mListener);
        if (mThread.joinable()) {
            mThread.join();
        }
    }

    std::uint16_t get_Port() const { return mPort; }

    /// All that the client sent, once the session is over.
    const std::string& Received() {
        // The join is also what makes reading mReceived here free of a race with the thread. It
        // allows one call per server, as joining a second time throws, so the tests keep the
        // reference.
        mThread.join();
        return mReceived;
    }

private:
    void Serve() {
        for (int session = 0; session < mSessions; ++session) {
            const int client = ::accept(mListener, nullptr, nullptr);
            // This is the way out when the destructor shuts the listener before all sessions have
            // come.
            if (client < 0) {
                return;
            }
            const StOnExit closeClient([client] { ::close(client); });
            ServeSession(client);
        }
    }

    void ServeSession(int client) {
        if (mMode == EMode::kSilent) {
            char byte;
            // Reads and discards until the client hangs up or the connection fails; these bytes do
            // not reach mReceived.
            while (::recv(client, &byte, 1, 0) > 0) {
            }
            return;
        }
        Send(client, "220 test ESMTP\r\n");
        // Between DATA and the lone dot, lines are mail text: one that starts with "QUIT" must not
        // be taken for a command.
        bool inData = false;
        std::string line;
        while (ReadLine(client, line)) {
            if (inData) {
                // A body line of a single dot arrives doubled, as "..\r\n", and so does not end
                // the mail here.
                if (line == ".\r\n") {
                    inData = false;
                    Send(client, "250 queued\r\n");
                }
                continue;
            }
            if (line.starts_with("EHLO")) {
                if (mMode == EMode::kDropAfterGreeting) {
                    return;
                }
                // A hyphen after the code announces another line and a space marks the last. The
                // list offers AUTH PLAIN but no STARTTLS, which the __SSL test relies on.
                Send(client, "250-test\r\n250-AUTH PLAIN\r\n250 OK\r\n");
            } else if (line.starts_with("AUTH PLAIN ")) {
                Send(client, "235 accepted\r\n");
            } else if (line.starts_with("AUTH")) {
                Send(client, "334 \r\n");
                // The client sent AUTH without credentials, so the next line holds them. It has to
                // be consumed here, or the loop would answer it as a command.
                ReadLine(client, line);
                Send(client, "235 accepted\r\n");
            } else if (line.starts_with("RCPT") && mMode == EMode::kRefuseRecipient) {
                Send(client, "550 no such mailbox here\r\n");
            } else if (line.starts_with("DATA")) {
                inData = true;
                Send(client, "354 go on\r\n");
            } else if (line.starts_with("QUIT")) {
                Send(client, "221 bye\r\n");
                return;
            } else {
                // MAIL lands here, and so does RCPT in the modes that do not refuse it.
                Send(client, "250 OK\r\n");
            }
        }
    }

    // Reads byte by byte so that nothing of the next line is taken. The line keeps its "\r\n",
    // which the comparison with the lone dot needs. If the client hangs up in mid-line the result
    // is false, but the partial line is still in mReceived.
    bool ReadLine(int inClient, std::string& outLine) {
        outLine.clear();
        char byte;
        while (::recv(inClient, &byte, 1, 0) == 1) {
            outLine += byte;
            mReceived += byte;
            if (byte == '\n') {
                return true;
            }
        }
        return false;
    }

    // Without MSG_NOSIGNAL, writing to a client that has hung up would raise SIGPIPE and end the
    // test process. The result can be ignored because the next ReadLine notices the closed
    // connection.
    static void Send(int inClient, std::string_view inText) {
        ::send(inClient, inText.data(), inText.size(), MSG_NOSIGNAL);
    }

    EMode mMode;
    int mSessions;
    int mListener = -1;
    std::uint16_t mPort = 0;
    std::thread mThread;
    // Written by the server thread and read by the test only after the join.
    std::string mReceived;
};

class MailTest : public SqlTest {
protected:
    // The subject needs encoding and the body has a line with a lone dot, so each mail exercises
    // both. inRest lands before __SMTP; later clauses are appended to the returned text.
    String Mail(const SmtpServer& inServer, const std::string& inRest) const {
        return "__MAIL __FROM 'from@here' __TO 'one@there, two@there' __SUBJECT 'Grüße' __BODY 'line "
               "one\n.\nend' " +
               inRest + " __SMTP '127.0.0.1' __PORT " + std::to_string(inServer.get_Port());
    }
};

TEST_F(MailTest, SendsTheEnvelopeTheHeadersTheBodyAndTheAttachments) {
    mFolder.WriteFile("a.txt", "first file");
    mFolder.WriteFile("b.txt", "second file");
    SmtpServer server(SmtpServer::EMode::kAccept);
    const std::string attach = "__ATTACH '" + mFolder.PathOf("a.txt") + "' AS 'één.txt', '" +
                               mFolder.PathOf("b.txt") + "' AS 'two.txt', '" + mFolder.PathOf("a.txt") +
                               "' AS 'three.txt'";
    Execute(Mail(server, attach) + " __TIMEOUT 5 __USER 'me' __PASSWORD 'secret'");
    const std::string& received = server.Received();

    // The body's bare "\n" must arrive as "\r\n" with its lone dot doubled, and the attachment
    // name must be percent-encoded UTF-8, each é as %C3%A9.
    for (const char* expected : {"MAIL FROM:<from@here>", "RCPT TO:<one@there>", "RCPT TO:<two@there>",
                                 "AUTH PLAIN", "From: from@here", "To: one@there, two@there",
                                 "Subject: =?UTF-8?B?R3LDvMOfZQ==?=", "Date: ", "charset=UTF-8",
                                 "line one\r\n..\r\nend", "filename*=UTF-8''%C3%A9%C3%A9n.txt"}) {
        EXPECT_NE(received.find(expected), std::string::npos) << expected << "\n" << received;
    }
    const std::size_t first = received.find("%C3%A9%C3%A9n.txt");
    const std::size_t second = received.find("two.txt");
    const std::size_t third = received.find("three.txt");
    EXPECT_TRUE(first < second && second < third) << received;
    EXPECT_NE(received.find("Zmlyc3QgZmlsZQ=="), std::string::npos) << received;
}

TEST_F(MailTest, AMailInALoopIsSentOnEachPassWithThatPassesValues) {
    // Each pass opens a connection of its own, so the server must serve two before Received can
    // return.
    SmtpServer server(SmtpServer::EMode::kAccept, 2);
    Execute(
        "BEGIN DECLARE i INT DEFAULT 0; DECLARE s VARCHAR(20); WHILE i < 2 DO SET i = i + 1; "
        "SET s = 'pass ' || i; __MAIL __FROM 'from@here' __TO 'to@there' __SUBJECT s __BODY s __SMTP "
        "'127.0.0.1' __PORT " +
        std::to_string(server.get_Port()) + "; END WHILE END");
    const std::string& received = server.Received();
    const std::size_t first = received.find("Subject: pass 1");
    const std::size_t second = received.find("Subject: pass 2");
    EXPECT_TRUE(first != std::string::npos && second != std::string::npos && first < second) << received;
}

TEST_F(MailTest, AnEmptyUserSendsWithoutAuthentication) {
    SmtpServer server(SmtpServer::EMode::kAccept);
    Execute(Mail(server, "") + " __USER '' __PASSWORD 'secret'");
    // The server does offer AUTH, but mReceived holds only the client's bytes, so a match could
    // come only from the client.
    EXPECT_EQ(server.Received().find("AUTH"), std::string::npos);
}

TEST_F(MailTest, WhatTheServerRefusesFailsTheStatement) {
    {
        // The inner scope ends this server and its thread before the next ones start.
        SmtpServer server(SmtpServer::EMode::kRefuseRecipient);
        try {
            Execute(Mail(server, ""));
            ADD_FAILURE() << "a refused recipient was sent to";
        } catch (const xException& error) {
            EXPECT_EQ(error.get_ErrorCode(), ERR_EXTERNAL_STD);
            // The server's own reply has to reach the caller in the error's argument, not just the
            // fact of a failure.
            EXPECT_NE(String(error.get_Argument(1)).toUtf8().find("550"), std::string::npos) << error.what();
        }
    }
    for (const auto mode : {SmtpServer::EMode::kDropAfterGreeting, SmtpServer::EMode::kSilent}) {
        SmtpServer server(mode);
        // The one-second limit is what ends the kSilent session, where no reply ever comes.
        EXPECT_ERROR(ERR_EXTERNAL_STD, Execute(Mail(server, "") + " __TIMEOUT 1"));
    }
    // A server without STARTTLS gets nothing in the clear.
    SmtpServer server(SmtpServer::EMode::kAccept);
    EXPECT_ERROR(ERR_EXTERNAL_STD, Execute(Mail(server, "") + " __TIMEOUT 2 __SSL TRUE"));
    EXPECT_EQ(server.Received().find("MAIL FROM"), std::string::npos);
}

TEST_F(MailTest, ClausesAreCheckedBeforeAnythingIsSent) {
    const std::string port = " __PORT 25";
    // Beyond empty clauses and port 0, the cases put line breaks into addresses, subject,
    // attachment name and host, where a break could start an SMTP command or header of its own.
    const std::pair<std::string, ErrorCode> cases[] = {
        {"__MAIL __FROM 'a@b' __TO '' __SUBJECT 's' __BODY 'b' __SMTP 'h'" + port, ERR_INVALID_OBJECT},
        {"__MAIL __FROM '' __TO '' __SUBJECT 's' __BODY 'b' __SMTP ''" + port, ERR_INVALID_OBJECT},
        {"__MAIL __FROM 'a@b' __TO 'c@d' __SUBJECT 's' __BODY 'b' __SMTP 'h' __PORT 0", ERR_INVALID_OBJECT},
        {"__MAIL __FROM 'a@b\r\nRCPT TO:<x@y>' __TO 'c@d' __SUBJECT 's' __BODY 'b' __SMTP 'h'" + port,
         ERR_INVALID_OBJECT},
        {"__MAIL __FROM 'a@b' __TO 'c@d\nx' __SUBJECT 's' __BODY 'b' __SMTP 'h'" + port, ERR_INVALID_OBJECT},
        {"__MAIL __FROM 'a@b' __TO 'c@d' __SUBJECT 's\r\nBcc: x@y' __BODY 'b' __SMTP 'h'" + port,
         ERR_INVALID_OBJECT},
        {"__MAIL __FROM 'a@b' __TO 'c@d' __SUBJECT 's' __BODY 'b' __ATTACH 'f' AS 'n\r\nx' __SMTP 'h'" + port,
         ERR_INVALID_OBJECT},
        {"__MAIL __FROM 'a@b' __TO 'c@d' __SUBJECT 's' __BODY 'b' __ATTACH '' AS 'n' __SMTP 'h'" + port,
         ERR_INVALID_OBJECT},
        {"__MAIL __FROM 'a@b' __TO 'c@d' __SUBJECT 's' __BODY 'b' __SMTP 'h\nMAIL'" + port,
         ERR_INVALID_OBJECT},
    };
    for (const auto& [sql, code] : cases) {
        EXPECT_ERROR(code, Execute(sql)) << sql;
    }

    TestClientHandler client;
    client.mMailAllowed = false;
    const StValue connection(GetClientContext()->mClientHandler, &client);
    // The first case also has an empty __TO, yet the refusal is the error expected: permission is
    // checked before the clauses.
    EXPECT_ERROR(ERR_CONNECTION_OPERATION_REFUSED, Execute(std::get<0>(cases[0])));
}

}  // namespace
}  // namespace ork::test
