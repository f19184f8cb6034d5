#include "ZSQL/Engine/Dump/ZSQL_Loader_SQL.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Database/ORK_StTriggersOff.h"
#include "ORK/publ/Field/ORK_FieldContent.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ORK/publ/Sql/ORK_I_Cursor.h"
#include "ORK/publ/Sql/ORK_SqlScript.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlDatabase.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Lexer.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Platform/FileSystem.h"
#include "ZShared/Streams/ReadWindow.h"
#include "ZShared/Strings/NumberText.h"
#include "ZShared/Unicode/I_Converter.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork::zsql {
namespace {

constexpr std::size_t kFirstChunk = 64 * 1024;
constexpr const char* kNotWrittenSince =
    "a record of the script did not go in: from then on, the values that lead to its records are not written";
/// The most rows, and about the most bytes, that one INSERT of a run takes.
constexpr std::size_t kMostRunRows = 256;
constexpr std::size_t kMostRunBytes = 256 * 1024;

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

/// Whether the text ends with a dump's last line, and blanks after it.
bool EndsAsADump(std::string_view inTail) {
    const std::size_t end = inTail.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos) {
        return false;
    }
    const std::string_view text = inTail.substr(0, end + 1);
    return text.ends_with(kDumpLastLine) &&
           (text.size() == kDumpLastLine.size() || text[text.size() - kDumpLastLine.size() - 1] == '\n');
}

std::size_t OffsetOf(std::string_view inPart, std::string_view inText) {
    return static_cast<std::size_t>(inPart.data() - inText.data());
}

/// Where the piece of statements that begins at inStart ends: after the first ';' that an INSERT follows, or
/// at the end of the text.
std::size_t EndBeforeNextInsert(std::string_view inText, std::size_t inStart) {
    ZLexer lexer(inText.substr(inStart));
    for (ZToken token = lexer.GetNextToken(); !IsCut(token, inText); token = lexer.GetNextToken()) {
        if (token.type == Tok::SEMI) {
            const ZToken next = lexer.GetNextToken();
            if (next.type == Tok::LITERAL_insert) {
                return OffsetOf(token.source, inText) + 1;
            }
            if (IsCut(next, inText)) {
                break;
            }
        }
    }
    return inText.size();
}

}  // namespace

Loader_SQL::Loader_SQL(smart_ptr<I_Location> inDump, SqlDatabase& ioDatabase, String inEncoding,
                       smart_ptr<I_Location> inSideFile, ETriggers inTriggers)
    : mDump(std::move(inDump)),
      mSideFile(std::move(inSideFile)),
      mDatabase(ioDatabase),
      mDatabaseEx(QueryAs<I_DatabaseEx>(ioDatabase.get_Database().get())),
      mEncoding(std::move(inEncoding)),
      mTriggers(inTriggers) {}

void Loader_SQL::Execute(const String& inText) {
    mDatabase.ExecuteScriptStatement(inText, mSideFile.get());
}

void Loader_SQL::RunStatement(std::string_view inStatement) {
    if (IsBlank(inStatement) || inStatement == ";") {
        return;
    }
    // The ';' ends the statement and is no part of it: a view or a trigger keeps its statement's text.
    std::string_view statement = inStatement;
    if (statement.ends_with(';')) {
        statement.remove_suffix(1);
    }
    ZLexer lexer(statement);
    const int first = lexer.GetNextToken().type;
    if (first == Tok::LITERAL_begin) {
        NoteRecIDBase(statement);
    } else if (first == Tok::LITERAL_set) {
        // A script may clear a RecID base before the statement that sets it, which the caller's value
        // must not be lost to.
        if (const ZToken variable = lexer.GetNextToken(); variable.source.starts_with(kRecIDBase)) {
            KeepUsersValue(variable.source);
        }
    }
    // Only a statement of another kind than an INSERT sets a variable.
    if (first != Tok::LITERAL_insert) {
        mKnownBases.clear();
    }
    bool isDone = false;
    try {
        std::optional<StTriggersOff> triggersOff;
        if (mTriggers == ETriggers::kNotForUpdates && mDatabaseEx && first == Tok::LITERAL_update) {
            triggersOff.emplace(*mDatabaseEx);
        }
        Execute(String(statement));
        ++mResult.mSuccessfulCount;
        isDone = true;
    } catch (const xException& error) {
        ++mResult.mFailedCount;
        LogWarning("Load SQL Dump: Unexpected SqlExecute() exception:",
                   String(inStatement) + " :: " + error.get_ErrorString(), false);
    }
    if (first == Tok::LITERAL_insert && mBaseTableEx && lexer.GetNextToken().type == Tok::LITERAL_into &&
        lexer.GetNextToken().text == mBaseTable) {
        I_TableEx& table = *mBaseTableEx;
        const std::string variable = mBaseVariable;
        const std::size_t rank = mBaseNext - mBaseFirst + 1;
        if (!isDone) {
            // A trigger may have added records before the INSERT failed, as many as the script's would
            // have been, so the count alone would not tell.
            ForgetRecIDBase(kNotWrittenSince);
        } else if (CheckRecIDBase(1); !mBaseTableEx && table.get_RecordCount() > mBaseNext) {
            LeadToItselfAgain(inStatement, table, variable, rank);
        }
    }
}

void Loader_SQL::LeadToItselfAgain(std::string_view inInsert, I_TableEx& ioTable, std::string_view inVariable,
                                   std::size_t inRank) {
    // The INSERT named its own record by its rank, which the values computed before the record was written:
    // where a trigger added records before it, that rank names one of those.
    std::string_view prefix;
    Insert insert;
    std::vector<RowValue> values;
    if (ScanInsert(inInsert, 0, prefix, insert) == std::string_view::npos ||
        !ReadPlainRow(insert.row, values)) {
        return;
    }
    const std::string rank = std::to_string(inRank);
    ZLexer lexer(prefix);
    for (int skipped = 0; skipped < 2; ++skipped) {
        lexer.GetNextToken();
    }
    const std::string table(lexer.GetNextToken().source);
    std::vector<std::string> fields;
    if (lexer.GetNextToken().type == Tok::LPAREN) {
        for (ZToken token = lexer.GetNextToken(); token.type != Tok::RPAREN && !IsCut(token, prefix);
             token = lexer.GetNextToken()) {
            if (token.type != Tok::COMMA) {
                fields.emplace_back(token.source);
            }
        }
    }
    std::vector<std::string> itself;
    for (std::size_t position = 0; position < values.size(); ++position) {
        const RowValue& value = values[position];
        if (value.kind == RowValue::EKind::kBase && value.word == inVariable && value.text == rank) {
            if (position >= fields.size()) {
                return;
            }
            itself.push_back(fields[position]);
        }
    }
    if (itself.empty()) {
        return;
    }
    bool isBefore = false;
    bool isAfter = false;
    for (std::uint32_t position = 1; position <= mDatabaseEx->get_TriggerCount(); ++position) {
        const smart_ptr<I_Trigger> trigger = mDatabaseEx->get_Trigger(position);
        if (trigger->get_Table() == &ioTable && trigger->get_IsEnabled() &&
            (trigger->get_Events() & kOnInsert)) {
            isBefore = isBefore || trigger->get_ActionTime() == ETriggerTime::kBefore;
            isAfter = isAfter || trigger->get_ActionTime() == ETriggerTime::kAfter;
        }
    }
    if (!isBefore) {
        return;
    }
    // Only an AFTER trigger adds records after the INSERT's own, so the table's last is the script's where
    // there is none; else the script's is the one new record that holds the values it wrote.
    const RecID own = isAfter ? RecordAsWritten(table, fields, insert.row, values, inVariable, inRank)
                              : ioTable.get_LastRecID();
    bool isMended = false;
    if (own != 0) {
        std::string update = "UPDATE " + table + " SET ";
        for (const std::string& field : itself) {
            update += field + " = " + std::to_string(own) + (&field == &itself.back() ? "" : ", ");
        }
        update += " WHERE RecID = " + std::to_string(own);
        try {
            const StTriggersOff triggersOff(*mDatabaseEx);
            Execute(String(update));
            isMended = true;
        } catch (const xException& error) {
            LogWarning("Load SQL Dump: Unexpected SqlExecute() exception:",
                       String(update) + " :: " + error.get_ErrorString(), false);
        }
    }
    if (!isMended) {
        LogWarning("Load SQL Dump:",
                   String("a trigger before the INSERT of the script's record " + rank + " into " + table +
                          " added records, and its values that lead to itself may lead to one of those"),
                   false);
        return;
    }
    LogWarning("Load SQL Dump:",
               String("a trigger before the INSERT of the script's record " + rank + " into " + table +
                      " added records: its values that named it by its rank lead to it again"),
               false);
}

RecID Loader_SQL::RecordAsWritten(const std::string& inTable, const std::vector<std::string>& inFields,
                                  std::string_view inRow, const std::vector<RowValue>& inValues,
                                  std::string_view inVariable, std::size_t inRank) {
    // The INSERT went in behind the records of its table's last RecID and the script's before it, so its
    // values that name it by its rank hold the RecID after those, which the first new record took.
    const RecID before = mBaseFirst + inRank - 1;
    const std::string rank = std::to_string(inRank);
    std::string row;
    std::size_t copied = 0;
    for (const RowValue& value : inValues) {
        if (value.kind == RowValue::EKind::kBase && value.word == inVariable && value.text == rank) {
            const auto start = static_cast<std::size_t>(value.word.data() - inRow.data());
            row += inRow.substr(copied, start - copied);
            row += std::to_string(before + 1);
            copied = static_cast<std::size_t>(value.text.data() + value.text.size() - inRow.data());
        }
    }
    row += inRow.substr(copied);
    std::string fields;
    for (const std::string& field : inFields) {
        fields += (fields.empty() ? "(" : ", ") + field;
    }
    const std::string query = "SELECT RecID FROM " + inTable + " WHERE RecID > " + std::to_string(before) +
                              " AND " + fields + ") IS NOT DISTINCT FROM " + row;
    RecID found = 0;
    try {
        const smart_ptr<I_Cursor> cursor = static_cast<I_SqlDatabase&>(mDatabase).SqlSelect(String(query));
        while (cursor && cursor->NextRecord()) {
            if (found != 0) {
                // Records that a trigger wrote with the same values: nothing tells which is the script's.
                return 0;
            }
            found = static_cast<RecID>(ReadFieldContent(*cursor->get_Field(1))->get_LLong());
        }
    } catch (const xException& error) {
        LogWarning("Load SQL Dump: Unexpected SqlExecute() exception:",
                   String(query) + " :: " + error.get_ErrorString(), false);
        return 0;
    }
    return found;
}

void Loader_SQL::NoteRecIDBase(std::string_view inStatement) {
    // As a script writes it: BEGIN SET @__RecIDBase... = (SELECT ... FROM "table"); ...
    ZLexer lexer(inStatement);
    lexer.GetNextToken();
    if (lexer.GetNextToken().type != Tok::LITERAL_set) {
        return;
    }
    const ZToken variable = lexer.GetNextToken();
    if (!variable.source.starts_with(kRecIDBase)) {
        return;
    }
    for (ZToken token = lexer.GetNextToken(); !IsCut(token, inStatement); token = lexer.GetNextToken()) {
        if (token.type == Tok::LITERAL_from) {
            KeepUsersValue(variable.source);
            mBaseVariable = variable.source;
            mBaseTable = lexer.GetNextToken().text;
            mBaseTableEx = mDatabaseEx ? mDatabaseEx->get_TableEx(String(mBaseTable)) : nullptr;
            // Where deleted records have left gaps the script's statement sets no base, and says so.
            if (mBaseTableEx && mBaseTableEx->get_RecordCount() != mBaseTableEx->get_PhysicalRecordCount()) {
                mBaseTableEx = nullptr;
            }
            mBaseNext = mBaseTableEx ? mBaseTableEx->get_RecordCount() : 0;
            mBaseFirst = mBaseNext;
            return;
        }
    }
}

void Loader_SQL::KeepUsersValue(std::string_view inVariable) {
    if (std::ranges::any_of(mUsersValues, [&](const auto& inKept) { return inKept.first == inVariable; })) {
        return;
    }
    try {
        const smart_ptr<I_Cursor> cursor =
            static_cast<I_SqlDatabase&>(mDatabase).SqlSelect(String("SELECT " + std::string(inVariable)));
        if (cursor && cursor->NextRecord()) {
            mUsersValues.emplace_back(std::string(inVariable), ReadFieldContent(*cursor->get_Field(1)));
        }
    } catch (const xException& error) {
        LogWarning("Load SQL Dump: Unexpected SqlExecute() exception:", error.get_ErrorString(), false);
    }
}

void Loader_SQL::GiveBackUsersValues() {
    for (const auto& [variable, value] : mUsersValues) {
        try {
            static_cast<I_SqlDatabase&>(mDatabase).SqlExecute(
                String("SET " + variable + " = ?"),
                MakeRef<BindValues>(std::initializer_list<smart_ptr<I_Value>>{value}));
        } catch (const xException& error) {
            LogWarning("Load SQL Dump: Unexpected SqlExecute() exception:", error.get_ErrorString(), false);
        }
    }
    mUsersValues.clear();
}

void Loader_SQL::CheckRecIDBase(std::size_t inRows) {
    // The script names its records by their ranks from the base: the record of each INSERT must take the
    // RecID after the last, and no other record may come between, so the table stays without gaps and
    // holds as many records as the base and the script's INSERTs so far make.
    mBaseNext += inRows;
    const std::uint32_t count = mBaseTableEx->get_RecordCount();
    if (count == mBaseNext && mBaseTableEx->get_PhysicalRecordCount() == mBaseNext) {
        return;
    }
    ForgetRecIDBase(count < mBaseNext
                        ? kNotWrittenSince
                        : "records that the script did not write, as a trigger adds, came in among its own: "
                          "from then on, the values that lead to its records are not written");
}

void Loader_SQL::ForgetRecIDBase(const char* inWhy) {
    // The records after the change take other RecIDs than the script names them by: the values that lead
    // to them, and the UPDATEs of their values, would reach other records.
    mBaseTableEx = nullptr;
    mKnownBases.clear();
    ++mForgottenBases;
    try {
        Execute(String("SET " + std::exchange(mBaseVariable, {}) + " = NULL"));
    } catch (const xException& error) {
        LogWarning("Load SQL Dump: Unexpected SqlExecute() exception:", error.get_ErrorString(), false);
        return;
    }
    LogWarning("Load SQL Dump:", String(inWhy), false);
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
    // The words, quotes and groups of the head outside parentheses.
    std::size_t headItems = 0;
    bool hasFields = false;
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
                // INSERT, INTO, the name and a list of fields come before VALUES, and nothing else: VALUES
                // after a query would end that query, which a joined INSERT would run once for all its rows.
                if (depth == 0) {
                    ++headItems;
                    hasFields = hasFields || (kind == '(' && headItems == 4);
                    if (kind == 'w' && position - begin == 6 &&
                        FindKeyword(text.substr(begin, 6)) == Tok::LITERAL_values) {
                        part = headItems == (hasFields ? 5 : 4) ? EPart::kBeforeRow : EPart::kOther;
                    }
                }
                depth += kind == '(' ? 1 : 0;
                depth -= kind == ')' && depth > 0 ? 1 : 0;
                break;
            case EPart::kBeforeRow:
                part = kind == '(' ? EPart::kRow : EPart::kOther;
                rowStart = begin;
                depth = 1;
                break;
            case EPart::kRow:
                // A RecID base that the script set stays as it is while the statement runs.
                if ((kind == 'w' && !IsLiteralWord(text.substr(begin, position - begin)) &&
                     !(begin > 0 && text.substr(begin - 1).starts_with(kRecIDBase))) ||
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
    if (!table || mTriggers == ETriggers::kNone) {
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
    I_TableEx* table = inInserts.size() > 1 ? JoinableTable(mRunPrefix) : nullptr;
    if (!table) {
        for (const Insert& insert : inInserts) {
            RunStatement(insert.statement);
        }
        return;
    }
    // A row of plain literals runs through the run's prepared INSERT, which is parsed once; the others wait
    // to be joined into one INSERT, which runs before the next bound row to keep the rows in their order.
    std::size_t waiting = 0;
    for (std::size_t position = 0; position < inInserts.size(); ++position) {
        if (BindRow(inInserts[position].row, *table)) {
            const std::size_t forgotten = mForgottenBases;
            RunJoined(inInserts.subspan(waiting, position - waiting), *table);
            // A RecID base that the rows before it forgot is bound anew.
            if (forgotten == mForgottenBases || BindRow(inInserts[position].row, *table)) {
                RunBound(inInserts[position]);
            } else {
                RunStatement(inInserts[position].statement);
            }
            waiting = position + 1;
        }
    }
    RunJoined(inInserts.subspan(waiting), *table);
}

void Loader_SQL::RunBound(const Insert& inInsert) {
    try {
        mPrepared->statement->SqlExecute();
        ++mResult.mSuccessfulCount;
        if (mBaseTableEx && mBaseTableEx == mPrepared->table) {
            CheckRecIDBase(1);
        }
    } catch (const xException&) {
        // The statement's own text fails as it would have, and is counted and logged so; or it succeeds
        // where the prepared one could not run, which is then made anew.
        mPrepared.reset();
        RunStatement(inInsert.statement);
    }
}

void Loader_SQL::RunJoined(std::span<const Insert> inInserts, I_TableEx& ioTable) {
    if (inInserts.size() == 1) {
        RunStatement(inInserts.front().statement);
        return;
    }
    I_TableEx* const table = &ioTable;
    while (!inInserts.empty()) {
        mRunText.assign(mRunPrefix);
        for (const Insert& insert : inInserts) {
            mRunText.append(insert.row).push_back(',');
        }
        mRunText.back() = ';';
        const std::uint32_t before = table->get_RecordCount();
        try {
            Execute(String(mRunText));
            mResult.mSuccessfulCount += inInserts.size();
            if (table == mBaseTableEx) {
                CheckRecIDBase(inInserts.size());
            }
            return;
        } catch (const xException&) {
            // The rows are added in their order, and those before the failing one stay: that one runs alone,
            // to fail, or to succeed where only the rows together failed, and the rest go on as a run.
            const std::uint32_t after = table->get_RecordCount();
            const std::size_t added =
                after > before ? std::min<std::size_t>(after - before, inInserts.size() - 1) : 0;
            mResult.mSuccessfulCount += added;
            if (table == mBaseTableEx) {
                CheckRecIDBase(added);
            }
            RunStatement(inInserts[added].statement);
            inInserts = inInserts.subspan(added + 1);
        }
    }
}

namespace {

bool IsCategory(EValueCategory inCategory, std::initializer_list<EValueCategory> inCategories) {
    return std::ranges::find(inCategories, inCategory) != inCategories.end();
}

bool IsNumberCategory(EValueCategory inCategory) {
    using enum EValueCategory;
    return IsCategory(inCategory, {kSigned, kUnsigned, kFloat, kMoney});
}

/// The value types of the literals that name their type and that a marker stands for exactly, by the word.
struct TypedWord {
    std::string_view word;
    EValueType type;
};
constexpr TypedWord kTypedWords[] = {
    {"date", EValueType::kDate},         {"time", EValueType::kTime},
    {"datetime", EValueType::kDateTime}, {"timestamp", EValueType::kDateTime},
    {"bit", EValueType::kBoolean},       {"boolean", EValueType::kBoolean},
    {"tinyint", EValueType::kByte},      {"byte", EValueType::kByte},
    {"uchar", EValueType::kByte},        {"smallint", EValueType::kShort},
    {"short", EValueType::kShort},       {"ushort", EValueType::kUShort},
    {"mediumint", EValueType::kMedium},  {"medium", EValueType::kMedium},
    {"umedium", EValueType::kUMedium},   {"integer", EValueType::kLong},
    {"int", EValueType::kLong},          {"long", EValueType::kLong},
    {"ulong", EValueType::kULong},       {"bigint", EValueType::kLLong},
    {"llong", EValueType::kLLong},       {"ullong", EValueType::kULLong},
};

std::optional<EValueType> FindTypedWord(std::string_view inWord) {
    for (const TypedWord& typed : kTypedWords) {
        if (inWord.size() == typed.word.size() && (inWord.front() | 0x20) == typed.word.front() &&
            StrCaseCompare(inWord, typed.word)) {
            return typed.type;
        }
    }
    return std::nullopt;
}

/// The value categories of the fields that an INSERT's beginning names, in their order, or none when one
/// is not found.
std::optional<std::vector<EValueCategory>> FindTargets(std::string_view inPrefix, const I_TableEx& inTable) {
    ZLexer lexer(inPrefix);
    for (int skipped = 0; skipped < 3; ++skipped) {
        lexer.GetNextToken();
    }
    std::vector<EValueCategory> targets;
    ZToken token = lexer.GetNextToken();
    if (token.type != Tok::LPAREN) {
        for (const auto& field : inTable.get_Fields()) {
            targets.push_back(GetTypeCategory(field->get_Type()));
        }
        return targets;
    }
    for (token = lexer.GetNextToken(); token.type != Tok::RPAREN; token = lexer.GetNextToken()) {
        if (token.type == Tok::COMMA) {
            continue;
        }
        const I_FieldEx* field = IsQuotedName(token) ? inTable.FindField(String(token.text)) : nullptr;
        if (!field) {
            return std::nullopt;
        }
        targets.push_back(GetTypeCategory(field->get_Type()));
    }
    return targets;
}

bool IsBlankByte(char inByte) {
    return inByte == ' ' || inByte == '\t' || inByte == '\r' || inByte == '\n';
}

bool IsDigitByte(char inByte) {
    return inByte >= '0' && inByte <= '9';
}

}  // namespace

bool Loader_SQL::ReadPlainRow(std::string_view inRow, std::vector<RowValue>& outValues) {
    outValues.clear();
    std::size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < inRow.size() && IsBlankByte(inRow[at])) {
            ++at;
        }
    };
    const auto readQuoted = [&](std::string_view& outText) {
        const std::size_t end = FindClosingQuote(inRow, at + 1, '\'', true);
        if (end == std::string_view::npos) {
            return false;
        }
        outText = inRow.substr(at + 1, end - at - 1);
        at = end + 1;
        return true;
    };
    skipBlanks();
    if (at == inRow.size() || inRow[at] != '(') {
        return false;
    }
    ++at;
    for (;;) {
        skipBlanks();
        if (at == inRow.size()) {
            return false;
        }
        RowValue value;
        const char first = inRow[at];
        if (first == '\'') {
            value.kind = RowValue::EKind::kText;
            if (!readQuoted(value.text)) {
                return false;
            }
        } else if (IsDigitByte(first)) {
            // Digits, with a fraction or without: what has an exponent, or more, is the lexer's to read.
            std::size_t end = at;
            while (end < inRow.size() && IsDigitByte(inRow[end])) {
                ++end;
            }
            value.kind = RowValue::EKind::kInteger;
            if (end < inRow.size() && inRow[end] == '.') {
                value.kind = RowValue::EKind::kReal;
                const std::size_t fraction = ++end;
                while (end < inRow.size() && IsDigitByte(inRow[end])) {
                    ++end;
                }
                if (end == fraction) {
                    return false;
                }
            }
            if (end < inRow.size() && (IsWordByte(inRow[end]) || inRow[end] == '.')) {
                return false;
            }
            value.text = inRow.substr(at, end - at);
            at = end;
        } else if (first == '@') {
            // A RecID base that the script set, and a rank added to it.
            if (!inRow.substr(at).starts_with(kRecIDBase)) {
                return false;
            }
            std::size_t end = at + 1;
            while (end < inRow.size() && IsWordByte(inRow[end])) {
                ++end;
            }
            value.kind = RowValue::EKind::kBase;
            value.word = inRow.substr(at, end - at);
            at = end;
            skipBlanks();
            if (at == inRow.size() || inRow[at] != '+') {
                return false;
            }
            ++at;
            skipBlanks();
            end = at;
            while (end < inRow.size() && IsDigitByte(inRow[end])) {
                ++end;
            }
            if (end == at || (end < inRow.size() && (IsWordByte(inRow[end]) || inRow[end] == '.'))) {
                return false;
            }
            value.text = inRow.substr(at, end - at);
            at = end;
        } else if (IsWordByte(first)) {
            std::size_t end = at;
            while (end < inRow.size() && IsWordByte(inRow[end])) {
                ++end;
            }
            value.word = inRow.substr(at, end - at);
            at = end;
            if (StrCaseCompare(value.word, "null")) {
                value.kind = RowValue::EKind::kNull;
            } else {
                // A word that names a type, then its text.
                value.kind = RowValue::EKind::kTyped;
                skipBlanks();
                if (at == inRow.size() || inRow[at] != '\'' || !readQuoted(value.text)) {
                    return false;
                }
            }
        } else {
            return false;
        }
        outValues.push_back(value);
        skipBlanks();
        if (at == inRow.size()) {
            return false;
        }
        if (inRow[at] == ')') {
            ++at;
            skipBlanks();
            return at == inRow.size();
        }
        if (inRow[at] != ',') {
            return false;
        }
        ++at;
    }
}

bool Loader_SQL::BindRow(std::string_view inRow, I_TableEx& ioTable) {
    if (!ReadPlainRow(inRow, mRowValues)) {
        return false;
    }
    const std::size_t count = mRowValues.size();
    if (!mPrepared || mPrepared->prefix != mRunPrefix || mPrepared->count != count) {
        auto targets = FindTargets(mRunPrefix, ioTable);
        if (!targets || targets->size() != count) {
            return false;
        }
        std::string text = mRunPrefix + "(";
        for (std::size_t position = 0; position < count; ++position) {
            text += position == 0 ? "?" : ", ?";
        }
        text += ")";
        mPrepared = Prepared{.prefix = mRunPrefix,
                             .count = count,
                             .statement = mDatabase.CreateSqlStatement(String(text)),
                             .targets = std::move(*targets),
                             .table = &ioTable};
    }
    for (std::uint32_t position = 0; position < count; ++position) {
        if (!BindValue(position, mRowValues[position])) {
            return false;
        }
    }
    return true;
}

std::optional<std::optional<std::uint64_t>> Loader_SQL::ValueOfBase(std::string_view inVariable) {
    for (const KnownBase& known : mKnownBases) {
        if (known.variable == inVariable) {
            return known.value;
        }
    }
    std::optional<std::uint64_t> value;
    try {
        const smart_ptr<I_Cursor> cursor =
            static_cast<I_SqlDatabase&>(mDatabase).SqlSelect(String("SELECT " + std::string(inVariable)));
        if (!cursor || !cursor->NextRecord()) {
            return std::nullopt;
        }
        const smart_ptr<I_Value> read = ReadFieldContent(*cursor->get_Field(1));
        if (!read->get_IsNull()) {
            if (!IsInteger(read->get_Category())) {
                return std::nullopt;
            }
            value = read->get_ULLong();
        }
    } catch (const xException&) {
        // The statement's own text reads the variable, and fails as it does.
        return std::nullopt;
    }
    mKnownBases.push_back({std::string(inVariable), value});
    return value;
}

const String& Loader_SQL::TextOf(std::string_view inQuoted) {
    // As the lexer gives a text: each escape pair stands for its second byte.
    mBoundText.clear();
    if (inQuoted.find('\'') == std::string_view::npos && inQuoted.find('\\') == std::string_view::npos) {
        mBoundText.appendUtf8(inQuoted);
        return mBoundText;
    }
    mUnescaped.clear();
    for (std::size_t at = 0; at < inQuoted.size(); ++at) {
        if (at + 1 < inQuoted.size() && IsEscapePair(inQuoted[at], inQuoted[at + 1])) {
            ++at;
        }
        mUnescaped.push_back(inQuoted[at]);
    }
    mBoundText.appendUtf8(mUnescaped);
    return mBoundText;
}

bool Loader_SQL::BindValue(std::uint32_t inPosition, const RowValue& inValue) {
    // Each literal is bound as the value that the statement's own text makes of it (see the tree parser's
    // literals), and only where the target field takes that value as it would the literal.
    I_SqlStatement& statement = *mPrepared->statement;
    const EValueCategory target = mPrepared->targets[inPosition];
    const std::string_view text = inValue.text;
    switch (inValue.kind) {
        case RowValue::EKind::kNull: statement.BindNull(inPosition); return true;
        case RowValue::EKind::kText:
            if (target != EValueCategory::kString) {
                return false;
            }
            statement.BindString(inPosition, TextOf(text).view());
            return true;
        case RowValue::EKind::kInteger: {
            std::uint64_t number = 0;
            const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
            if (!IsNumberCategory(target) || parsed.ec != std::errc()) {
                return false;
            }
            statement.BindULLong(inPosition, number);
            return true;
        }
        case RowValue::EKind::kReal: {
            double number = 0;
            const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
            if (!IsNumberCategory(target) || parsed.ec != std::errc()) {
                return false;
            }
            statement.BindDouble(inPosition, number);
            return true;
        }
        case RowValue::EKind::kBase: {
            std::uint64_t rank = 0;
            const auto parsed = std::from_chars(text.data(), text.data() + text.size(), rank);
            const std::optional<std::optional<std::uint64_t>> base = ValueOfBase(inValue.word);
            if (!IsNumberCategory(target) || parsed.ec != std::errc() || !base) {
                return false;
            }
            if (*base) {
                statement.BindULLong(inPosition, **base + rank);
            } else {
                statement.BindNull(inPosition);
            }
            return true;
        }
        case RowValue::EKind::kTyped: break;
    }
    const std::optional<EValueType> type = FindTypedWord(inValue.word);
    if (!type) {
        return false;
    }
    const String& typedText = TextOf(text);
    const EValueCategory category = GetTypeCategory(*type);
    if (category == EValueCategory::kDate || category == EValueCategory::kTime ||
        category == EValueCategory::kDateTime) {
        if (target != category) {
            return false;
        }
        // Read under the database's format, as the literal is when its statement is prepared; a text that
        // does not read is left to the statement, to fail as it does.
        std::int64_t moment = 0;
        try {
            moment =
                ENode_Str(typedText).GetTemporal(0, ExprTypeOf(*type), mDatabaseEx->get_DateTimeSettings());
        } catch (const xException&) {
            return false;
        }
        smart_ptr<I_Value>& value = mTemporals[static_cast<std::size_t>(category)];
        if (!value) {
            value = CreateValue(*type);
        }
        value->put_LLong(moment);
        statement.BindValue(inPosition, value);
    } else if (!IsInteger(target) && target != EValueCategory::kFloat) {
        return false;
    } else if (*type == EValueType::kBoolean) {
        statement.BindBoolean(inPosition, typedText.caseCompare(u"true") == 0 ||
                                              typedText.caseCompare(u"on") == 0 ||
                                              typedText.parseLLong() != 0);
    } else if (category == EValueCategory::kSigned) {
        // A number beyond 64 bits is left to the statement, which refuses it, where reading it here
        // saturates.
        const std::optional<std::int64_t> number = ParseLeadingLLongInRange(typedText.view());
        if (!number) {
            return false;
        }
        statement.BindLLong(inPosition, *number);
    } else {
        // The literal keeps its number as a signed one of its type, and a negative text becomes one beyond
        // the signed range: how the field takes such a number is left to the statement.
        const std::uint64_t number = typedText.parseULLong();
        if (number > static_cast<std::uint64_t>(INT64_MAX)) {
            return false;
        }
        statement.BindULLong(inPosition, number);
    }
    return true;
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
        // piece that ends inside one holds no whole statement, and then the rest of the text is cut at once:
        // grown to each next ';' before an INSERT in turn, a block of thousands of INSERTs was cut again for
        // each of them, and a procedure of 8,000 took 17 s to load.
        std::size_t pieceEnd = EndBeforeNextInsert(inText, start);
        std::size_t taken = 0;
        for (;;) {
            for (const std::string_view statement : SplitSqlScript(inText.substr(start, pieceEnd - start))) {
                RunStatement(statement);
                taken = OffsetOf(statement, inText) + statement.size();
            }
            if (taken != 0 || pieceEnd == inText.size()) {
                break;
            }
            pieceEnd = inText.size();
        }
        if (taken == 0) {
            break;
        }
        position = taken;
    }
    RunInserts();
    if (inIsLast) {
        const std::string_view rest = inText.substr(position);
        if (mIsDump && !IsBlank(rest)) {
            // A dump ends each of its statements with a ';', so the end of its file cut this one short, and
            // it may have lost any part: an UPDATE its WHERE, which would then change every record.
            ++mResult.mFailedCount;
            LogWarning("Load SQL Dump: the file ends inside a statement, which is not run:", String(rest),
                       false);
        } else {
            // The end of the file ends the last statement of a script, which may have lost its ';' or more.
            RunStatement(rest);
        }
        position = inText.size();
    }
    return position;
}

void Loader_SQL::KeepTail(std::string_view inDecoded) {
    // A dump's last line with the blanks after it.
    constexpr std::size_t kKept = 4096;
    if (inDecoded.size() >= kKept) {
        mTail.assign(inDecoded.substr(inDecoded.size() - kKept));
        return;
    }
    mTail.append(inDecoded);
    if (mTail.size() > kKept) {
        mTail.erase(0, mTail.size() - kKept);
    }
}

DumpResult Loader_SQL::Load() {
    const std::unique_ptr<I_OSFile> file = GetFileSystem().Open(mDump->get_Path().toUtf8(), EOpenMode::kRead);
    std::string bytes(4, '\0');
    bytes.resize(file->Read(bytes.data(), 0, bytes.size()));
    // UTF-32LE's signature begins as UTF-16LE's does: the first four bytes tell them apart.
    const std::optional<UnicodeSignature> signature = DetectUnicodeSignature(bytes);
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
    // The variables that the script names its records from are the caller's again after it.
    const StOnExit giveBack([this] { GiveBackUsersValues(); });

    std::uint64_t position = signature ? signature->length : 0;
    ReadWindow window(*file);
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
    bool isFirst = true;
    for (bool isLast = false; !isLast;) {
        bytes.resize(chunk);
        bytes.resize(file->Read(bytes.data(), position, bytes.size()));
        position += bytes.size();
        window.Reached(position);
        isLast = bytes.size() < chunk;
        const std::size_t before = pending.size();
        if (!isConverterClear || !appendAscii()) {
            isConverterClear = false;
            decoded.clear();
            converter->ToUnicodePiece(bytes, isLast, decoded);
            pending += decoded.toUtf8();
        }

        if (isFirst) {
            mIsDump = std::string_view(pending).starts_with(kDumpFirstLine);
            isFirst = false;
        }
        if (mIsDump) {
            KeepTail(std::string_view(pending).substr(before));
        }
        const std::size_t taken = RunStatements(pending, isLast);
        pending.erase(0, taken);
        // A statement longer than a chunk is read in fewer, larger pieces, so that it is cut up rarely.
        chunk = taken == 0 && pending.size() >= chunk ? chunk * 2 : std::max(kFirstChunk, chunk / 2);
    }
    if (const std::size_t undecoded = converter->get_UndecodedCount(); undecoded != 0) {
        // The statements ran with a substitution character in the place of each, so their texts may not be
        // those of the file.
        ++mResult.mFailedCount;
        LogWarning("Load SQL Dump:",
                   String().addULLong(undecoded) + " sequences of bytes that are no " + String(encoding) +
                       " were read as a substitution character",
                   false);
    }
    if (mIsDump && !EndsAsADump(mTail)) {
        // Not counted as a failure: every statement read ran, and a dump of an older build ends so too.
        LogWarning(
            "Load SQL Dump:",
            String("the file lacks the last line of a dump, \"") + String(kDumpLastLine) +
                "\": it may have been cut short after a statement, and what came after it is not loaded "
                "(a dump written before that line was added lacks it too)",
            false);
    }
    if (mResult.mFailedCount != 0) {
        LogWarning("Load SQL Dump finished with: ", String().addULLong(mResult.mFailedCount) + " errors.",
                   true);
    }
    return mResult;
}

}  // namespace ork::zsql
