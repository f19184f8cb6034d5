#include "ORK/prot/Features/Importers/ORK_ImporterText_Lexer.h"

#include <algorithm>
#include <cstring>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Platform/FileSystem.h"
#include "ZShared/Unicode/I_Converter.h"
#include "ZShared/Unicode/TextMatching.h"

namespace ork {
namespace {

constexpr std::size_t kReadBlock = 1024 * 1024;

std::unique_ptr<I_Converter> MakeConverter(const std::string& inEncoding) {
    std::unique_ptr<I_Converter> converter =
        CreateConverter(inEncoding.empty() ? nullptr : inEncoding.c_str());
    if (converter->get_Type() == EConverterType::kUnsupported) {
        throw xValueError(ERR_INVALID_CHARACTER_SET, inEncoding);
    }
    return converter;
}

}  // namespace

ImporterText_Lexer::ImporterText_Lexer(const I_Location& inSource, const DelimitedOptions& inOptions)
    : mPath(inSource.get_Path().toUtf8()),
      mFieldDelimiter(inOptions.fieldDelimiter),
      mRecordDelimiter(inOptions.hasRecordDelimiter ? inOptions.recordDelimiter : String(u"\n")),
      mTakesCarriageReturn(!inOptions.hasRecordDelimiter),
      mEncoding(inOptions.encoding) {
    // The encoding is refused before the file is opened.
    mConverter = MakeConverter(mEncoding);
    mFile = GetFileSystem().Open(mPath, EOpenMode::kRead);
    mLength = mFile->get_Length();
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(mLength, 4)), '\0');
    head.resize(mFile->Read(head.data(), 0, head.size()));
    if (const auto signature = DetectUnicodeSignature(head)) {
        mEncoding = signature->encoding;
        mConverter = MakeConverter(mEncoding);
        mStart = signature->length;
    }
    mPosition = mStart;
    mIsUtf8 = mConverter->get_Type() == EConverterType::kUTF8;
    mLookahead =
        std::max<std::size_t>({mFieldDelimiter.view().size(), mRecordDelimiter.view().size(), 2}) + 1;
    for (const char16_t stop :
         {u'"', u'\r', mFieldDelimiter.view().front(), mRecordDelimiter.view().front()}) {
        if (stop < mAsciiStops.size()) {
            mAsciiStops[stop] = true;
        } else {
            mWideStops.push_back(stop);
        }
    }
}

ImporterText_Lexer::~ImporterText_Lexer() = default;

void ImporterText_Lexer::Rewind() {
    mConverter = MakeConverter(mEncoding);
    mIsUtf8 = mConverter->get_Type() == EConverterType::kUTF8;
    mConverterIsClear = true;
    mPosition = mStart;
    mText.clear();
    mAt = 0;
}

bool ImporterText_Lexer::NextLine(std::vector<String>& ioValues, std::vector<bool>& ioNulls,
                                  std::size_t& outCount) {
    // The values' texts are kept from line to line, so that a line makes no text of its own.
    std::size_t count = 0;
    const auto slot = [&]() -> String& {
        if (count == ioValues.size()) {
            ioValues.emplace_back();
            ioNulls.push_back(false);
        }
        String& text = ioValues[count];
        text.clear();
        return text;
    };
    String* token = &slot();
    bool inQuotes = false;
    bool wasQuoted = false;
    bool hasContent = false;
    const auto endValue = [&] {
        const bool isNull = !wasQuoted && (token->isEmpty() || token->view() == u"NULL");
        ioNulls[count] = isNull;
        if (isNull) {
            token->clear();
        }
        ++count;
        wasQuoted = false;
    };
    const std::u16string_view fieldDelimiter = mFieldDelimiter.view();
    const char16_t fieldStart = fieldDelimiter.front();
    const char16_t recordStart = mRecordDelimiter.view().front();
    for (;;) {
        if (!HasText()) {
            if (!hasContent) {
                outCount = 0;
                return false;
            }
            endValue();
            outCount = count;
            return true;
        }
        const std::u16string_view text = std::u16string_view(mText).substr(mAt);
        const char16_t unit = text.front();
        hasContent = true;
        if (inQuotes) {
            if (unit == u'"') {
                if (text.size() > 1 && text[1] == u'"') {
                    token->append(u'"');
                    mAt += 2;
                } else {
                    inQuotes = false;
                    ++mAt;
                }
            } else if (unit == u'\\' && text.size() > 2 && text[1] == u'"' && text[2] != u'"' &&
                       !StartsDelimiter(text.substr(2))) {
                // A quote after a backslash, in the form other programs write; a doubled quote after a
                // backslash is the backslash and a quote, as Export writes them.
                token->append(u'"');
                mAt += 2;
            } else {
                // The run up to the next quote or backslash, at once, searched a block of units at a step.
                const std::size_t run = std::min(FindEitherUnit(text, u'"', u'\\', 1), text.size());
                token->append(text.substr(0, run));
                mAt += run;
            }
            continue;
        }
        if (unit == fieldStart && text.starts_with(fieldDelimiter)) {
            endValue();
            token = &slot();
            mAt += fieldDelimiter.size();
        } else if (const std::size_t end = unit == recordStart || unit == u'\r' ? RecordEnd(text) : 0;
                   end != 0) {
            endValue();
            mAt += end;
            outCount = count;
            return true;
        } else if (unit == u'"' && token->isEmpty() && !wasQuoted) {
            inQuotes = true;
            wasQuoted = true;
            ++mAt;
        } else {
            // The run up to the next unit that may begin a delimiter or a quote, at once.
            std::size_t run = 1;
            while (run < text.size() && !IsStop(text[run])) {
                ++run;
            }
            token->append(text.substr(0, run));
            mAt += run;
        }
    }
}

std::size_t ImporterText_Lexer::RecordEnd(std::u16string_view inText) const {
    if (mTakesCarriageReturn && inText.starts_with(u"\r\n")) {
        return 2;
    }
    return inText.starts_with(mRecordDelimiter.view()) ? mRecordDelimiter.view().size() : 0;
}

bool ImporterText_Lexer::StartsDelimiter(std::u16string_view inText) const {
    return inText.starts_with(mFieldDelimiter.view()) || RecordEnd(inText) != 0;
}

bool ImporterText_Lexer::Fill() {
    while (NeedsMore()) {
        mText.erase(0, mAt);
        mAt = 0;
        mBytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, mLength - mPosition)));
        const std::size_t count = mFile->Read(mBytes.data(), mPosition, mBytes.size());
        if (count == 0) {
            throw xOSFileError(ERR_OS_FILE_EOF, mPath);
        }
        mPosition += count;
        const std::string_view bytes(mBytes.data(), count);
        // ASCII in UTF-8 is widened here, while the converter holds no part of a character.
        const std::size_t start = mText.size();
        mText.resize(start + bytes.size());
        if (!mIsUtf8 || !mConverterIsClear || !WidenAscii(bytes, mText.data() + start)) {
            mText.resize(start);
            mDecoded.clear();
            mConverter->ToUnicodePiece(bytes, mPosition >= mLength, mDecoded);
            mText.append(mDecoded.view());
        }
        mConverterIsClear = static_cast<unsigned char>(bytes.back()) < 0x80;
    }
    return mAt < mText.size();
}

}  // namespace ork
