#include "ORK/prot/Features/Dump/ORK_XmlLoader.h"

#define XML_UNICODE
#include <expat.h>

#include <algorithm>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Platform/FileSystem.h"
#include "ZShared/Streams/TextSink.h"
#include "ZShared/Unicode/I_Converter.h"

namespace ork {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

const XML_Char* AsXml(const char16_t* inText) {
    static_assert(sizeof(XML_Char) == sizeof(char16_t));
    return reinterpret_cast<const XML_Char*>(inText);
}

const char16_t* AsText(const XML_Char* inText) {
    return reinterpret_cast<const char16_t*>(inText);
}

bool IsName(std::u16string_view inText, std::string_view inName) {
    return std::ranges::equal(inText, inName, [](char16_t inUnit, char inChar) {
        return inUnit == static_cast<unsigned char>(inChar);
    });
}

[[noreturn]] void ThrowBadDump(const String& inWhat) {
    throw xXMLParserError(ERR_XML_PARSER_ERROR, inWhat);
}

/// How the file's bytes reach the parser.
struct Reading {
    /// The encoding that expat is told; empty lets it tell UTF-8 from UTF-16 itself.
    std::u16string parserEncoding;
    /// Set where expat cannot read the encoding: the bytes become UTF-16LE first.
    std::unique_ptr<I_Converter> converter;
    std::size_t skip = 0;
};

Reading ChooseReading(std::string_view inHead, const String& inEncoding) {
    Reading reading;
    std::string encoding = inEncoding.toUtf8();
    if (const auto signature = DetectUnicodeSignature(inHead)) {
        encoding = signature->encoding;
        reading.skip = signature->length;
    } else if (encoding.empty()) {
        return reading;
    }
    if (IsPlainUTF16(encoding)) {
        reading.parserEncoding = u"UTF-16LE";
        return reading;
    }
    reading.converter = CreateConverter(encoding.c_str());
    switch (reading.converter->get_Type()) {
        case EConverterType::kUnsupported: throw xValueError(ERR_INVALID_CHARACTER_SET, encoding);
        case EConverterType::kUTF8: reading.parserEncoding = u"UTF-8"; break;
        case EConverterType::kUTF16BigEndian: reading.parserEncoding = u"UTF-16BE"; break;
        case EConverterType::kUTF16LittleEndian: reading.parserEncoding = u"UTF-16LE"; break;
        default: reading.parserEncoding = u"UTF-16LE"; return reading;
    }
    reading.converter.reset();
    return reading;
}

}  // namespace

std::optional<std::u16string_view> XmlAttributes::Find(std::string_view inName) const {
    for (const char16_t* const* pair = mPairs; pair && pair[0]; pair += 2) {
        if (IsName(pair[0], inName)) {
            return std::u16string_view(pair[1]);
        }
    }
    return std::nullopt;
}

std::u16string_view XmlAttributes::Required(std::string_view inName) const {
    if (const auto value = Find(inName)) {
        return *value;
    }
    ThrowBadDump(String("the attribute ") + String(inName) + " of the element " + String(mElement) +
                 " is missing");
}

std::optional<std::pair<std::u16string_view, std::u16string_view>> XmlAttributes::First() const {
    if (!mPairs || !mPairs[0]) {
        return std::nullopt;
    }
    return std::pair<std::u16string_view, std::u16string_view>(mPairs[0], mPairs[1]);
}

XmlLoader::XmlLoader(const I_Location& inDump, const String& inEncoding)
    : mPath(inDump.get_Path().toUtf8()), mEncoding(inEncoding) {}

XmlLoader::~XmlLoader() {
    if (mParser) {
        ::XML_ParserFree(mParser);
    }
}

void XmlLoader::Push(smart_ptr<XmlHandler> inHandler) {
    mStack.push_back({std::move(inHandler), mDepth});
}

void XmlLoader::Ignore() {
    Push(MakeRef<XmlHandler>());
}

String XmlLoader::get_Place() const {
    if (!mParser) {
        return {};
    }
    return String("line: ").addULLong(::XML_GetCurrentLineNumber(mParser)) + ", position " +
           String().addULLong(::XML_GetCurrentColumnNumber(mParser));
}

void XmlLoader::Load(smart_ptr<XmlHandler> inRoot, std::u16string_view inRootName) {
    mRootName = inRootName;
    const std::unique_ptr<I_OSFile> file = GetFileSystem().Open(mPath, EOpenMode::kRead);
    const std::uint64_t length = file->get_Length();
    std::string block(kBlockSize, '\0');
    std::size_t count = file->Read(block.data(), 0, std::min<std::uint64_t>(length, 4));
    Reading reading = ChooseReading({block.data(), count}, mEncoding);

    mParser =
        ::XML_ParserCreate(reading.parserEncoding.empty() ? nullptr : AsXml(reading.parserEncoding.c_str()));
    if (!mParser) {
        throw std::bad_alloc();
    }
    ::XML_SetUserData(mParser, this);
    ::XML_SetElementHandler(mParser, reinterpret_cast<XML_StartElementHandler>(OnStartElement),
                            reinterpret_cast<XML_EndElementHandler>(OnEndElement));
    ::XML_SetCharacterDataHandler(mParser, reinterpret_cast<XML_CharacterDataHandler>(OnCharacters));
    ::XML_SetCdataSectionHandler(mParser, OnCDataStart, OnCDataEnd);
    mStack.push_back({std::move(inRoot), 1});

    String converted;
    for (std::uint64_t position = reading.skip; position < length;) {
        count = file->Read(block.data(), position, std::min<std::uint64_t>(kBlockSize, length - position));
        if (count == 0) {
            throw xOSFileError(ERR_OS_FILE_EOF, mPath);
        }
        position += count;
        const bool isLast = position >= length;
        if (reading.converter) {
            converted.clear();
            reading.converter->ToUnicodePiece({block.data(), count}, isLast, converted);
            Parse(reinterpret_cast<const char*>(converted.view().data()), converted.length() * 2, false);
        } else {
            Parse(block.data(), count, false);
        }
    }
    // The final call makes expat report a document that has no root or ends early.
    Parse(nullptr, 0, true);
}

void XmlLoader::Parse(const char* inBytes, std::size_t inCount, bool inIsLast) {
    const XML_Status status = ::XML_Parse(mParser, inBytes, static_cast<int>(inCount), inIsLast);
    if (mError) {
        std::rethrow_exception(mError);
    }
    if (status != XML_STATUS_OK) {
        ThrowParserError();
    }
}

void XmlLoader::ThrowParserError() const {
    const XML_Error error = ::XML_GetErrorCode(mParser);
    ThrowBadDump(String(::XML_ErrorString(error)) + ", " + get_Place());
}

template <class Work>
void XmlLoader::Guarded(Work inWork) {
    if (mError) {
        return;
    }
    // An exception must not cross expat's frames: it waits until XML_Parse returns.
    try {
        inWork();
    } catch (...) {
        mError = std::current_exception();
        ::XML_StopParser(mParser, XML_FALSE);
    }
}

void XmlLoader::OnStartElement(void* ioLoader, const char16_t* inName, const char16_t** inAttributes) {
    auto& loader = *static_cast<XmlLoader*>(ioLoader);
    loader.Guarded([&] { loader.StartElement(inName, inAttributes); });
}

void XmlLoader::OnEndElement(void* ioLoader, const char16_t* inName) {
    auto& loader = *static_cast<XmlLoader*>(ioLoader);
    loader.Guarded([&] { loader.EndElement(inName); });
}

void XmlLoader::OnCharacters(void* ioLoader, const char16_t* inText, int inLength) {
    auto& loader = *static_cast<XmlLoader*>(ioLoader);
    const std::u16string_view piece(inText, static_cast<std::size_t>(inLength));
    if (loader.mStreamDepth == loader.mDepth) {
        loader.Guarded([&] { loader.mStack.back().handler->OnText(piece); });
    } else if (!loader.mBesideElements) {
        loader.mText.append(piece);
    }
}

void XmlLoader::OnCDataStart(void* ioLoader) {
    auto& loader = *static_cast<XmlLoader*>(ioLoader);
    loader.mCDataStart = loader.mText.length();
}

void XmlLoader::OnCDataEnd(void* ioLoader) {
    auto& loader = *static_cast<XmlLoader*>(ioLoader);
    loader.Guarded([&] { loader.mText.removeXmlEncoding(loader.mCDataStart); });
}

void XmlLoader::StartElement(std::u16string_view inName, const char16_t** inAttributes) {
    ++mDepth;
    mText.clear();
    mBesideElements = false;
    if (mDepth == 1) {
        if (inName != mRootName) {
            ThrowBadDump(String("the root element is ") + String(inName) + ", not " + String(mRootName));
        }
        return;
    }
    const XmlAttributes attributes(inAttributes, inName);
    mStack.back().handler->OnStart(*this, inName, attributes);
}

void XmlLoader::StreamText() {
    mStreamDepth = mDepth;
}

void XmlLoader::EndElement(std::u16string_view inName) {
    if (mStreamDepth == mDepth) {
        mStreamDepth = 0;
    }
    if (mDepth > 1) {
        if (mStack.back().depth == mDepth) {
            const smart_ptr<XmlHandler> handler = std::move(mStack.back().handler);
            mStack.pop_back();
            handler->OnFinish(*this);
        } else {
            mStack.back().handler->OnEnd(*this, inName, mText);
        }
    } else {
        mStack.back().handler->OnFinish(*this);
    }
    mText.clear();
    mBesideElements = true;
    --mDepth;
}

}  // namespace ork
