/*
 * Turns the rows of a cursor into tab-separated lines in one buffer and hands that to a C stream
 * in blocks. The constructor sets one of two cursors, which picks the path through the header and
 * the rows; both paths meet in AppendText, AppendNumber and EndLine. Each value leaves a tab
 * behind it, and EndLine turns the last one into the line feed, so it must follow the last value
 * of a row. The buffer goes out after enough whole lines, within a very long line, and at the end.
 */
#include "host/RowWriter.h"

#include <algorithm>
#include <charconv>

#include "ZShared/Objects/Scope.h"
#include "ZShared/Strings/Characters.h"

namespace host {

using namespace ork;

RowWriter::RowWriter(zsql::I_Cursor& ioCursor, std::FILE* ioOutput) : mCursor(&ioCursor), mOutput(ioOutput) {
    // Fields are numbered from 1, hence the added one. They are fetched once here and read again
    // for each record.
    for (std::uint16_t index = 0; index < ioCursor.get_FieldCount(); ++index) {
        mColumns.push_back(ioCursor.get_Field(index + 1));
    }
}

RowWriter::RowWriter(zsql::I_SqliteCursor& ioCursor, std::FILE* ioOutput)
    : mSqliteCursor(&ioCursor), mOutput(ioOutput) {}

void RowWriter::WriteHeader() {
    if (mSqliteCursor) {
        for (std::uint32_t column = 0; column < mSqliteCursor->get_ColumnCount(); ++column) {
            AppendText(mSqliteCursor->get_ColumnName(column));
        }
    }
    for (const auto& column : mColumns) {
        AppendText(column->get_Name());
    }
    EndLine();
    Write();
}

void RowWriter::WriteRows() {
    // The rows read before a failure are written all the same.
    const StOnExit write([this] { Write(); });
    if (mSqliteCursor) {
        const std::uint32_t columns = mSqliteCursor->get_ColumnCount();
        while (mSqliteCursor->NextRecord()) {
            for (std::uint32_t column = 0; column < columns; ++column) {
                AppendValue(*mSqliteCursor->get_Value(column));
            }
            EndLine();
        }
        return;
    }
    while (mCursor->NextRecord()) {
        for (const auto& column : mColumns) {
            AppendValue(*ReadFieldContent(*column));
        }
        EndLine();
    }
}

void RowWriter::AppendValue(const I_Value& inValue) {
    if (inValue.get_IsNull()) {
        AppendText(u"NULL");
        return;
    }
    // An integer's text is its digits, written here without a text of its own.
    switch (inValue.get_Category()) {
        case EValueCategory::kSigned: return AppendNumber(inValue.get_LLong());
        case EValueCategory::kUnsigned: return AppendNumber(inValue.get_ULLong());
        default: break;
    }
    // A text is read in place, so that a value of hundreds of megabytes is not copied.
    std::u16string_view text = inValue.get_TextView();
    // An empty view can mean an empty text or a value that has no text in place, such as binary
    // data; AppendString makes the text for both.
    if (text.empty()) {
        mText.clear();
        inValue.AppendString(mText);
        text = mText.view();
    }
    AppendText(text);
}

void RowWriter::AppendText(std::u16string_view inText) {
    while (!inText.empty()) {
        std::size_t length = std::min(kPieceUnits, inText.size());
        // A piece must not end between the halves of a surrogate pair, which convert only
        // together. The first half is left for the next piece.
        if (length < inText.size() && IsHighSurrogate(inText[length - 1])) {
            --length;
        }
        AppendPiece(inText.substr(0, length));
        inText.remove_prefix(length);
        if (mLine.size() >= kLineToWrite) {
            Write();
        }
    }
    mLine += '\t';
}

template <class Number>
void RowWriter::AppendNumber(Number inNumber) {
    // The longest 64-bit numbers, such as -9223372036854775808, take 20 characters, so to_chars
    // has room.
    char digits[24];
    mLine.append(digits, std::to_chars(digits, std::end(digits), inNumber).ptr);
    mLine += '\t';
}

template <class Unit>
void RowWriter::AppendEscaped(std::basic_string_view<Unit> inText) {
    for (const Unit unit : inText) {
        switch (unit) {
            case '\t': mLine += "\\t"; break;
            case '\n': mLine += "\\n"; break;
            case '\\': mLine += "\\\\"; break;
            // UTF-8 bytes of other characters are 0x80 or more, so they cannot be mistaken for the
            // three escaped ones.
            default: mLine += static_cast<char>(unit);
        }
    }
}

void RowWriter::AppendPiece(std::u16string_view inPiece) {
    // The ASCII units, which nearly every text is made of, go as they are; from the first other one on, the
    // text is converted.
    const auto ascii = std::ranges::find_if(inPiece, [](char16_t inUnit) { return inUnit >= 0x80; });
    const auto asciiLength = static_cast<std::size_t>(ascii - inPiece.begin());
    AppendEscaped(inPiece.substr(0, asciiLength));
    if (asciiLength < inPiece.size()) {
        mUtf8.clear();
        AppendUtf8(inPiece.substr(asciiLength), mUtf8);
        AppendEscaped(std::string_view(mUtf8));
    }
}

void RowWriter::EndLine() {
    // A row without values has no tab to replace. A long line that was partly written still has
    // one, because AppendText adds its tab after such a write.
    if (mLine.size() > mLineStart) {
        mLine.back() = '\n';
    }
    if (mLine.size() >= kBlockToWrite) {
        Write();
    }
    mLineStart = mLine.size();
}

void RowWriter::Write() {
    std::fwrite(mLine.data(), 1, mLine.size(), mOutput);
    mLine.clear();
    mLineStart = 0;
}

}  // namespace host
