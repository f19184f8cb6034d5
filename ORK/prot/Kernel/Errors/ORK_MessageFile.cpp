/*
 * Streams an XML file of error messages through expat and files the texts under their error codes.
 * LoadMessageFile reads the file chunk by chunk into a MessageParser, whose callbacks share its
 * state: the start of a SQLSTATE picks the table row, character data gathers in a buffer while a
 * MESSAGE is open, and the end of the MESSAGE stores the buffer under the row's code. Nothing is
 * rolled back on an error, since each text goes straight into the caller's map.
 */
#include "ORK/prot/Kernel/Errors/ORK_MessageFile.h"

#define XML_UNICODE
#include <expat.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/I_File.h"

namespace ork {
namespace {

constexpr std::uint32_t kChunkSize = 8192;

const char16_t* AsText(const XML_Char* inText) {
    // XML_UNICODE, defined ahead of expat.h, makes XML_Char a 16-bit unit; the cast below relies
    // on that.
    static_assert(sizeof(XML_Char) == sizeof(char16_t));
    return reinterpret_cast<const char16_t*>(inText);
}

/// Follows the order of the elements, not their nesting: a message belongs to the last code before it.
class MessageParser : noncopyable {
public:
    // The map is held by reference, so it must outlive the parser.
    MessageParser(ErrorTable inTable, MessageTexts& ioTexts) : mTable(inTable), mTexts(ioTexts) {
        // expat answers null when it cannot allocate a parser.
        if (!mParser) {
            throw std::bad_alloc();
        }
        ::XML_SetUserData(mParser.get(), this);
        ::XML_SetElementHandler(mParser.get(), OnStart, OnEnd);
        ::XML_SetCharacterDataHandler(mParser.get(), OnText);
    }

    void Parse(const char* inBytes, std::uint32_t inCount, bool inIsLast) {
        if (::XML_Parse(mParser.get(), inBytes, static_cast<int>(inCount), inIsLast) == XML_STATUS_OK) {
            return;
        }
        const XML_Error error = ::XML_GetErrorCode(mParser.get());
        throw xExternalError(error, String(::XML_ErrorString(error)) + ", line: " +
                                        ToString(::XML_GetCurrentLineNumber(mParser.get())) + ", position " +
                                        ToString(::XML_GetCurrentColumnNumber(mParser.get())));
    }

private:
    static void OnStart(void* ioSelf, const XML_Char* inName, const XML_Char** inAttributes) {
        auto& self = *static_cast<MessageParser*>(ioSelf);
        const std::u16string_view name = AsText(inName);
        // Any start tag sets this anew, so a nested element ends the gathering:
        // <MESSAGE>a<b>c</b>d</MESSAGE> stores only "a".
        self.mIsInMessage = name == u"MESSAGE";
        if (name == u"SQLSTATE") {
            // expat passes names and values in turn, ended by a null. The value of the first
            // attribute is taken as the code whatever its name; without attributes the row is null
            // and the messages that follow are dropped.
            self.mRow = inAttributes[0] ? self.FindRow(AsText(inAttributes[1])) : nullptr;
        }
    }

    static void OnText(void* ioSelf, const XML_Char* inText, int inLength) {
        auto& self = *static_cast<MessageParser*>(ioSelf);
        if (self.mIsInMessage) {
            // expat may deliver one text in several pieces, for instance across two chunks, so the
            // pieces are appended.
            self.mText.append(std::u16string_view(AsText(inText), inLength));
        }
    }

    static void OnEnd(void* ioSelf, const XML_Char* inName) {
        auto& self = *static_cast<MessageParser*>(ioSelf);
        self.mIsInMessage = false;
        if (std::u16string_view(AsText(inName)) != u"MESSAGE") {
            return;
        }
        if (self.mRow) {
            // A later message for the same code replaces the earlier one.
            self.mTexts[self.mRow->code] = self.mText;
        }
        // Cleared for ignored codes too, or their text would run into the next message.
        self.mText.clear();
    }

    const ErrorCodeInfo* FindRow(std::u16string_view inHexCode) const {
        // The code is read as hexadecimal: "70503" becomes 0x70503, which is 460035.
        return FindErrorByCode(mTable,
                               static_cast<ErrorCode>(std::strtol(ToUtf8(inHexCode).c_str(), nullptr, 16)));
    }

    const std::unique_ptr<XML_ParserStruct, decltype(&::XML_ParserFree)> mParser{::XML_ParserCreate(nullptr),
                                                                                 ::XML_ParserFree};
    ErrorTable mTable;
    MessageTexts& mTexts;
    const ErrorCodeInfo* mRow = nullptr;
    String mText;
    bool mIsInMessage = false;
};

}  // namespace

void LoadMessageFile(smart_ptr<I_Location> inLocation, ErrorTable inTable, MessageTexts& ioTexts) {
    const smart_ptr<I_File> file = CreateFileA(std::move(inLocation));
    file->put_IsReadOnly(true);
    file->Open();

    MessageParser parser(inTable, ioTexts);
    std::array<char, kChunkSize> chunk;
    // A file of 20000 bytes is read at 0, 8192 and 16384, and the third chunk is the last as 24576
    // >= 20000. An empty file never enters the loop and leaves the map as it was.
    for (std::uint64_t position = 0; position < file->get_Length(); position += kChunkSize) {
        const std::uint32_t count = file->Read(chunk.data(), position, kChunkSize);
        parser.Parse(chunk.data(), count, position + kChunkSize >= file->get_Length());
    }
}

}  // namespace ork
