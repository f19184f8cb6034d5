#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ORK/prot/Features/Importers/ORK_DelimitedOptions.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_Converter;
class I_Location;
class I_OSFile;

/// Reads the lines of a delimited text file, decoding it as one stream, so that a character, a quoted value
/// or a delimiter may lie across the blocks in which it is read. Opens the file at once, and refuses an
/// encoding that no converter knows (ERR_INVALID_CHARACTER_SET); a signature at the start of the file
/// chooses the encoding. Errors of reading leave the call that met them.
class ImporterText_Lexer {
public:
    static constexpr std::size_t kReadBlock = 1024 * 1024;

    /// inBlockSize is the most bytes read at once; they are decoded in sixteen pieces.
    ImporterText_Lexer(const I_Location& inSource, const DelimitedOptions& inOptions,
                       std::size_t inBlockSize = kReadBlock);
    ~ImporterText_Lexer();

    /// Reads the next line's values, and answers how many it has. A last line without a line end is a line.
    /// False at the end of the file.
    bool NextLine(std::size_t& outCount);

    /// A value of the line last read, where it was decoded, valid until the next line is read. Empty for
    /// NULL.
    std::u16string_view get_Value(std::size_t inIndex) const { return TextOf(mValues[inIndex]); }
    /// An unquoted NULL, or nothing.
    bool get_IsNull(std::size_t inIndex) const { return mValues[inIndex].isNull; }
    /// Whether the file ended inside the quotes of the line's last value, which may have cut it short.
    bool get_EndsInQuotes() const { return mEndsInQuotes; }

    /// Goes back to the first line.
    void Rewind();

    /// The file's length in bytes.
    std::uint64_t get_InputSize() const { return mLength; }
    /// How many sequences of bytes that the encoding has no character for were decoded so far, each as a
    /// substitution character.
    std::size_t get_UndecodedCount() const;

private:
    /// Where a value of the current line lies in the decoded text.
    struct Value {
        std::size_t start = 0;
        std::size_t length = 0;
        bool isNull = false;
    };

    /// Decoded units. Growing does not fill the room it adds.
    class Units {
    public:
        char16_t* data() { return mUnits.get(); }
        const char16_t* data() const { return mUnits.get(); }
        std::size_t size() const { return mSize; }
        /// Room for inCount more units at the end, which count as written.
        char16_t* Extend(std::size_t inCount);
        void Resize(std::size_t inSize) { mSize = inSize; }
        void DropFront(std::size_t inCount);
        void Clear() { mSize = 0; }

    private:
        std::unique_ptr<char16_t[]> mUnits;
        std::size_t mSize = 0;
        std::size_t mCapacity = 0;
    };

    std::u16string_view TextOf(const Value& inValue) const {
        return {mText.data() + inValue.start, inValue.length};
    }

    /// Adds the units at inStart, which lie after the value, to it. Where a quote was undone they do not
    /// follow it, and are moved down to its end: each unit of a value moves once at most.
    void Take(Value& ioValue, std::size_t inStart, std::size_t inCount) {
        if (ioValue.length == 0) {
            ioValue.start = inStart;
        } else if (const std::size_t end = ioValue.start + ioValue.length; end != inStart) {
            char16_t* const units = mText.data();
            std::copy(units + inStart, units + inStart + inCount, units + end);
        }
        ioValue.length += inCount;
    }

    /// Keeps the value that was read as the line's next one, and starts the one after it.
    void EndValue(Value& ioValue, bool inWasQuoted, std::size_t& ioCount) {
        const std::u16string_view text = TextOf(ioValue);
        ioValue.isNull = !inWasQuoted && (text.empty() || text == std::u16string_view(u"NULL", 4));
        if (ioCount == mValues.size()) [[unlikely]] {
            AddValue();
        }
        mValues[ioCount++] = ioValue;
        ioValue = Value{};
    }
    void AddValue();

    /// The length of the line end that the text begins with, or 0.
    std::size_t RecordEnd(std::u16string_view inText) const;
    bool StartsDelimiter(std::u16string_view inText) const;

    /// Decodes more of the file while fewer units are left than a delimiter needs to be recognised, keeping
    /// the current line from its start: its first inValueCount values, and ioValue, which is being read.
    void Fill(std::size_t inValueCount, Value& ioValue);
    bool NeedsMore() const { return mText.size() - mAt < mLookahead && !IsDecoded(); }
    /// Whether every byte of the file has been decoded.
    bool IsDecoded() const { return mPosition >= mLength && mBytesAt == mBytesEnd; }

    /// Whether an unquoted run of a value ends before the unit: a quote, a carriage return, or the first
    /// unit of a delimiter.
    bool IsStop(char16_t inUnit) const {
        return inUnit < mAsciiStops.size()
                   ? mAsciiStops[inUnit]
                   : std::find(mWideStops.begin(), mWideStops.end(), inUnit) != mWideStops.end();
    }

    std::string mPath;
    String mFieldDelimiter;
    String mRecordDelimiter;
    bool mTakesCarriageReturn;
    std::string mEncoding;  ///< Of the signature, else of the options.
    std::unique_ptr<I_Converter> mConverter;
    bool mIsUtf8 = false;
    bool mConverterIsClear = true;  ///< The converter holds no part of a character from the last block.
    std::unique_ptr<I_OSFile> mFile;
    std::uint64_t mLength = 0;
    std::uint64_t mStart = 0;  ///< After the signature.
    std::uint64_t mPosition = 0;
    std::size_t mBlockSize;
    static constexpr std::size_t kPiecesInBlock = 16;
    std::size_t mPieceSize;  ///< Of the block, decoded at once.
    std::size_t mLookahead = 3;
    std::string mBytes;  ///< The block read last; what lies before mBytesAt is decoded.
    std::size_t mBytesAt = 0;
    std::size_t mBytesEnd = 0;
    String mDecoded;
    Units mText;
    std::size_t mAt = 0;
    std::size_t mLineStart = 0;
    bool mEndsInQuotes = false;
    std::vector<Value> mValues;
    std::array<bool, 128> mAsciiStops{};
    std::vector<char16_t> mWideStops;  ///< The stops beyond ASCII.
};

}  // namespace ork
