#include "ZSQL/Engine/Dump/ZSQL_Loader_SQL.h"

#include <algorithm>
#include <array>
#include <vector>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ORK/publ/Sql/ORK_SqlScript.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Lexer.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Platform/FileSystem.h"
#include "ZShared/Unicode/I_Converter.h"

namespace ork::zsql {
namespace {

constexpr std::size_t kFirstChunk = 64 * 1024;
/// The most rows, and about the most bytes, that one INSERT of a run takes.
constexpr std::size_t kMostRunRows = 256;
constexpr std::size_t kMostRunBytes = 256 * 1024;

struct Signature {
    const char* encoding;
    std::string_view bytes;
};

/// The encoding that a signature at the start of the file names, and its length; else none.
std::optional<Signature> DetectSignature(std::string_view inStart) {
    for (const Signature signature : {Signature{"UTF-8", "\xEF\xBB\xBF"}, Signature{"UTF-16LE", "\xFF\xFE"},
                                      Signature{"UTF-16BE", "\xFE\xFF"}}) {
        if (inStart.starts_with(signature.bytes)) {
            return signature;
        }
    }
    return std::nullopt;
}

bool IsBlank(std::string_view inText) {
    // What is left after the last statement is blanks, or comments that SplitSqlScript would not end.
    std::size_t position = 0;
    while (position < inText.size()) {
        const char c = inText[position];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++position;
        } else if (inText.substr(position).starts_with("--")) {
            const std::size_t end = inText.find('\n', position);
            position = end == std::string_view::npos ? inText.size() : end + 1;
        } else {
            return false;
        }
    }
    return true;
}

/// The words that a row of constants may hold: those of NULL, truth values, arrays, DEFAULT and the literals
/// that name their type. A row with any other word, or with a group in parentheses, may read the records or
/// the clock, and so runs alone.
constexpr auto kLiteralWords = [] {
    std::array<std::string_view, 40> words = {
        "null",      "true",      "false",     "unknown",  "array",   "default",    "date",     "time",
        "datetime",  "timestamp", "bit",       "boolean",  "tinyint", "byte",       "uchar",    "smallint",
        "short",     "ushort",    "mediumint", "medium",   "umedium", "integer",    "int",      "long",
        "ulong",     "bigint",    "llong",     "ullong",   "float",   "double",     "money",    "fixedbinary",
        "varbinary", "blob",      "picture",   "tinytext", "text",    "mediumtext", "longtext", "x",
    };
    std::ranges::sort(words);
    return words;
}();

bool IsLiteralWord(std::string_view inWord) {
    if (inWord.front() >= '0' && inWord.front() <= '9') {
        return true;
    }
    char lower[12];
    if (inWord.size() > sizeof lower) {
        return false;
    }
    std::ranges::transform(inWord, lower, [](char inChar) {
        return inChar >= 'A' && inChar <= 'Z' ? static_cast<char>(inChar - 'A' + 'a') : inChar;
    });
    return std::ranges::binary_search(kLiteralWords, std::string_view(lower, inWord.size()));
}

/// The bytes that a word of the lexer is made of: letters, digits, '_' and those of characters beyond ASCII.
constexpr auto kWordBytes = [] {
    std::array<bool, 256> bytes{};
    for (int byte = 0; byte < 256; ++byte) {
        bytes[byte] = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= '0' && byte <= '9') || byte == '_' || byte >= 0x80;
    }
    return bytes;
}();

bool IsWordByte(char inByte) {
    return kWordBytes[static_cast<unsigned char>(inByte)];
}

/// A table named in quotes, as a dump names every table, stands for itself whatever the database's case
/// rules.
bool IsQuotedName(const ZToken& inToken) {
    return inToken.type == Tok::IDENT && !inToken.source.empty() &&
           (inToken.source.front() == '"' || inToken.source.front() == '`');
}

/// A token that the end of the text cut off: an unclosed quote or comment runs to it.
bool IsCut(const ZToken& inToken, std::string_view inText) {
    return inToken.type == Tok::EOF_ ||
           (inToken.type == kInvalidToken &&
            inToken.source.data() + inToken.source.size() == inText.data() + inText.size());
}

std::size_t OffsetOf(std::string_view inPart, std::string_view inText) {
    return static_cast<std::size_t>(inPart.data() - inText.data());
}

}  // namespace

Loader_SQL::Loader_SQL(smart_ptr<I_Location> inDump, I_SqlDatabase& ioDatabase, String inEncoding,
                       smart_ptr<I_Location> inSideFile, bool inTriggersOff)
    : mDump(std::move(inDump)),
      mSideFile(std::move(inSideFile)),
      mDatabase(ioDatabase),
      mDatabaseEx(QueryAs<I_DatabaseEx>(ioDatabase.get_Database().get())),
      mEncoding(std::move(inEncoding)),
      mTriggersOff(inTriggersOff) {}

void Loader_SQL::Execute(const String& inText) {
    if (mSideFile) {
        mDatabase.SqlQueryEx(inText, 0, {}, nullptr, mSideFile.get());
    } else {
        mDatabase.SqlExecute(inText);
    }
}

void Loader_SQL::RunStatement(std::string_view inStatement) {
    if (IsBlank(inStatement) || inStatement == ";") {
        return;
    }
    try {
        Execute(String(inStatement));
        ++mResult.mSuccessfulCount;
    } catch (const xException& error) {
        ++mResult.mFailedCount;
        LogWarning("Load SQL Dump: Unexpected SqlExecute() exception:",
                   String(inStatement) + " :: " + error.get_ErrorString(), false);
    }
}

std::size_t Loader_SQL::ScanInsert(std::string_view inText, std::size_t inStart, std::string_view& outPrefix,
                                   Insert& outInsert) const {
    // INSERT INTO "table" [(fields)] VALUES (row); joins a run. Any other INSERT runs alone, and no INSERT
    // holds a ';' before its end. The bytes are read as the lexer reads them, but for the quotes, comments,
    // parentheses and words that matter here.
    enum class EPart { kHead, kBeforeRow, kRow, kAfterRow, kOther };
    const std::string_view text = inText.substr(inStart);
    // The beginning of the run's INSERTs reads the same each time.
    const bool isInRun = !mRun.empty() && text.starts_with(mRunPrefix);
    const auto isInto = [&] {
        ZLexer lexer(text);
        return lexer.GetNextToken().type == Tok::LITERAL_insert &&
               lexer.GetNextToken().type == Tok::LITERAL_into && IsQuotedName(lexer.GetNextToken());
    };
    EPart part = isInRun ? EPart::kBeforeRow : isInto() ? EPart::kHead : EPart::kOther;
    std::size_t depth = 0;
    std::size_t rowStart = 0;
    std::size_t rowLength = 0;
    const std::size_t size = text.size();
    const auto at = [&](std::size_t inPosition) { return inPosition < size ? text[inPosition] : '\0'; };
    for (std::size_t position = isInRun ? mRunPrefix.size() : 0; position < size;) {
        const char c = text[position];
        const std::size_t begin = position;
        char kind = c;
        if (c == '\'' || c == '"' || c == '`') {
            position = FindClosingQuote(text, position + 1, c, c == '\'');
            if (position == std::string_view::npos) {
                return std::string_view::npos;
            }
            ++position;
            kind = 'q';
        } else if ((c == '-' && at(position + 1) == '-') || (c == '/' && at(position + 1) == '*')) {
            const std::size_t end = c == '-' ? text.find_first_of(std::string_view("\r\n\0", 3), position)
                                             : text.find("*/", position + 2);
            if (end == std::string_view::npos) {
                return std::string_view::npos;
            }
            position = c == '-' ? end : end + 2;
            continue;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++position;
            continue;
        } else if (IsWordByte(c)) {
            while (position < size && IsWordByte(text[position])) {
                ++position;
            }
            kind = 'w';
        } else {
            ++position;
        }
        if (c == ';') {
            outInsert.statement = text.substr(0, position);
            outInsert.row = part == EPart::kAfterRow ? text.substr(rowStart, rowLength) : std::string_view();
            outPrefix = text.substr(0, rowStart);
            return inStart + position;
        }
        switch (part) {
            case EPart::kHead:
                depth += kind == '(' ? 1 : 0;
                depth -= kind == ')' && depth > 0 ? 1 : 0;
                if (kind == 'w' && depth == 0 && position - begin == 6 &&
                    FindKeyword(text.substr(begin, 6)) == Tok::LITERAL_values) {
                    part = EPart::kBeforeRow;
                }
                break;
            case EPart::kBeforeRow:
                part = kind == '(' ? EPart::kRow : EPart::kOther;
                rowStart = begin;
                depth = 1;
                break;
            case EPart::kRow:
                if ((kind == 'w' && !IsLiteralWord(text.substr(begin, position - begin))) ||
                    (kind == '(' && (begin == 0 || text[begin - 1] != '$'))) {
                    part = EPart::kOther;
                    break;
                }
                depth += kind == '(' ? 1 : 0;
                depth -= kind == ')' ? 1 : 0;
                if (depth == 0) {
                    part = EPart::kAfterRow;
                    rowLength = position - rowStart;
                }
                break;
            case EPart::kAfterRow: part = EPart::kOther; break;
            case EPart::kOther: break;
        }
    }
    return std::string_view::npos;
}

I_TableEx* Loader_SQL::JoinableTable(std::string_view inPrefix) {
    ZLexer lexer(inPrefix);
    lexer.GetNextToken();
    lexer.GetNextToken();
    const ZToken name = lexer.GetNextToken();
    I_TableEx* table = mDatabaseEx ? mDatabaseEx->get_TableEx(String(name.text)) : nullptr;
    if (!table || mTriggersOff) {
        return table;
    }
    // A trigger for each statement would fire once for all the rows.
    for (std::uint32_t position = 1; position <= mDatabaseEx->get_TriggerCount(); ++position) {
        if (mDatabaseEx->get_Trigger(position)->get_Table() == table) {
            return nullptr;
        }
    }
    return table;
}

void Loader_SQL::AddToRun(std::string_view inPrefix, const Insert& inInsert) {
    if (!mRun.empty() &&
        (inPrefix != mRunPrefix || mRun.size() == kMostRunRows || mRunLength > kMostRunBytes)) {
        RunInserts();
    }
    if (mRun.empty()) {
        mRunPrefix.assign(inPrefix);
        mRunLength = inPrefix.size();
    }
    mRun.push_back(inInsert);
    mRunLength += inInsert.row.size() + 1;
}

void Loader_SQL::RunInserts() {
    RunRows(mRun);
    mRun.clear();
}

void Loader_SQL::RunRows(std::span<const Insert> inInserts) {
    while (!inInserts.empty()) {
        I_TableEx* table = inInserts.size() > 1 ? JoinableTable(mRunPrefix) : nullptr;
        if (!table) {
            for (const Insert& insert : inInserts) {
                RunStatement(insert.statement);
            }
            return;
        }
        mRunText.assign(mRunPrefix);
        for (const Insert& insert : inInserts) {
            mRunText.append(insert.row).push_back(',');
        }
        mRunText.back() = ';';
        const std::uint32_t before = table->get_RecordCount();
        try {
            Execute(String(mRunText));
            mResult.mSuccessfulCount += inInserts.size();
            return;
        } catch (const xException&) {
            // The rows are added in their order, and those before the failing one stay: that one runs alone,
            // to fail, or to succeed where only the rows together failed, and the rest go on as a run.
            const std::uint32_t after = table->get_RecordCount();
            const std::size_t added =
                after > before ? std::min<std::size_t>(after - before, inInserts.size() - 1) : 0;
            mResult.mSuccessfulCount += added;
            RunStatement(inInserts[added].statement);
            inInserts = inInserts.subspan(added + 1);
        }
    }
}

std::size_t Loader_SQL::RunStatements(std::string_view inText, bool inIsLast) {
    std::size_t position = 0;
    for (;;) {
        ZLexer lexer(inText.substr(position));
        const ZToken first = lexer.GetNextToken();
        if (first.type == Tok::EOF_) {
            break;
        }
        const std::size_t start = OffsetOf(first.source, inText);
        if (first.type == Tok::LITERAL_insert) {
            std::string_view prefix;
            Insert insert;
            const std::size_t end = ScanInsert(inText, start, prefix, insert);
            if (end == std::string_view::npos) {
                break;
            }
            if (insert.row.empty()) {
                RunInserts();
                RunStatement(insert.statement);
            } else {
                AddToRun(prefix, insert);
            }
            position = end;
            continue;
        }
        RunInserts();
        // The statements up to the next INSERT are cut by the parser, which alone knows where a block ends. A
        // piece that ends inside one holds no whole statement, and the piece grows to the next such ';'.
        ZLexer ahead(inText.substr(start));
        std::size_t taken = 0;
        for (bool isEnd = false; taken == 0 && !isEnd;) {
            std::size_t pieceEnd = inText.size();
            for (ZToken token = ahead.GetNextToken(); !IsCut(token, inText); token = ahead.GetNextToken()) {
                if (token.type == Tok::SEMI) {
                    const ZToken next = ahead.GetNextToken();
                    if (next.type == Tok::LITERAL_insert) {
                        pieceEnd = OffsetOf(token.source, inText) + 1;
                        ahead = ZLexer(inText.substr(OffsetOf(next.source, inText)));
                        break;
                    }
                    if (IsCut(next, inText)) {
                        break;
                    }
                }
            }
            isEnd = pieceEnd == inText.size();
            const std::string_view piece = inText.substr(start, pieceEnd - start);
            for (const std::string_view statement : SplitSqlScript(piece)) {
                RunStatement(statement);
                taken = OffsetOf(statement, inText) + statement.size();
            }
        }
        if (taken == 0) {
            break;
        }
        position = taken;
    }
    RunInserts();
    if (inIsLast) {
        // The end of the file ends the last statement, which may have lost its ';' or more.
        RunStatement(inText.substr(position));
        position = inText.size();
    }
    return position;
}

DumpResult Loader_SQL::Load() {
    const std::unique_ptr<I_OSFile> file = GetFileSystem().Open(mDump->get_Path().toUtf8(), EOpenMode::kRead);
    std::string bytes(4, '\0');
    bytes.resize(file->Read(bytes.data(), 0, bytes.size()));
    const std::optional<Signature> signature = DetectSignature(bytes);
    const std::string encoding = signature
                                     ? std::string(signature->encoding)
                                     : (mEncoding.isEmpty() ? std::string("UTF-8") : mEncoding.toUtf8());
    const std::unique_ptr<I_Converter> converter = CreateConverter(encoding.c_str());
    if (converter->get_Type() == EConverterType::kUnsupported) {
        throw xValueError(ERR_INVALID_CHARACTER_SET, String(encoding));
    }
    // A dump writes object pointers as plain numbers first and makes them pointers once their target's
    // records are in: the change of type must keep them.
    const StValue keepPointers(gOnChangeTypeZeroedObjectPtr, false);

    std::uint64_t position = signature ? signature->bytes.size() : 0;
    std::size_t chunk = kFirstChunk;
    std::string pending;
    String decoded;
    // Until the converter has had any bytes it holds no part of a character, and pieces that are ASCII go
    // straight into the text, as most of a dump is.
    bool isConverterClear = true;
    const EConverterType kind = converter->get_Type();
    const auto appendAscii = [&] {
        if (kind == EConverterType::kUTF16LittleEndian) {
            return AppendAsciiOfUtf16LE(bytes, pending);
        }
        if (kind == EConverterType::kUTF8 && std::ranges::none_of(bytes, [](char inByte) {
                return static_cast<unsigned char>(inByte) >= 0x80;
            })) {
            pending += bytes;
            return true;
        }
        return false;
    };
    for (bool isLast = false; !isLast;) {
        bytes.resize(chunk);
        bytes.resize(file->Read(bytes.data(), position, bytes.size()));
        position += bytes.size();
        isLast = bytes.size() < chunk;
        if (!isConverterClear || !appendAscii()) {
            isConverterClear = false;
            decoded.clear();
            converter->ToUnicodePiece(bytes, isLast, decoded);
            pending += decoded.toUtf8();
        }

        const std::size_t taken = RunStatements(pending, isLast);
        pending.erase(0, taken);
        // A statement longer than a chunk is read in fewer, larger pieces, so that it is cut up rarely.
        chunk = taken == 0 && pending.size() >= chunk ? chunk * 2 : std::max(kFirstChunk, chunk / 2);
    }
    if (mResult.mFailedCount != 0) {
        LogWarning("Load SQL Dump finished with: ", String().addULLong(mResult.mFailedCount) + " errors.",
                   true);
    }
    return mResult;
}

}  // namespace ork::zsql
