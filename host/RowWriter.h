#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ORK/publ/Quillfern.h"

namespace host {

/// Writes a cursor as UTF-8: a line for each row, with tabs between the values. NULL is written NULL, binary
/// data in hexadecimal, and tab, line feed and backslash as \t, \n and \\. A long value is converted and
/// written piece by piece, so that it takes little memory beside its own.
class RowWriter {
public:
    RowWriter(ork::zsql::I_Cursor& ioCursor, std::FILE* ioOutput);
    /// The rows of a statement of an SQLite file, from the next one on.
    RowWriter(ork::zsql::I_SqliteCursor& ioCursor, std::FILE* ioOutput);

    void WriteHeader();
    void WriteRows();

private:
    void AppendValue(const ork::I_Value& inValue);
    void AppendText(std::u16string_view inText);
    void AppendPiece(std::u16string_view inPiece);
    template <class Number>
    void AppendNumber(Number inNumber);
    template <class Unit>
    void AppendEscaped(std::basic_string_view<Unit> inText);

    static constexpr std::size_t kPieceUnits = 64 * 1024;
    /// A line that has grown this long is written before it ends.
    static constexpr std::size_t kLineToWrite = 1024 * 1024;
    /// Whole lines are collected to this size before they are written.
    static constexpr std::size_t kBlockToWrite = 64 * 1024;
    void EndLine();
    void Write();

    ork::zsql::I_Cursor* mCursor = nullptr;
    ork::zsql::I_SqliteCursor* mSqliteCursor = nullptr;
    std::FILE* mOutput;  ///< Its errors are left for the caller to find.
    std::vector<ork::smart_ptr<ork::I_Field>> mColumns;
    ork::String mText;
    std::string mUtf8;
    std::string mLine;           ///< Each value is followed by a tab.
    std::size_t mLineStart = 0;  ///< Where the line being made starts in mLine.
};

}  // namespace host
