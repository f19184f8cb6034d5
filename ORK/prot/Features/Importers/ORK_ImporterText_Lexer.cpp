/*
 * Cuts a delimited file into lines of values. The constructor settles the encoding and the
 * delimiters; NextLine then walks the decoded units in mText and calls Fill when it runs short,
 * which reads a block of bytes, decodes it in pieces and drops the text before the current line.
 * Values are a start and a length within mText, not copies, so mAt, mLineStart and the values'
 * starts must shift together whenever the front is dropped. Rewind starts over without opening the
 * file again.
 */
#include "ORK/prot/Features/Importers/ORK_ImporterText_Lexer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Platform/FileSystem.h"
#include "ZShared/Unicode/I_Converter.h"
#include "ZShared/Unicode/TextMatching.h"

namespace ork {
namespace {

// Throws for an unsupported encoding, so the constructor and Rewind go on only with a converter
// that can decode.
std::unique_ptr<I_Converter> MakeConverter(const std::string& inEncoding) {
    std::unique_ptr<I_Converter> converter =
        CreateConverter(inEncoding.empty() ? nullptr : inEncoding.c_str());
    if (converter->get_Type() == EConverterType::kUnsupported) {
        throw xValueError(ERR_INVALID_CHARACTER_SET, inEncoding);
    }
    return converter;
}

}  // namespace

// A block size of 0 becomes 1, and the piece size is rounded up, so a piece has at least one byte
// and each pass of Fill moves forward.
ImporterText_Lexer::ImporterText_Lexer(const I_Location& inSource, const DelimitedOptions& inOptions,
                                       std::size_t inBlockSize)
    : mPath(inSource.get_Path().toUtf8()),
      mFieldDelimiter(inOptions.fieldDelimiter),
      mRecordDelimiter(inOptions.hasRecordDelimiter ? inOptions.recordDelimiter : String(u"\n")),
      mTakesCarriageReturn(!inOptions.hasRecordDelimiter),
      mEncoding(inOptions.encoding),
      mBlockSize(std::max<std::size_t>(inBlockSize, 1)),
      mPieceSize((mBlockSize + kPiecesInBlock - 1) / kPiecesInBlock) {
    // The encoding is refused before the file is opened.
    mConverter = MakeConverter(mEncoding);
    mFile = GetFileSystem().Open(mPath, EOpenMode::kRead);
    mLength = mFile->get_Length();
    // Four bytes hold the longest Unicode signature; a shorter file gives what it has.
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(mLength, 4)), '\0');
    head.resize(mFile->Read(head.data(), 0, head.size()));
    // A signature in the file overrides the encoding of the options. Text then starts after it, at
    // byte 3 for UTF-8, and Rewind returns there.
    if (const auto signature = DetectUnicodeSignature(head)) {
        mEncoding = signature->encoding;
        mConverter = MakeConverter(mEncoding);
        mStart = signature->length;
    }
    mPosition = mStart;
    mIsUtf8 = mConverter->get_Type() == EConverterType::kUTF8;
    // A backslash and a quote are told from the end of a quoted value by the delimiter after them.
    mLookahead =
        std::max<std::size_t>({mFieldDelimiter.view().size(), mRecordDelimiter.view().size(), 2}) + 2;
    for (const char16_t stop :
         {u'"', u'\r', mFieldDelimiter.view().front(), mRecordDelimiter.view().front()}) {
        // Units beyond the table go to a list, so that a delimiter outside its range is still
        // found.
        if (stop < mAsciiStops.size()) {
            mAsciiStops[stop] = true;
        } else {
            mWideStops.push_back(stop);
        }
    }
}

ImporterText_Lexer::~ImporterText_Lexer() = default;

std::size_t ImporterText_Lexer::get_UndecodedCount() const {
    return mConverter->get_UndecodedCount();
}

void ImporterText_Lexer::Rewind() {
    // A fresh converter is needed because the old one may hold part of a character from where
    // reading stopped. The encoding found by the constructor is kept.
    mConverter = MakeConverter(mEncoding);
    mIsUtf8 = mConverter->get_Type() == EConverterType::kUTF8;
    mConverterIsClear = true;
    mPosition = mStart;
    mBytesAt = 0;
    mBytesEnd = 0;
    mText.Clear();
    mAt = 0;
    mLineStart = 0;
}

// Returns room for inCount units that are not initialised and that the caller must fill. With
// capacity 8 and size 6, a request for 4 grows to 16. Growing moves the text, so pointers taken
// earlier no longer hold.
char16_t* ImporterText_Lexer::Units::Extend(std::size_t inCount) {
    if (inCount > mCapacity - mSize) {
        const std::size_t capacity = std::max(mSize + inCount, mCapacity * 2);
        auto units = std::make_unique_for_overwrite<char16_t[]>(capacity);
        if (mSize != 0) {
            std::memcpy(units.get(), mUnits.get(), mSize * sizeof(char16_t));
        }
        mUnits = std::move(units);
        mCapacity = capacity;
    }
    char16_t* const room = mUnits.get() + mSize;
    mSize += inCount;
    return room;
}

// The ranges may overlap, hence memmove. inCount must not exceed the size, or the subtraction
// wraps around.
void ImporterText_Lexer::Units::DropFront(std::size_t inCount) {
    std::memmove(mUnits.get(), mUnits.get() + inCount, (mSize - inCount) * sizeof(char16_t));
    mSize -= inCount;
}

void ImporterText_Lexer::AddValue() {
    mValues.emplace_back();
}

bool ImporterText_Lexer::NextLine(std::size_t& outCount) {
    // The line's values stay where they were decoded, so that a line makes no text of its own.
    mLineStart = mAt;
    mEndsInQuotes = false;
    std::size_t count = 0;
    Value value;  ///< The one being read, mValues[count] once it ends.
    bool inQuotes = false;
    bool wasQuoted = false;
    bool hasContent = false;
    const std::u16string_view fieldDelimiter = mFieldDelimiter.view();
    const char16_t fieldStart = fieldDelimiter.front();
    const std::size_t fieldSize = fieldDelimiter.size();
    const char16_t recordStart = mRecordDelimiter.view().front();
    const bool recordIsOneUnit = mRecordDelimiter.view().size() == 1;
#if defined(__SSE2__)
    // These are the same four units that the constructor enters as stops; the two sets must stay
    // alike, or the block search would run over a delimiter.
    const __m128i quotes = text_search::Spread(u'"');
    const __m128i returns = text_search::Spread(u'\r');
    const __m128i fieldStarts = text_search::Spread(fieldStart);
    const __m128i recordStarts = text_search::Spread(recordStart);
#endif
    for (;;) {
        if (NeedsMore()) {
            Fill(count, value);
        }
        if (mAt >= mText.size()) {
            // No unit was seen since the line began, so a file that ends with a record delimiter
            // yields no extra empty line. A last line without a delimiter is still returned, and
            // "a," gives two values, the second empty.
            if (!hasContent) {
                outCount = 0;
                return false;
            }
            // True when the text ran out before the closing quote; the value read so far is kept.
            mEndsInQuotes = inQuotes;
            EndValue(value, wasQuoted, count);
            outCount = count;
            return true;
        }
        // Every unit before the limit has the units after it that a delimiter needs to be recognised.
        const char16_t* const text = mText.data();
        const std::size_t size = mText.size();
        // With one-unit delimiters the lookahead is 4: of 100 units the scan handles starts 0 to
        // 96 and leaves the last 3 until more is decoded. The inner minimum keeps a short text
        // from wrapping below zero.
        const std::size_t limit = IsDecoded() ? size : size - std::min(size, mLookahead - 1);
        std::size_t at = mAt;
        hasContent = true;
        while (at < limit) {
            const std::u16string_view rest(text + at, size - at);
            const char16_t unit = rest.front();
            if (inQuotes) {
                if (unit == u'"') {
                    if (rest.size() > 1 && rest[1] == u'"') {
                        // Takes one quote and steps over two, so "a""b" in the file gives a"b.
                        Take(value, at, 1);
                        at += 2;
                    } else {
                        inQuotes = false;
                        ++at;
                    }
                } else if (unit == u'\\' && rest.size() > 2 && rest[1] == u'"' && rest[2] != u'"' &&
                           !StartsDelimiter(rest.substr(2))) {
                    // A quote after a backslash, in the form other programs write; a doubled quote after a
                    // backslash is the backslash and a quote, as Export writes them.
                    Take(value, at + 1, 1);
                    // Thus "a\"b" gives a"b, while in "a\", the comma after the quote shows that
                    // the backslash is text and the quote closes the value.
                    at += 2;
                } else {
                    // The run up to the next quote or backslash, at once, searched a block of units at a
                    // step.
                    const std::size_t run = std::min(FindEitherUnit(rest, u'"', u'\\', 1), rest.size());
                    Take(value, at, run);
                    at += run;
                }
                // Delimiters are not looked for inside quotes, so a quoted value may hold commas
                // and line ends.
                continue;
            }
            if (unit == fieldStart && (fieldSize == 1 || rest.starts_with(fieldDelimiter))) {
                EndValue(value, wasQuoted, count);
                wasQuoted = false;
                at += fieldSize;
            } else if (const std::size_t end = unit == recordStart && recordIsOneUnit ? 1
                                               : unit == recordStart || unit == u'\r' ? RecordEnd(rest)
                                                                                      : 0;
                       end != 0) {
                // The next call starts behind the delimiter. A line with nothing but a delimiter
                // gives one empty value.
                mAt = at + end;
                EndValue(value, wasQuoted, count);
                outCount = count;
                return true;
            } else if (unit == u'"' && value.length == 0 && !wasQuoted) {
                // A quote opens only at the very start of a value; in ab"c it is ordinary text.
                inQuotes = true;
                wasQuoted = true;
                ++at;
            } else {
                // The run up to the next unit that may begin a delimiter or a quote, at once, eight units at
                // a step while there are eight.
                std::size_t run = 1;
#if defined(__SSE2__)
                for (; run + text_search::kBlockUnits <= rest.size(); run += text_search::kBlockUnits) {
                    const char16_t* const units = rest.data() + run;
                    if (const unsigned found = text_search::UnitsEqual(units, quotes) |
                                               text_search::UnitsEqual(units, returns) |
                                               text_search::UnitsEqual(units, fieldStarts) |
                                               text_search::UnitsEqual(units, recordStarts)) {
                        // The mask has two bits for each unit, hence the halving: a first set bit
                        // 6 means unit 3.
                        run += static_cast<std::size_t>(std::countr_zero(found)) / 2;
                        break;
                    }
                }
#endif
                while (run < rest.size() && !IsStop(rest[run])) {
                    ++run;
                }
                // The run has at least one unit, so a stop that turned out not to begin a
                // delimiter is taken as text: with "::" as delimiter, a:b stays one value.
                Take(value, at, run);
                at += run;
            }
        }
        mAt = at;
    }
}

std::size_t ImporterText_Lexer::RecordEnd(std::u16string_view inText) const {
    // Only when the option is absent: "a\r\n" then gives "a", but with "\n" set explicitly it
    // gives "a" and a carriage return. A result of 0 means that no record ends here.
    if (mTakesCarriageReturn && inText.starts_with(u"\r\n")) {
        return 2;
    }
    return inText.starts_with(mRecordDelimiter.view()) ? mRecordDelimiter.view().size() : 0;
}

bool ImporterText_Lexer::StartsDelimiter(std::u16string_view inText) const {
    return inText.starts_with(mFieldDelimiter.view()) || RecordEnd(inText) != 0;
}

void ImporterText_Lexer::Fill(std::size_t inValueCount, Value& ioValue) {
    while (NeedsMore()) {
        // What was read before the current line goes; the line's values move with the text.
        if (const std::size_t dropped = mLineStart; dropped != 0) {
            mText.DropFront(dropped);
            mAt -= dropped;
            mLineStart = 0;
            for (std::size_t index = 0; index < inValueCount; ++index) {
                Value& value = mValues[index];
                // An empty value has no units to follow, and its start might lie before the
                // dropped part. Otherwise a start of 120 becomes 20 when 100 units go.
                if (value.length != 0) {
                    value.start -= dropped;
                }
            }
            if (ioValue.length != 0) {
                ioValue.start -= dropped;
            }
        }
        if (mBytesAt == mBytesEnd) {
            mBytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(mBlockSize, mLength - mPosition)));
            const std::size_t count = mFile->Read(mBytes.data(), mPosition, mBytes.size());
            // The length was measured on opening, so reading nothing here means that the file has
            // become shorter since. A partial read is accepted, and the rest is read later.
            if (count == 0) {
                throw xOSFileError(ERR_OS_FILE_EOF, mPath);
            }
            mPosition += count;
            mBytesAt = 0;
            mBytesEnd = count;
        }
        // A block is decoded a piece at a time, so that the units stay near while they are read.
        const std::string_view bytes(mBytes.data() + mBytesAt, std::min(mBytesEnd - mBytesAt, mPieceSize));
        mBytesAt += bytes.size();
        // ASCII in UTF-8 is widened here, while the converter holds no part of a character.
        const std::size_t start = mText.size();
        // ASCII gives one unit for each byte, so this room is exact. If the piece holds anything
        // else, the room is given back and the converter decodes the whole piece.
        char16_t* const units = mText.Extend(bytes.size());
        if (!mIsUtf8 || !mConverterIsClear || !WidenAscii(bytes, units)) {
            mText.Resize(start);
            mDecoded.clear();
            mConverter->ToUnicodePiece(bytes, IsDecoded(), mDecoded);
            const std::u16string_view decoded = mDecoded.view();
            std::copy(decoded.begin(), decoded.end(), mText.Extend(decoded.size()));
        }
        // In UTF-8 a byte below 0x80 is a whole character, so nothing is pending after it. A piece
        // that ends in 0xC3, the first half of "é", sends the next piece to the converter even if
        // the rest is ASCII.
        mConverterIsClear = static_cast<unsigned char>(bytes.back()) < 0x80;
    }
}

}  // namespace ork
