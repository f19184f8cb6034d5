/*
 * Turns the fields gathered by the put_ methods into one SMTP exchange. Each send builds
 * everything anew on its own libcurl handle: the connection, the envelope from SplitAddresses, the
 * headers through EncodeHeaderText, then a MIME tree with the body first and the attachments after
 * it. The fields are only read, so a mail can be sent again; mError is written just where send
 * returns false. libcurl keeps pointers to the lists and the MIME tree, so these locals must live
 * until curl_easy_perform returns.
 */
#include "ZShared/Mail/Mail.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/DynamicLibrary.h"

namespace ork {
namespace {

/// libcurl is loaded when the first mail is sent.
struct CurlFunctions {
    ORK_SYSTEM_FUNCTION(QUILLFERN_CURL_LIBRARY, curl_easy_init);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CURL_LIBRARY, curl_easy_cleanup);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CURL_LIBRARY, curl_easy_setopt);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CURL_LIBRARY, curl_easy_perform);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CURL_LIBRARY, curl_easy_strerror);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CURL_LIBRARY, curl_slist_append);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CURL_LIBRARY, curl_slist_free_all);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CURL_LIBRARY, curl_mime_init);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CURL_LIBRARY, curl_mime_free);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CURL_LIBRARY, curl_mime_addpart);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CURL_LIBRARY, curl_mime_data);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CURL_LIBRARY, curl_mime_filedata);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CURL_LIBRARY, curl_mime_type);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CURL_LIBRARY, curl_mime_encoder);
    ORK_SYSTEM_FUNCTION(QUILLFERN_CURL_LIBRARY, curl_mime_headers);
};

const CurlFunctions& Curl() {
    return SystemFunctions<CurlFunctions>();
}

/// A list of texts for libcurl, freed with its owner.
class CurlList : noncopyable {
public:
    ~CurlList() { Curl().curl_slist_free_all(mList); }

    // curl_slist_append copies the text and answers the head of the list, or null with the old
    // list untouched. mList changes only after the check, so the destructor still frees the
    // earlier entries.
    void Append(const std::string& inText) {
        curl_slist* list = Curl().curl_slist_append(mList, inText.c_str());
        if (!list) {
            throw std::bad_alloc();
        }
        mList = list;
    }

    /// Hands the list to an owner that frees it.
    curl_slist* Release() { return std::exchange(mList, nullptr); }
    curl_slist* get() const { return mList; }

private:
    curl_slist* mList = nullptr;
};

// Works whether char is signed or not: bytes from 0x80 up are either negative or above 0x7E. Line
// breaks fail too, so EncodeHeaderText puts them into Base64, where they cannot end a header line.
bool IsPrintableAscii(std::string_view inText) {
    for (const char letter : inText) {
        if (letter < 0x20 || letter > 0x7E) {
            return false;
        }
    }
    return true;
}

/// The name of an attachment as RFC 2231 wants it, in the parameter filename*.
std::string EncodeFileName(const std::string& inName) {
    std::string encoded = "UTF-8''";
    // Read as unsigned, for a negative char would widen to an int and print as more than two
    // hexadecimal digits. The first letter of "é.txt" has the bytes C3 A9, so the name becomes
    // UTF-8''%C3%A9.txt.
    for (const unsigned char letter : inName) {
        const bool isPlain = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z') ||
                             (letter >= '0' && letter <= '9') || letter == '.' || letter == '-' ||
                             letter == '_';
        if (isPlain) {
            encoded += static_cast<char>(letter);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", letter);
            encoded += escape;
        }
    }
    return encoded;
}

/// The moment of sending as RFC 5322 writes it, in universal time.
std::string DateHeader() {
    using namespace std::chrono;
    // The mail format wants English names whatever the locale. c_encoding counts from Sunday as 0,
    // which fixes the order here; months count from 1, hence the 1 taken off below.
    constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(now - day);
    char text[64];
    std::snprintf(text, sizeof text, "Date: %s, %02u %s %04d %02d:%02d:%02d +0000",
                  kDays[weekday(day).c_encoding()], static_cast<unsigned>(date.day()),
                  kMonths[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::string AngleAddress(const String& inAddress) {
    return "<" + inAddress.toUtf8() + ">";
}

}  // namespace

std::string EncodeHeaderText(const String& inText) {
    const std::string text = inText.toUtf8();
    if (IsPrintableAscii(text)) {
        return text;
    }
    // One character outside the printable range sends the whole text through Base64: "é", with the
    // bytes C3 A9, becomes =?UTF-8?B?w6k=?=. An empty text never gets here.
    return "=?UTF-8?B?" + DataToBase64(text.data(), text.size()).toUtf8() + "?=";
}

std::string MailBodyText(const String& inBody) {
    const std::string body = inBody.toUtf8();
    std::string text;
    text.reserve(body.size() + body.size() / 32);
    for (std::size_t index = 0; index < body.size(); ++index) {
        if (body[index] == '\r') {
            text += "\r\n";
            // A CR followed by LF is one line end, so the LF is skipped; the bound is tested
            // first, for the CR may be the last byte. "a\rb\nc\r\n" comes out with three CR LF
            // pairs, and text already in that form is unchanged.
            index += index + 1 < body.size() && body[index + 1] == '\n' ? 1 : 0;
        } else if (body[index] == '\n') {
            text += "\r\n";
        } else {
            text += body[index];
        }
    }
    return text;
}

std::vector<String> Mail::SplitAddresses(const String& inRecipients) {
    std::vector<String> addresses;
    const std::u16string_view text = inRecipients.view();
    std::size_t start = 0;
    // The bound is included so that the piece after the last comma is taken: find answers npos
    // there and min turns it into the size. "a, ,b " has 6 characters and pieces at 0, 2 and 4;
    // the blank one is dropped, and start becomes 7, which ends the loop.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(u',', start), text.size());
        std::u16string_view address = text.substr(start, comma - start);
        while (!address.empty() && address.front() == u' ') {
            address.remove_prefix(1);
        }
        while (!address.empty() && address.back() == u' ') {
            address.remove_suffix(1);
        }
        if (!address.empty()) {
            addresses.emplace_back(std::u16string(address));
        }
        start = comma + 1;
    }
    return addresses;
}

Mail::Mail(String inRecipients, String inSender, String inServer, std::uint32_t inPort, bool inSecure,
           std::uint32_t inTimeoutSeconds)
    : mRecipients(std::move(inRecipients)),
      mSender(std::move(inSender)),
      mServer(std::move(inServer)),
      mPort(inPort),
      mSecure(inSecure),
      mTimeoutSeconds(inTimeoutSeconds) {}

void Mail::put_AuthInfo(String inUser, String inPassword) {
    mUser = std::move(inUser);
    mPassword = std::move(inPassword);
}

void Mail::put_Subject(String inSubject) {
    mSubject = std::move(inSubject);
}

void Mail::put_Body(String inBody) {
    mBody = std::move(inBody);
}

void Mail::put_Attachment(String inPath, String inName) {
    mAttachments.push_back({std::move(inPath), std::move(inName)});
}

bool Mail::send() {
    const CurlFunctions& curl = Curl();
    const std::unique_ptr<CURL, void (*)(CURL*)> handle(curl.curl_easy_init(), curl.curl_easy_cleanup);
    if (!handle) {
        mError = "The mail library could not start";
        return false;
    }
    CURL* const easy = handle.get();
    // curl_easy_setopt is variadic and converts nothing, so inValue must already have the type
    // that libcurl reads: a long for numbers, hence 1L and the casts.
    const auto set = [&](CURLoption inOption, auto inValue) {
        curl.curl_easy_setopt(easy, inOption, inValue);
    };

    const bool isImplicitTls = mSecure && mPort == 465;
    const std::string url =
        std::string(isImplicitTls ? "smtps://" : "smtp://") + mServer.toUtf8() + ":" + std::to_string(mPort);
    char errorText[CURL_ERROR_SIZE] = {};
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_ERRORBUFFER, errorText);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_TIMEOUT, static_cast<long>(mTimeoutSeconds));
    set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(mTimeoutSeconds));
    if (mSecure) {
        set(CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
    }
    const std::string user = mUser.toUtf8();
    const std::string password = mPassword.toUtf8();
    if (!mUser.isEmpty()) {
        set(CURLOPT_USERNAME, user.c_str());
        set(CURLOPT_PASSWORD, password.c_str());
    }

    const std::string sender = AngleAddress(mSender);
    set(CURLOPT_MAIL_FROM, sender.c_str());
    CurlList recipients;
    for (const String& address : SplitAddresses(mRecipients)) {
        recipients.Append(AngleAddress(address));
    }
    set(CURLOPT_MAIL_RCPT, recipients.get());

    CurlList headers;
    headers.Append(DateHeader());
    headers.Append("From: " + EncodeHeaderText(mSender));
    headers.Append("To: " + EncodeHeaderText(mRecipients));
    if (!mSubject.isEmpty()) {
        headers.Append("Subject: " + EncodeHeaderText(mSubject));
    }
    set(CURLOPT_HTTPHEADER, headers.get());

    const std::unique_ptr<curl_mime, void (*)(curl_mime*)> mime(curl.curl_mime_init(easy),
                                                                curl.curl_mime_free);
    const std::string body = MailBodyText(mBody);
    curl_mimepart* text = curl.curl_mime_addpart(mime.get());
    curl.curl_mime_data(text, body.data(), body.size());
    curl.curl_mime_type(text, "text/plain; charset=UTF-8");
    curl.curl_mime_encoder(text, "8bit");
    for (const Attachment& attachment : mAttachments) {
        curl_mimepart* part = curl.curl_mime_addpart(mime.get());
        // Only the file's name is taken over here; the content is read during curl_easy_perform. A
        // failure ends the send before any connection is made, and the owners above free what was
        // built.
        if (curl.curl_mime_filedata(part, attachment.path.toUtf8().c_str()) != CURLE_OK) {
            mError = "Cannot read the attachment " + attachment.path;
            return false;
        }
        curl.curl_mime_encoder(part, "base64");
        CurlList partHeaders;
        partHeaders.Append("Content-Disposition: attachment; filename*=" +
                           EncodeFileName(attachment.name.toUtf8()));
        // The last argument 1 makes the part own the list, so Release must empty partHeaders, or
        // its destructor would free the list a second time.
        curl.curl_mime_headers(part, partHeaders.Release(), 1);
    }
    set(CURLOPT_MIMEPOST, mime.get());

    const CURLcode result = curl.curl_easy_perform(easy);
    if (result != CURLE_OK) {
        // errorText starts as zeros, so an empty first byte means that libcurl left no detail and
        // its general text for the code has to do.
        mError = errorText[0] != 0 ? String(errorText) : String(curl.curl_easy_strerror(result));
        return false;
    }
    return true;
}

}  // namespace ork
