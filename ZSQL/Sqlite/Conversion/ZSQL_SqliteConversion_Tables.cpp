/*
 * Copies the table definitions of a SQLite database into the target database: fields with types
 * and defaults, then indexes, then the primary key. CopySqliteTables takes the names to copy,
 * creates each table and hands it to CopySqliteTableSchema, which reads the columns and then calls
 * the index step and the key step, in that order because the key step needs what the index step
 * finds out. Statements that can wait for the records are queued by table in mIndexesAfterRecords;
 * single-field ones that run at once are noted in mSingleFieldStatements. The helpers at the top
 * read SQL text without running it.
 */
#include <charconv>
#include <cmath>
#include <optional>

#include "ORK/publ/Field/ORK_FieldFactory.h"
#include "ZSQL/Sqlite/Conversion/ZSQL_SqliteConversion.h"
#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/Value_Numeric.h"
#include "ZShared/Values/Value_Raw.h"

namespace ork::zsql {
namespace {

/// A VARCHAR field takes texts up to this length; a longer one turns it into a TEXT field.
constexpr std::uint32_t kVarCharLength = 2044;

// The test is a plain function pointer, so the lambdas below can capture nothing. They see the
// type after CopySqliteTableSchema has put it in upper case, so a new part must be in upper case
// as well.
struct TypeRule {
    bool (*test)(const String& inType);
    EValueType type;
};

// A part counts anywhere in the type, not only as a whole word: VARCHAR(20) holds CHAR, and POINT
// holds INT.
bool Contains(const String& inType, std::initializer_list<const char16_t*> inParts) {
    return std::ranges::any_of(inParts, [&](const char16_t* inPart) { return inType.find(inPart) >= 0; });
}

/// Later rules win over earlier ones.
constexpr TypeRule kTypeRules[] = {
    {[](const String& inType) {
         // FLOATING POINT meets this rule through FLOA and the INT rule further down, and ends as
         // kLLong because that one comes later.
         return Contains(inType, {u"REAL", u"DOUB", u"FLOA"});
     },
     EValueType::kDouble},
    {[](const String& inType) { return inType.isEmpty() || Contains(inType, {u"BLOB"}); }, EValueType::kBLOB},
    {[](const String& inType) {
         // A TEXT column whose values proved to be dates or times arrives as DATETIME, DATE or
         // TIME, so it misses this rule and meets one of the exact ones at the end.
         return Contains(inType, {u"CHAR", u"TEXT", u"CLOB"});
     },
     EValueType::kVarChar},
    {[](const String& inType) { return Contains(inType, {u"INT"}); }, EValueType::kLLong},
    {[](const String& inType) { return inType == u"DATE"; }, EValueType::kDate},
    {[](const String& inType) { return inType == u"DATETIME"; }, EValueType::kDateTime},
    {[](const String& inType) { return inType == u"TIMESTAMP"; }, EValueType::kDateTime},
    {[](const String& inType) { return inType == u"TIME"; }, EValueType::kTime},
};

/// The value of a literal DEFAULT as SQLite reports its text, or null for any other expression.
smart_ptr<I_Value> ParseLiteralDefault(String inText, bool& outIsNull) {
    // A null result alone does not tell a default of NULL from a text that could not be read. The
    // flag does: it is true for NULL and false for an expression or an empty text.
    outIsNull = false;
    inText.trim();
    // Brackets round the whole text are peeled off pair by pair, so ((5)) becomes 5. The two ends
    // need not belong together: (1)+(2) turns into 1)+(2, which no later case accepts, so it still
    // counts as an expression.
    while (inText.length() >= 2 && inText[0] == u'(' && inText[inText.length() - 1] == u')') {
        inText = inText.mid(1, inText.length() - 2);
        inText.trim();
    }
    if (inText.isEmpty()) {
        return nullptr;
    }
    // Serves only to recognise keywords and the x of a blob. Values are taken from inText, so a
    // string literal keeps its case.
    String upper(inText);
    upper.toUpper();
    if (upper == u"NULL") {
        outIsNull = true;
        return nullptr;
    }
    if (upper == u"TRUE" || upper == u"FALSE") {
        // SQLite has no boolean storage: its TRUE and FALSE are the integers 1 and 0.
        return CreateValueLLong(upper == u"TRUE" ? 1 : 0);
    }
    const int last = inText.length() - 1;
    if (inText[0] == u'\'' && inText[last] == u'\'' && last > 0) {
        // Inside a literal every quote is doubled; 'a' || 'b' is an expression.
        String text;
        // For 'it''s' last is 6: positions 3 and 4 are both quotes, so the loop steps on to 4 and
        // adds that one, giving it's.
        for (int position = 1; position < last; ++position) {
            if (inText[position] == u'\'') {
                // The closing quote cannot be the second half of a pair: in 'a'' the quote at
                // position 2 is followed by the closing one at 3, so the text is refused. Reading
                // position + 1 stays in range because position is less than last.
                if (inText[position + 1] != u'\'' || position + 1 == last) {
                    return nullptr;
                }
                ++position;
            }
            text.append(inText[position]);
        }
        return CreateValueString(text);
    }
    // For x'0a1f' last is 6, so mid(2, 4) takes the digits 0a1f. The shortest form, x'', passes
    // with no digits.
    if ((upper[0] == u'X') && inText.length() >= 3 && inText[1] == u'\'' && inText[last] == u'\'') {
        // x'0a' || x'0b' is an expression too.
        const String digits = inText.mid(2, last - 2);
        if (digits.length() % 2 != 0 || !std::ranges::all_of(digits.view(), [](char16_t inUnit) {
                return (inUnit >= u'0' && inUnit <= u'9') || (inUnit >= u'a' && inUnit <= u'f') ||
                       (inUnit >= u'A' && inUnit <= u'F');
            })) {
            return nullptr;
        }
        auto bytes = MakeRef<Value_Raw>(true, 0u, EValueType::kBLOB);
        const std::vector<std::uint8_t> data = DataFromHexString(digits);
        bytes->put_Data(data);
        return bytes;
    }
    const std::string number = inText.toUtf8();
    // An integer past 64 bits is a real to SQLite.
    std::int64_t integer = 0;
    // std::from_chars takes a leading minus but no plus, so a plus is stepped over here.
    // std::strtod below accepts both and gets the whole text.
    const char* digits = number.data() + (number.starts_with('+') ? 1 : 0);
    // The whole text must be used up. For 1.5 the parse stops at the point, and for
    // 9223372036854775808 it reports a value out of range, so both go on to std::strtod.
    if (const auto [stop, error] = std::from_chars(digits, number.data() + number.size(), integer);
        error == std::errc() && stop == number.data() + number.size()) {
        return CreateValueLLong(integer);
    }
    char* end = nullptr;
    const double real = std::strtod(number.c_str(), &end);
    // std::strtod also reads hexadecimal numbers and the words for infinity and not-a-number. The
    // search for x and n keeps 0x10 from becoming 16, and std::isfinite refuses 1e999, which
    // overflows. For CURRENT_TIMESTAMP nothing is read, end stays at the C, and the result is
    // null.
    if (end && *end == '\0' && std::isfinite(real) && number.find_first_of("xXnN") == std::string::npos) {
        return CreateValueDouble(real);
    }
    return nullptr;
}

// Units from 0x80 up belong to a name, which keeps both halves of a surrogate pair in it.
bool IsNameUnit(char16_t inUnit) {
    return (inUnit >= u'a' && inUnit <= u'z') || (inUnit >= u'A' && inUnit <= u'Z') ||
           (inUnit >= u'0' && inUnit <= u'9') || inUnit == u'_' || inUnit == u'$' || inUnit >= 0x80;
}

/// Reads SQLite's text as its tokenizer does, as far as a virtual table's CREATE text needs.
class SqliteTextReader {
public:
    // Keeps a view, not a copy: the text must outlive the reader.
    explicit SqliteTextReader(std::u16string_view inText) : mText(inText) {}

    /// Moves past the word, in any case, if it comes next.
    bool TakeWord(std::u16string_view inWord) {
        SkipBlanks();
        const std::u16string_view next = mText.substr(mAt, inWord.size());
        // Near the end of the text substr gives fewer units, which the size test turns down. The
        // unit after the word must not continue a name, so USING does not match the start of
        // USINGS. On failure only blanks have been passed, and another Take method can try the
        // same place.
        if (next.size() != inWord.size() || String(next).caseCompare(inWord) != 0 ||
            (mAt + inWord.size() < mText.size() && IsNameUnit(mText[mAt + inWord.size()]))) {
            return false;
        }
        mAt += inWord.size();
        return true;
    }

    /// The next name, unquoted, if one comes next.
    std::optional<String> TakeName() {
        SkipBlanks();
        if (mAt == mText.size()) {
            return std::nullopt;
        }
        const char16_t first = mText[mAt];
        // Double, single and back quotes are closed by the same unit and hold it when it is
        // doubled: "a""b" is the name a"b. A bracketed name ends at the first closing bracket.
        if (first == u'"' || first == u'`' || first == u'\'' || first == u'[') {
            const char16_t close = first == u'[' ? u']' : first;
            String name;
            for (std::size_t at = mAt + 1; at < mText.size(); ++at) {
                if (mText[at] != close) {
                    name.append(mText[at]);
                } else if (close != u']' && at + 1 < mText.size() && mText[at + 1] == close) {
                    name.append(close);
                    ++at;
                } else {
                    mAt = at + 1;
                    return name;
                }
            }
            // A quote without its end gives no name, and mAt stays at the opening quote.
            return std::nullopt;
        }
        const std::size_t start = mAt;
        while (mAt < mText.size() && IsNameUnit(mText[mAt])) {
            ++mAt;
        }
        if (mAt == start) {
            return std::nullopt;
        }
        return String(mText.substr(start, mAt - start));
    }

    bool TakeUnit(char16_t inUnit) {
        SkipBlanks();
        if (mAt < mText.size() && mText[mAt] == inUnit) {
            ++mAt;
            return true;
        }
        return false;
    }

private:
    // Comments may stand wherever blanks may, so the loop passes both until something else comes
    // next. A block comment without an end takes the rest of the text.
    void SkipBlanks() {
        while (mAt < mText.size()) {
            const std::u16string_view rest = mText.substr(mAt);
            if (rest.front() == u' ' || rest.front() == u'\t' || rest.front() == u'\n' ||
                rest.front() == u'\r' || rest.front() == u'\f') {
                ++mAt;
            } else if (rest.starts_with(u"--")) {
                const std::size_t end = rest.find(u'\n');
                mAt = end == std::u16string_view::npos ? mText.size() : mAt + end + 1;
            } else if (rest.starts_with(u"/*")) {
                // The search starts at 2 so that the star of the opening mark cannot also serve
                // the closing one.
                const std::size_t end = rest.find(u"*/", 2);
                mAt = end == std::u16string_view::npos ? mText.size() : mAt + end + 2;
            } else {
                return;
            }
        }
    }

    std::u16string_view mText;
    // At most the size of mText: the substr calls rely on this, since a start beyond the size
    // makes them throw.
    std::size_t mAt = 0;
};

/// The module that a table's CREATE text, as SQLite keeps it, makes it a virtual table of, in lower case;
/// empty for a table of SQLite's own.
String VirtualTableModule(const String& inSql) {
    SqliteTextReader reader(inSql.view());
    // An ordinary table fails at VIRTUAL, and an empty text at CREATE; both give the empty result.
    if (!reader.TakeWord(u"CREATE") || !reader.TakeWord(u"VIRTUAL") || !reader.TakeWord(u"TABLE")) {
        return {};
    }
    // The name, with its schema and IF NOT EXISTS where the text keeps them: USING is no name unquoted.
    for (int words = 0; !reader.TakeWord(u"USING"); ++words) {
        // IF, NOT, EXISTS, a schema, a point and the name make six pieces, the most that may stand
        // before USING. Each pass takes one. USING is tried first because TakeName would accept it
        // as a name.
        if (words == 6 || (!reader.TakeName() && !reader.TakeUnit(u'.'))) {
            return {};
        }
    }
    String module = reader.TakeName().value_or(String());
    return std::move(module.toLower());
}

/// The modules that the bridge adds to SQLite, whose virtual tables hold no rows of their own: they compute
/// them from their arguments or from other tables, which are copied as tables of their own. A wholenumber
/// table alone gives the numbers up to 4,294,967,295, and copying one filled 17 GB in 20 s.
constexpr std::u16string_view kComputingModules[] = {
    u"approximate_match", u"fuzzer", u"spellfix1", u"transitive_closure", u"wholenumber",
};

}  // namespace

std::vector<String> SqliteConversion::GetSqliteTableNames() {
    std::vector<String> names;
    try {
        StSqliteQuery query(*mSqliteDb, u"SELECT name, sql FROM sqlite_master WHERE type = 'table'");
        for (bool more = query->FirstRecord(); more; more = query->NextRecord()) {
            String name = query.Text(0);
            // SQLite reserves this prefix for its internal tables, such as sqlite_sequence, so no
            // table of a user is passed over here.
            if (name.startsWith(u"sqlite_")) {
                continue;
            }
            // An ordinary table has an empty module, which matches nothing in the list. A virtual
            // table of a module that is not listed stays among the names and is copied like the
            // rest.
            if (const String module = VirtualTableModule(query.Text(1));
                std::ranges::find(kComputingModules, module.view()) != std::end(kComputingModules)) {
                ++mWarnings;
                *mLog << "\n\t\tWarning: Table \"" << name << "\" is a virtual table of " << module
                      << ", whose rows are computed: not copied\n";
                continue;
            }
            names.push_back(std::move(name));
        }
    } catch (const xSqliteError&) {
        // This handler must stay before the one for xException, so that an error from SQLite is
        // passed on unchanged and is not turned into a String. The other methods here follow the
        // same pattern.
        throw;
    } catch (const xException& error) {
        throw String(u"Getting information about tables was aborted. Error: ")
            .append(error.get_ErrorString());
    }
    return names;
}

void SqliteConversion::CopySqliteTables() {
    *mLog << "\tCopying tables...\n";
    // The names are read in full first, so the count for mProgress is known and the query on
    // sqlite_master is finished before the copying begins.
    const std::vector<String> names = GetSqliteTableNames();
    const int count = static_cast<int>(names.size());
    for (int position = 0; position < count; ++position) {
        const String& name = names[static_cast<std::size_t>(position)];
        if (mProgress) {
            // Counts from 1: with three tables the calls are (1, 3), (2, 3) and (3, 3), each made
            // before its table is copied.
            mProgress(position + 1, count);
        }
        try {
            const smart_ptr<I_TableEx> table = QueryAs<I_TableEx>(mDatabase->CreateTable(name));
            // Added before the schema is copied, so the table is in mTables even when a later step
            // throws.
            mTables.push_back(table);
            *mLog << "\n\t\tTable \"" << table->get_Name() << "\"\n";
            CopySqliteTableSchema(*table);
            *mLog << "\t\tDone\n";
        } catch (const xSqliteError&) {
            throw;
        } catch (const xException& error) {
            *mLog << "\tCopy tables completed unsuccessfully\n";
            throw String(u"Copying Table \"")
                .append(name)
                .append(u"\" was aborted.\n")
                .append(DescribeError(error));
        }
    }
    *mLog << "\n\tCopy tables completed successfully\n";
}

void SqliteConversion::CopySqliteTableSchema(I_TableEx& ioTable) {
    const String tableName = ioTable.get_Name();
    // Stands outside the try block so that the handler can name the column that was being read.
    String column;
    try {
        // Plain pointers: the smart pointer of each turn of the loop ends with that turn, so the
        // fields must be kept alive elsewhere while these vectors are in use.
        std::vector<I_Field*> fields;
        std::vector<I_Field*> keys;
        StSqliteQuery info(*mSqliteDb,
                           String(u"PRAGMA table_info(").append(QuoteSqliteText(tableName)).append(u")"));
        std::uint64_t count = 0;
        for (bool more = info->FirstRecord(); more; more = info->NextRecord()) {
            ++count;
            column = info.Text(1);
            String type = info.Text(2);
            if (type.isEmpty()) {
                type = GetSqliteReferencedType(tableName, column);
            }
            type.toUpper();
            // Only the exact types NUMERIC and TEXT are probed, not VARCHAR(10), for example. The
            // probe answers in lower case, so its result is raised again for the rules.
            if (type == u"NUMERIC" || type == u"TEXT") {
                type = DetectSqliteDateTimeColumn(tableName, column, type).toUpper();
            }
            EValueType fieldType = EValueType::kEmpty;
            // There is no early exit, which is what lets a later rule win. A type that no rule
            // knows, such as DECIMAL(10,2) or BOOLEAN, leaves kEmpty and becomes kDecimal below.
            for (const TypeRule& rule : kTypeRules) {
                if (rule.test(type)) {
                    fieldType = rule.type;
                }
            }
            if (fieldType == EValueType::kEmpty) {
                fieldType = EValueType::kDecimal;
            }
            const FieldFlags flags = info->get_Value(3)->get_Boolean() ? kFieldNoFlags : kFieldNullable;
            const smart_ptr<I_FieldEx> field =
                fieldType == EValueType::kVarChar ? CreateVarCharField(ioTable, column, kVarCharLength, flags)
                                                  : CreateFieldWithMethod(ioTable, column, fieldType, flags);
            // NULL here means that there is no DEFAULT at all; DEFAULT NULL comes as the text
            // NULL.
            if (!info.IsNull(4)) {
                CopySqliteDefault(*field, column, info.Text(4));
            }
            if (info->get_Value(5)->get_LLong() != 0) {
                keys.push_back(field.get());
            }
            fields.push_back(field.get());
        }
        *mLog << "\t\t\tfields " << count << "\n";
        // The indexes come first because only their list shows whether the key has an index of its
        // own.
        const bool isRowIDKey = CopySqliteIndexes(ioTable, fields);
        CopySqlitePrimaryKey(keys, ioTable, isRowIDKey);
    } catch (const xSqliteError&) {
        throw;
    } catch (const xException& error) {
        *mLog << "\t\t\tCopy fields completed unsuccessfully\n";
        throw String(u"Copying Field \"in table\"")
            .append(tableName)
            .append(u", record number: ")
            .append(column)
            .append(u"\".\n\t\t")
            .append(DescribeError(error));
    }
}

// An expression such as CURRENT_TIMESTAMP leaves the field without a default and is logged.
// DEFAULT NULL sets nothing and logs nothing.
void SqliteConversion::CopySqliteDefault(I_Field& ioField, const String& inColumn,
                                         const String& inExpression) {
    bool isNull = false;
    const smart_ptr<I_Value> value = ParseLiteralDefault(inExpression, isNull);
    if (value) {
        ioField.put_DefaultValue(value.get());
    } else if (!isNull) {
        *mLog << "\t\t\tdefault of " << inColumn << " not copied: " << inExpression << "\n";
    }
}

// Follows one link only: the parent's declared type is returned as it stands, even if it is empty
// too. An empty result, also given when no foreign key uses the column, makes the field a BLOB.
String SqliteConversion::GetSqliteReferencedType(const String& inTable, const String& inColumn) {
    // A column without a type takes that of the key it refers to, so that the two can be linked.
    String parent;
    String parentColumn;
    {
        StSqliteQuery keys(*mSqliteDb,
                           String(u"PRAGMA foreign_key_list(").append(QuoteSqliteText(inTable)).append(u")"));
        for (bool more = keys->FirstRecord(); more; more = keys->NextRecord()) {
            if (keys.Text(3) == inColumn) {
                parent = keys.Text(2);
                parentColumn = keys.Text(4);
                break;
            }
        }
    }
    if (parent.isEmpty()) {
        return {};
    }
    StSqliteQuery info(*mSqliteDb,
                       String(u"PRAGMA table_info(").append(QuoteSqliteText(parent)).append(u")"));
    for (bool more = info->FirstRecord(); more; more = info->NextRecord()) {
        // REFERENCES parent without a column means the parent's primary key, so the column in
        // place 1 of that key is taken.
        if (parentColumn.isEmpty() ? info->get_Value(5)->get_LLong() == 1 : info.Text(1) == parentColumn) {
            return info.Text(2);
        }
    }
    return {};
}

// One query counts the values that are neither NULL nor empty and those that match each of three
// forms. If 10 of 10 are dates the answer is date; if one of them is n/a, inType comes back.
String SqliteConversion::DetectSqliteDateTimeColumn(const String& inTable, const String& inColumn,
                                                    const String& inType) {
    // A column is taken for dates or times only when every value that it holds has that form.
    const String column = QuoteSqliteName(inColumn);
    // Builds sum(c GLOB 'p1' OR c GLOB 'p2'). The OR gives 1 or 0, so a value that matches is
    // counted once and the sum can be compared with the count.
    const auto matches = [&](std::initializer_list<const char16_t*> inPatterns) {
        String test(u"sum(");
        bool first = true;
        for (const char16_t* pattern : inPatterns) {
            test.append(first ? u"" : u" OR ").append(column).append(u" GLOB '").append(pattern).append(u"'");
            first = false;
        }
        return test.append(u")");
    };
    constexpr const char16_t* kDate = u"[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]";
    const String date(kDate);
    const String minutes = date + u" [0-9][0-9]:[0-9][0-9]";
    const String seconds = minutes + u":[0-9][0-9]";
    // In GLOB a question mark stands for any one character, so 10:05:07.250 and 10:05:07,250 both
    // fit, but exactly three digits must follow. GLOB matches the whole value, hence a pattern for
    // each length.
    const String fraction = seconds + u"?[0-9][0-9][0-9]";
    const String clock(u"[0-9][0-9]:[0-9][0-9]");
    const String clockSeconds = clock + u":[0-9][0-9]";
    const String clockFraction = clockSeconds + u"?[0-9][0-9][0-9]";
    String text(u"SELECT count(*), ");
    text.append(matches({minutes.c_str(), seconds.c_str(), fraction.c_str()}))
        .append(u", ")
        .append(matches({clock.c_str(), clockSeconds.c_str(), clockFraction.c_str()}))
        .append(u", ")
        .append(matches({date.c_str()}))
        .append(u" FROM ")
        .append(QuoteSqliteName(inTable))
        .append(u" WHERE ")
        .append(column)
        .append(u" IS NOT NULL AND ")
        .append(column)
        .append(u" <> ''");
    StSqliteQuery probe(*mSqliteDb, text);
    if (!probe->FirstRecord()) {
        return inType;
    }
    const std::int64_t count = probe->get_Value(0)->get_LLong();
    // Without values the sums are NULL, so this exit must come before they are compared.
    if (count == 0) {
        return inType;
    }
    // The forms differ in length: 16, 19 or 23 units for a date with a time, 5, 8 or 12 for a
    // time, 10 for a date. At most one of these tests can hold.
    if (probe->get_Value(1)->get_LLong() == count) {
        return u"datetime";
    }
    if (probe->get_Value(2)->get_LLong() == count) {
        return u"time";
    }
    if (probe->get_Value(3)->get_LLong() == count) {
        return u"date";
    }
    return inType;
}

// An empty result means that the index cannot be copied. outMissing then names the column without
// a field, or is left untouched when an expression is the reason, so it must come in empty. The
// fields keep the order of the index.
std::vector<I_Field*> SqliteConversion::GetSqliteIndexFields(const std::vector<I_Field*>& inFields,
                                                             const String& inIndex, String& outMissing) {
    std::vector<I_Field*> result;
    try {
        StSqliteQuery info(*mSqliteDb,
                           String(u"PRAGMA index_info(").append(QuoteSqliteText(inIndex)).append(u")"));
        for (bool more = info->FirstRecord(); more; more = info->NextRecord()) {
            // A column of an expression has no name; such an index is not copied at all.
            if (info.IsNull(2)) {
                return {};
            }
            const String name = info.Text(2);
            const auto found = std::ranges::find_if(
                inFields, [&](const I_Field* inField) { return inField->get_Name() == name; });
            // A generated column has no field, and an index over the others alone would be another index.
            if (found == inFields.end()) {
                outMissing = name;
                return {};
            }
            result.push_back(*found);
        }
    } catch (const xSqliteError&) {
        throw;
    } catch (const xException& error) {
        throw String(u"Getting fields with index (")
            .append(inIndex)
            .append(u") was aborted. Error: ")
            .append(error.get_ErrorString());
    }
    return result;
}

bool SqliteConversion::CopySqliteIndexes(I_TableEx& ioTable, const std::vector<I_Field*>& inFields) {
    const String tableName = ioTable.get_Name();
    // A key without an index of its own is the row's number, which SQLite keeps unique and never NULL.
    bool isRowIDKey = true;
    try {
        StSqliteQuery list(*mSqliteDb,
                           String(u"PRAGMA index_list(").append(QuoteSqliteText(tableName)).append(u")"));
        std::uint64_t count = 0;
        for (bool more = list->FirstRecord(); more; more = list->NextRecord()) {
            // Counts what SQLite lists, so the logged number includes the key's index and those
            // that are not copied.
            ++count;
            const String name = list.Text(1);
            const String origin = list.Text(3);
            // A column id INTEGER PRIMARY KEY has no such index, so the result stays true; code
            // TEXT PRIMARY KEY has an automatic one, which makes it false.
            if (origin == u"pk") {
                isRowIDKey = false;
            }
            if (origin != u"c" && origin != u"u") {
                continue;
            }
            String missing;
            const std::vector<I_Field*> fields = GetSqliteIndexFields(inFields, name, missing);
            if (fields.empty()) {
                *mLog << "\t\t\tindex " << name
                      << (missing.isEmpty()
                              ? String(u" is on expressions")
                              : String(u" is on column ").append(missing).append(u", which has no field"))
                      << ": not copied\n";
                continue;
            }
            bool unique = list->get_Value(2)->get_Boolean();
            if (unique && list->get_Value(4)->get_Boolean()) {
                // The rows outside its condition may repeat a key.
                *mLog << "\t\t\tindex " << name << " is partial: made not unique\n";
                unique = false;
            }
            String text(unique ? u"CREATE UNIQUE INDEX " : u"CREATE INDEX ");
            text.append(QuoteName(name)).append(u" ON ").append(QuoteName(tableName)).append(u" (");
            for (std::size_t position = 0; position < fields.size(); ++position) {
                text.append(position ? u", " : u"").append(QuoteName(fields[position]->get_Name()));
            }
            text.append(u")");
            // Only an index that is not unique and has several fields waits, and only if records
            // are to be copied. Unique ones are made now and so already hold while records are
            // added.
            if (!unique && fields.size() > 1 && mComponents.mRecords) {
                mIndexesAfterRecords[tableName].push_back(std::move(text));
            } else {
                Execute(text);
                if (fields.size() == 1) {
                    mSingleFieldStatements[tableName].emplace_back(fields.front()->get_Name(), text);
                }
            }
        }
        *mLog << "\t\t\tindexes " << count << "\n";
        return isRowIDKey;
    } catch (const xSqliteError&) {
        throw;
    } catch (const xException& error) {
        *mLog << "\t\tFail\n\n";
        throw String(u"Copying Indexes in table \"")
            .append(tableName)
            .append(u"\".\n")
            .append(DescribeError(error));
    }
}

void SqliteConversion::CopySqlitePrimaryKey(const std::vector<I_Field*>& inKeys, I_TableEx& ioTable,
                                            bool inIsRowIDKey) {
    if (inKeys.empty()) {
        return;
    }
    String names;
    String columns;
    String indexName(u"idx_");
    for (const I_Field* key : inKeys) {
        names.append(names.isEmpty() ? u"" : u", ").append(key->get_Name());
        columns.append(columns.isEmpty() ? u"" : u", ").append(QuoteName(key->get_Name()));
        indexName.append(key->get_Name()).append(u'_');
    }
    // A key of one field becomes a PRIMARY KEY constraint; a key of several becomes a unique
    // index.
    if (inKeys.size() == 1) {
        const String constraint = String(u"pk_").append(inKeys.front()->get_Name());
        String text = String(u"ALTER TABLE ")
                          .append(QuoteName(ioTable.get_Name()))
                          .append(u" ADD CONSTRAINT ")
                          .append(QuoteName(constraint))
                          .append(u" PRIMARY KEY (")
                          .append(columns)
                          .append(u")");
        // The row's number cannot repeat, so its key need not check each record as it is added: it is made,
        // sorted, once the records are in.
        if (inIsRowIDKey && mComponents.mRecords) {
            // CopySqliteIndexes has already queued this table's longer indexes, so the key is put
            // in front of them. It is not noted in mSingleFieldStatements, which takes only
            // statements that have run.
            std::vector<String>& after = mIndexesAfterRecords[ioTable.get_Name()];
            after.insert(after.begin(), std::move(text));
        } else {
            Execute(text);
            mSingleFieldStatements[ioTable.get_Name()].emplace_back(inKeys.front()->get_Name(), text);
        }
    } else {
        // Index names are one name space for the whole database, and other tables may have keys of the
        // same columns.
        if (mDatabase->FindIndex(indexName)) {
            indexName.append(ioTable.get_Name());
        }
        Execute(String(u"CREATE UNIQUE INDEX ")
                    .append(QuoteName(indexName))
                    .append(u" ON ")
                    .append(QuoteName(ioTable.get_Name()))
                    .append(u" (")
                    .append(columns)
                    .append(u")"));
    }
    *mLog << "\t\t\tPK (" << names << ")\n";
}

}  // namespace ork::zsql
