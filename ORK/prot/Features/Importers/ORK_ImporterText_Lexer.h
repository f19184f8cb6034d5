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
    ImporterText_Lexer(const I_Location& inSource, const DelimitedOptions& inOptions);
    ~ImporterText_Lexer();

    /// Takes the next line's values, each with whether it is NULL (an unquoted NULL or nothing), into the
    /// first outCount items of the vectors, which keep their texts' room from line to line. A last line
    /// without a line end is a line. False at the end of the file.
    bool NextLine(std::vector<String>& ioValues, std::vector<bool>& ioNulls, std::size_t& outCount);

    /// Goes back to the first line.
    void Rewind();

    /// The file's length in bytes.
    std::uint64_t get_InputSize() const { return mLength; }

private:
    /// The length of the line end that the text begins with, or 0.
    std::size_t RecordEnd(std::u16string_view inText) const;
    bool StartsDelimiter(std::u16string_view inText) const;

    /// Decodes more of the file while fewer units are left than a delimiter needs to be recognised. False
    /// when nothing is left.
    bool Fill();
    bool NeedsMore() const { return mText.size() - mAt < mLookahead && mPosition < mLength; }
    bool HasText() { return NeedsMore() ? Fill() : mAt < mText.size(); }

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
    std::size_t mLookahead = 3;
    std::string mBytes;
    String mDecoded;
    std::u16string mText;
    std::size_t mAt = 0;
    std::array<bool, 128> mAsciiStops{};
    std::vector<char16_t> mWideStops;  ///< The stops beyond ASCII.
};

}  // namespace ork
