#include "host/RowWriter.h"

#include <algorithm>
#include <ostream>

#include "ZShared/Strings/Characters.h"

namespace host {

using namespace ork;

RowWriter::RowWriter(zsql::I_Cursor& ioCursor, std::ostream& ioOutput)
    : mCursor(&ioCursor), mOutput(ioOutput) {
    for (std::uint16_t index = 0; index < ioCursor.get_FieldCount(); ++index) {
        mColumns.push_back(ioCursor.get_Field(index + 1));
    }
}

RowWriter::RowWriter(zsql::I_SqliteCursor& ioCursor, std::ostream& ioOutput)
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
}

void RowWriter::WriteRows() {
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
    // A text is read in place, so that a value of hundreds of megabytes is not copied.
    std::u16string_view text = inValue.get_TextView();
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
        if (length < inText.size() && IsHighSurrogate(inText[length - 1])) {
            --length;
        }
        AppendPiece(inText.substr(0, length));
        inText.remove_prefix(length);
        if (mLine.size() >= kLineToWrite) {
            mOutput << mLine;
            mLine.clear();
        }
    }
    mLine += '\t';
}

void RowWriter::AppendPiece(std::u16string_view inPiece) {
    mUtf8.clear();
    AppendUtf8(inPiece, mUtf8);
    for (const char character : mUtf8) {
        switch (character) {
            case '\t': mLine += "\\t"; break;
            case '\n': mLine += "\\n"; break;
            case '\\': mLine += "\\\\"; break;
            default: mLine += character;
        }
    }
}

void RowWriter::EndLine() {
    if (!mLine.empty()) {
        mLine.back() = '\n';
    }
    mOutput << mLine;
    mLine.clear();
}

}  // namespace host
