#pragma once

#include <cstdint>
#include <vector>

#include "ZShared/Strings/String.h"

namespace ork {

/// One mail, sent through an SMTP server with libcurl. Texts may hold any characters: headers outside ASCII
/// are encoded, the body goes as UTF-8 with its line ends as CR LF, and each attachment is read from its file
/// as it is sent.
///
/// A recipient text may name several addresses, separated by commas. The time-out, in seconds, bounds the
/// whole exchange. A secure mail is sent over TLS, from the start on port 465 and after STARTTLS on the
/// others, with the server's certificate and name checked; a server that offers no TLS gets nothing.
class Mail {
public:
    Mail(String inRecipients, String inSender, String inServer, std::uint32_t inPort, bool inSecure,
         std::uint32_t inTimeoutSeconds);

    /// Authenticates with the server before sending.
    void put_AuthInfo(String inUser, String inPassword);
    void put_Subject(String inSubject);
    void put_Body(String inBody);
    /// The file is read when the mail is sent, and named inName in the mail.
    void put_Attachment(String inPath, String inName);

    /// False when the mail could not be sent; get_mail_error then tells why.
    bool send();
    const String& get_mail_error() const { return mError; }

    /// The addresses of a recipient text, trimmed, empty ones left out.
    static std::vector<String> SplitAddresses(const String& inRecipients);

private:
    struct Attachment {
        String path;
        String name;
    };

    String mRecipients;
    String mSender;
    String mServer;
    std::uint32_t mPort;
    bool mSecure;
    std::uint32_t mTimeoutSeconds;
    String mUser;
    String mPassword;
    String mSubject;
    String mBody;
    std::vector<Attachment> mAttachments;
    String mError;
};

/// A header's text as RFC 2047 wants it: as it is when it is printable ASCII, else as UTF-8 in Base64.
std::string EncodeHeaderText(const String& inText);

/// The body with every line end made CR LF.
std::string MailBodyText(const String& inBody);

}  // namespace ork
