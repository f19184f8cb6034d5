#include "host/RowWriter.h"

#include <ostream>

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
    mText.clear();
    inValue.AppendString(mText);
    AppendText(inValue.get_IsNull() ? u"NULL" : mText.view());
}

void RowWriter::AppendText(std::u16string_view inText) {
    mUtf8.clear();
    AppendUtf8(inText, mUtf8);
    for (const char character : mUtf8) {
        switch (character) {
            case '\t': mLine += "\\t"; break;
            case '\n': mLine += "\\n"; break;
            case '\\': mLine += "\\\\"; break;
            default: mLine += character;
        }
    }
    mLine += '\t';
}

void RowWriter::EndLine() {
    if (!mLine.empty()) {
        mLine.back() = '\n';
    }
    mOutput << mLine;
    mLine.clear();
}

}  // namespace host
