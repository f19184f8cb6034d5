#include "ZSQL/Engine/Dump/ZSQL_Dumper_SQL.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <set>

#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Database/ORK_SchemaObjectLists.h"
#include "ORK/publ/Field/ORK_FieldContent.h"
#include "ORK/publ/Field/ORK_FieldTypes.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldApproximate.h"
#include "ORK/publ/Field/ORK_I_FldArray.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Field/ORK_I_FldString.h"
#include "ORK/publ/Field/ORK_I_FldVariant.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ORK/publ/KeyValue/ORK_KeyStructure.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_I_Sequence.h"
#include "ORK/publ/Schema/ORK_I_StoredProcedure.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Sql/ORK_I_Cursor.h"
#include "ORK/publ/Sql/ORK_SqlScript.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ORK/publ/Table/ORK_RecordBatchReader.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ORK/publ/Type/ORK_TypeRules.h"
#include "ZSQL/Engine/Dump/ZSQL_Loader_SQL.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Lexer.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"
#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Platform/FileSystem.h"
#include "ZShared/Properties/Property.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/I_RowSet.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/I_Converter.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Unicode/TextMatching.h"
#include "ZShared/Values/I_Type_Enumerated.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

// The rule itself begins with two hyphens, so it is a comment to SQL as well. The lone semicolon
// that callers write after it ends that stretch of comments before the next statement begins.
constexpr std::string_view kRule = "----------------------------------------------------";

/// The settings of the database section, in the order they are written; GET PROPERTY gives their texts in
/// the form that SET PROPERTY takes back.
constexpr std::string_view kDatabaseSettings[] = {
    "Mode",
    "IdentsCaseSensitive",
    "SegmentSize",
    "SchemaVersion",
    "DateTimeFormat",
    "DateSeparator",
    "TimeSeparator",
    "KeyDelimiter",
    "LocaleName",
    "StorageEncoding",
    "FrenchCollation",
    "AlternateHandling",
    "CaseFirst",
    "CaseLevel",
    "NormalizationMode",
    "Strength",
    "HiraganaQuaternaryMode",
    "NumericCollation",
};

bool IsTemporaryField(const I_FieldEx& inField) {
    return (inField.get_Flags() & kFieldTemporary) != 0;
}

/// The fields that a dump writes: all but those the engine added for itself, in the dump order.
std::vector<I_FieldEx*> GetFieldsForDump(const I_TableEx& inTable) {
    std::vector<I_FieldEx*> fields;
    for (const smart_ptr<I_FieldEx>& field : inTable.get_Fields()) {
        if (!IsTemporaryField(*field)) {
            fields.push_back(field.get());
        }
    }
    // Unless the sort is by name, the fields keep the order in which the table lists them. A sort
    // by name changes the column order of the table that the load makes, but cannot misplace
    // values, because each INSERT names its columns.
    if (GetCurrentDumpSortOrder() == EDumpSortOrder::kByName) {
        std::ranges::sort(fields, {}, &I_FieldEx::get_Name);
    }
    return fields;
}

/// The fields whose values the records carry: the calculated ones (identities among them) compute theirs.
std::vector<I_FieldEx*> GetStoredFields(const I_TableEx& inTable) {
    // The table's own order is kept here even when the structure is sorted by name. The pointers
    // are borrowed from the table's field list, and their positions become the column indexes that
    // ColumnsOf, the reader and the waiting columns share.
    std::vector<I_FieldEx*> fields;
    for (const smart_ptr<I_FieldEx>& field : inTable.get_Fields()) {
        if (!IsTemporaryField(*field) && !field->get_IsMethod()) {
            fields.push_back(field.get());
        }
    }
    return fields;
}

/// The settings that a table's dump reads its records with, and gives back afterwards.
constexpr std::string_view kTableDumpSettings[] = {"DateTimeFormat", "DateSeparator", "TimeSeparator",
                                                   "KeyDelimiter"};

// Indexed by the numeric value of EColAttribute in WriteOwnSettings, so the names must stand in
// the order of that enum. A name moved here would put one attribute's value under another's name.
constexpr std::string_view kCollationSettings[kColAttributeCount] = {
    "FrenchCollation", "AlternateHandling",      "CaseFirst",        "CaseLevel", "NormalizationMode",
    "Strength",        "HiraganaQuaternaryMode", "NumericCollation",
};

// On deletion in a binary link, rules 1 and 4 both become NO CASCADE, where a foreign key would
// set its column to null or to its default. Numbers outside 1 to 4, such as 0, give NO ACTION.
std::string_view RuleWord(std::uint32_t inRule, bool inIsBinary, bool inOnDelete) {
    switch (inRule) {
        case 1: return inIsBinary && inOnDelete ? "NO CASCADE" : "SET NULL";
        case 2: return "CASCADE";
        case 3: return "RESTRICT";
        case 4: return inIsBinary && inOnDelete ? "NO CASCADE" : "SET DEFAULT";
        default: return "NO ACTION";
    }
}

/// The word that stands before the quoted text of a value of the type, for the types that have one.
std::u16string_view LiteralWordOf(EValueType inType) {
    switch (inType) {
        case EValueType::kByte: return u"BYTE";
        case EValueType::kShort: return u"SHORT";
        case EValueType::kUShort: return u"USHORT";
        case EValueType::kMedium: return u"MEDIUM";
        case EValueType::kUMedium: return u"UMEDIUM";
        case EValueType::kLong: return u"LONG";
        case EValueType::kULong: return u"ULONG";
        case EValueType::kLLong: return u"LLONG";
        case EValueType::kULLong: return u"ULLONG";
        case EValueType::kDate: return u"DATE";
        case EValueType::kTime: return u"TIME";
        case EValueType::kDateTime:
        case EValueType::kTimeStamp: return u"DATETIME";
        case EValueType::kMoney: return u"MONEY";
        // An empty view says that the type has no word. IsWordedInteger and IsWrittenAsText test
        // for just that, so a case added above also changes the road that the values of its type
        // take through the dump.
        default: return {};
    }
}

// The range test relies on the integer types standing together in the enum from kByte to kULLong.
// The second test leaves out whatever lies between them without a word, so that only worded types
// are written as unescaped digits.
bool IsWordedInteger(EValueType inType) {
    return inType >= EValueType::kByte && inType <= EValueType::kULLong && !LiteralWordOf(inType).empty();
}

/// Written bare, as their text.
bool IsReal(EValueType inType) {
    return inType == EValueType::kFloat || inType == EValueType::kDouble || inType == EValueType::kLDouble ||
           inType == EValueType::kDecimal;
}

/// Written as their text between single quotes, with no word before.
bool IsQuotedAsItStands(EValueType inType) {
    switch (inType) {
        case EValueType::kString:
        case EValueType::kVarChar:
        case EValueType::kText:
        case EValueType::kEnum8:
        case EValueType::kEnum16:
        case EValueType::kJSON:
        case EValueType::kCompound: return true;
        default: return false;
    }
}

// Returns a String that the caller owns, unlike Dumper_SQL::TextOfValue, whose view lasts only
// until the next call.
String TextOf(const I_Value& inValue) {
    String text;
    inValue.AppendString(text);
    return text;
}

/// The foreign key of the table over that one field alone.
const I_Constraint* FindSingleForeignKey(I_TableEx& ioTable, const I_FieldEx& inField) {
    // Positions of constraints and of their fields both count from 1. A foreign key over several
    // fields does not match, even if this field is one of them. The pointer returned holds no
    // reference, so it is good only while the table keeps the constraint.
    I_Constrainable& constraints = ioTable.get_Constrainable();
    for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
        const smart_ptr<I_Constraint> constraint = constraints.get_Constraint(position);
        if (constraint && constraint->get_Kind() == EConstraintKind::kForeignKey &&
            constraint->get_FieldCount() == 1 && constraint->get_Field(1) == &inField) {
            return constraint.get();
        }
    }
    return nullptr;
}

/// Whether ALTER TABLE ... MODIFY can declare the field again and lose nothing: it drops the column's keys,
/// its index and the table's checks on it, and refuses a column of a compound index.
bool CanBeDeclaredAgain(I_TableEx& ioTable, I_FieldEx& inField) {
    const I_Constraint* key = ioTable.get_PrimaryKey();
    // These are the things of the column that the MODIFY form must not meet. An index is
    // acceptable only where it is there for the foreign key alone, because the key that WriteLink
    // declares again makes that index anew.
    if (inField.get_Unique() || inField.get_IsMethod() || inField.get_Identity() ||
        (key && key->IsOnField(inField)) || FindFieldConstraint(inField, EConstraintKind::kIndex) ||
        (inField.get_Indexed() && !IsIndexedForForeignKeyAlone(inField))) {
        return false;
    }
    I_Constrainable& constraints = ioTable.get_Constrainable();
    for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
        // Any check of the table decides against MODIFY, without a look at which columns its
        // condition reads. This errs towards the ADD CONSTRAINT form in WriteLink, which leaves
        // the column as it stands.
        if (constraints.get_Constraint(position)->get_Kind() == EConstraintKind::kCheck) {
            return false;
        }
    }
    for (std::uint16_t position = 1; position <= ioTable.get_CompoundIndexCount(); ++position) {
        // An index over several fields counts as soon as this field is one of them, whatever its
        // position in the index.
        if (ioTable.get_CompoundIndex(position)->get_DependsOn(inField)) {
            return false;
        }
    }
    return true;
}

/// Whether a UNIQUE constraint, not the primary key, covers the field alone.
bool HasUniqueConstraint(I_FieldEx& inField) {
    I_Constrainable& constraints = inField.get_TablePtr()->get_Constrainable();
    for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
        const smart_ptr<I_Constraint> constraint = constraints.get_Constraint(position);
        if (constraint && constraint->get_Kind() == EConstraintKind::kUnique &&
            constraint->get_FieldCount() == 1 && constraint->get_Field(1) == &inField) {
            return true;
        }
    }
    return false;
}

/// The text whose UTF-8 the part holds; a part that holds no UTF-8 has no text that SQL could give.
void AppendBinaryKeyPart(const I_Value& inPart, const String& inStore, String& ioKey) {
    const I_Value::Bytes bytes = inPart.get_Data();
    const std::string_view utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const String text(utf8);
    // The round trip is the test: bytes that are no UTF-8 do not come back the same after decoding
    // and encoding. The single byte 0xFF, for instance, occurs in no UTF-8 text, so a part that
    // holds it is refused.
    if (text.toUtf8() != utf8) {
        throw xFeatureError(
            ERR_FEATURE_NOT_SUPPORTED,
            String("SQL dump of a binary key part that is no UTF-8 text in the key-value store ") + inStore);
    }
    ioKey += text.view();
}

}  // namespace

// The database behind ioDatabase must implement I_DatabaseEx, since the reference is bound here
// once for the whole dump. Both references are borrowed, so the database has to outlive the
// dumper. An empty encoding means that no converter is asked in StandInsOfNul.
Dumper_SQL::Dumper_SQL(I_SqlDatabase& ioDatabase, EDumpData inData, std::string inEncoding)
    : mSqlDatabase(ioDatabase),
      mDatabase(*QueryAs<I_DatabaseEx>(ioDatabase.get_Database().get())),
      mData(inData),
      mEncoding(std::move(inEncoding)) {}

// Delegates to the constructor for a database and then sets mTable. A non-null mTable is what the
// other methods test to tell the dump of one table from that of a database.
Dumper_SQL::Dumper_SQL(I_SqlDatabase& ioDatabase, I_TableEx& ioTable, EDumpData inData,
                       std::string inEncoding)
    : Dumper_SQL(ioDatabase, inData, std::move(inEncoding)) {
    mTable = &ioTable;
}

// The primitives

void Dumper_SQL::WriteNewLine(unsigned inCount) {
    for (unsigned i = 0; i < inCount; ++i) {
        mBuffer.append(u"\r\n");
    }
}

// Writes one line for each item, with a tab before and a separator after it. With three items, the
// first two lines end in inBetween and the third in inAfterLast; with none, nothing is written.
// The callback gets an index from 0 and must append to mBuffer.
template <class WriteItem>
void Dumper_SQL::WriteLines(std::size_t inCount, std::string_view inBetween, std::string_view inAfterLast,
                            WriteItem inWriteItem) {
    for (std::size_t i = 0; i < inCount; ++i) {
        Write("\t");
        inWriteItem(i);
        Write(i + 1 < inCount ? inBetween : inAfterLast);
        WriteNewLine();
    }
}

// The quote is chosen so that the name needs no escaping: a name that holds a double quote goes
// between grave accents, any other between double quotes. A name with both kinds fits neither, so
// the dump is refused.
void Dumper_SQL::WriteName(std::u16string_view inName) {
    const bool hasDouble = inName.find(u'"') != std::u16string_view::npos;
    const bool hasGrave = inName.find(u'`') != std::u16string_view::npos;
    if (hasDouble && hasGrave) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                            String("SQL dump of a name with both kinds of quotes: ") + String(inName));
    }
    const char16_t quote = hasDouble ? u'`' : u'"';
    mBuffer.push_back(quote);
    mBuffer.append(inName);
    mBuffer.push_back(quote);
}

std::u16string Dumper_SQL::QuotedName(std::u16string_view inName) {
    std::u16string name;
    // The output gathered so far is parked in name while WriteName fills the emptied mBuffer; the
    // second swap puts the output back and leaves the quoted name in name. This works only because
    // WriteName does not flush.
    std::swap(name, mBuffer);
    WriteName(inName);
    std::swap(name, mBuffer);
    return name;
}

void Dumper_SQL::WriteStringLiteral(std::u16string_view inText) {
    // The lexer ends every literal at a NUL: a record's text stands with a character that it lacks in the
    // place of each, which REPLACE turns back, and where only a literal may stand the dump is refused rather
    // than written to fail there and take the rest of the script along.
    if (inText.find(u'\0') != std::u16string_view::npos) {
        if (!mIsInRecords) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "SQL dump of a text that holds a NUL character");
        }
        return WriteTextWithNuls(inText);
    }
    // The lexer reads a backslash before a quote or a backslash as an escape, so both are doubled: a text
    // that ends in a backslash, or holds one before a quote, would otherwise run on past its closing quote.
    const std::size_t escapes = CountUnit(inText, u'\'') + CountUnit(inText, u'\\');
    // The room is taken in one step and then filled through a raw pointer, which stays good
    // because nothing else grows mBuffer meanwhile. The text it's has 4 units and one quote to
    // double, so it takes 4 + 1 + 2 = 7 units.
    const std::size_t at = mBuffer.size();
    mBuffer.resize(at + inText.size() + escapes + 2);
    char16_t* out = mBuffer.data() + at;
    *out++ = u'\'';
    // Both kinds of unit that need doubling were counted above, so a count of 0 allows the text to
    // be copied as one block.
    if (escapes == 0) {
        std::memcpy(out, inText.data(), inText.size() * sizeof(char16_t));
        out += inText.size();
    } else {
        for (const char16_t unit : inText) {
            *out++ = unit;
            if (unit == u'\'' || unit == u'\\') {
                *out++ = unit;
            }
        }
    }
    *out = u'\'';
}

void Dumper_SQL::WriteTextWithNuls(std::u16string_view inText) {
    // A character that the text lacks, which any text of less than 6,400 units has where the encoding
    // carries the private use area, and any of less than 29 where it carries only the controls.
    const std::set<char16_t> units(inText.begin(), inText.end());
    const std::vector<char16_t>& standIns = StandInsOfNul();
    const auto found =
        std::ranges::find_if(standIns, [&](char16_t inUnit) { return !units.contains(inUnit); });
    if (found == standIns.end()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "SQL dump of a text that holds a NUL character");
    }
    const char16_t stand = *found;
    std::u16string text(inText);
    std::replace(text.begin(), text.end(), u'\0', stand);
    Write("REPLACE(");
    WriteStringLiteral(text);
    Write(", ");
    WriteStringLiteral(std::u16string_view(&stand, 1));
    Write(", CHR(0))");
}

namespace {

/// Whether the converter has a character for the unit; no converter writes plain UTF-16, which has all.
bool Carries(const I_Converter* inConverter, char16_t inUnit) {
    if (!inConverter) {
        return true;
    }
    std::string bytes;
    try {
        // The answer is found by trying. The caller must have set the converter to refuse what it
        // cannot map, as StandInsOfNul does; otherwise a substituted character would pass for one
        // that the encoding carries.
        inConverter->FromUnicode(std::u16string_view(&inUnit, 1), bytes);
    } catch (const xValueError& error) {
        // The refusal of a character that the encoding lacks is the answer.
        if (error.get_ErrorCode() != ERR_INVALID_CHARACTER_SET) {
            throw;
        }
        return false;
    }
    return true;
}

}  // namespace

// The list is made when the first text with a NUL turns up, and is kept for the rest of the dump;
// an empty list means that it is not made yet. Its order is the order of preference, as
// WriteTextWithNuls takes the first unit that the text lacks.
const std::vector<char16_t>& Dumper_SQL::StandInsOfNul() {
    if (!mStandIns.empty()) {
        return mStandIns;
    }
    std::unique_ptr<I_Converter> converter;
    if (!mEncoding.empty()) {
        converter = CreateConverter(mEncoding.c_str());
        // Without this setting Carries would have no refusal to go by.
        converter->put_Unmappable(EUnmappable::kRefuse);
    }
    // The private use area, which no text is likely to hold, where the encoding has it; the encodings that
    // lack it, as ISO-8859-1 does, have the controls, of which those that end lines or are tabs are left to
    // the texts.
    if (Carries(converter.get(), u'\uE000')) {
        for (char16_t unit = u'\uE000'; unit <= u'\uF8FF'; ++unit) {
            mStandIns.push_back(unit);
        }
    }
    const auto addControl = [&](char16_t inUnit) {
        if (inUnit != u'\t' && inUnit != u'\n' && inUnit != u'\r' && Carries(converter.get(), inUnit)) {
            mStandIns.push_back(inUnit);
        }
    };
    // The loop starts at 1 because 0 is the very character to be replaced. The 31 controls below
    // 0x20 less tab, line feed and carriage return are 28, and 0x7F makes 29, as far as the
    // encoding carries them.
    for (char16_t unit = 1; unit < 0x20; ++unit) {
        addControl(unit);
    }
    addControl(0x7F);
    return mStandIns;
}

// The view points into mText, which each call clears and fills again. Use it up before the next
// call; two results cannot be held side by side.
std::u16string_view Dumper_SQL::TextOfValue(const I_Value& inValue) {
    mText.clear();
    inValue.AppendString(mText);
    return mText.view();
}

// A line break inside a name would end the SQL comment, and the remainder of the name would be
// read as a statement. Both line break characters therefore become blanks, one for one.
void Dumper_SQL::WriteComment(std::u16string_view inText) {
    for (const char16_t unit : inText) {
        mBuffer.push_back(unit == u'\r' || unit == u'\n' ? u' ' : unit);
    }
}

void Dumper_SQL::WriteStatementText(std::u16string_view inText, std::u16string_view inName) {
    // The object runs the first statement of its text, and the script takes no more of it: what a host or an
    // XML dump stored after that statement would run in the load as statements of their own.
    const std::string utf8 = String(inText).toUtf8();
    std::string_view statement = utf8;
    bool isWhole = true;
    const std::vector<std::string_view> statements = SplitSqlScript(utf8);
    if (!statements.empty()) {
        const std::string_view first = statements.front();
        // The first statement is a view into utf8, so the difference of the pointers is the offset
        // of its end. The cut below starts at offset 0 and not at the statement, which keeps
        // whatever stands before it.
        const auto end = static_cast<std::size_t>(first.data() + first.size() - utf8.data());
        // The text is cut only if another token follows the first statement. Where the lexer finds
        // nothing but the end, the text goes out whole.
        if (ZLexer(std::string_view(utf8).substr(end)).GetNextToken().type != Tok::EOF_) {
            statement = std::string_view(utf8).substr(0, end);
            isWhole = false;
        }
    }
    const std::string named = inName.empty() ? std::string(statement) : NamedDefinition(statement, inName);
    Write(String(named).view());
    // A whole text gets a semicolon unless it has one at its end. After a cut none is added: the
    // code counts on the piece from SplitSqlScript reaching as far as what ended the statement.
    Write(!isWhole || named.ends_with(';') ? " " : "; ");
}

std::string Dumper_SQL::NamedDefinition(std::string_view inStatement, std::u16string_view inName) {
    // A view's or a routine's text keeps the statement that made it, or last altered a view, under the name
    // it had then: run as it stands, a renamed one's would make another, and an ALTER VIEW none.
    ZLexer lexer(inStatement);
    const ZToken verb = lexer.GetNextToken();
    if (verb.type != Tok::LITERAL_create && verb.type != Tok::LITERAL_alter) {
        return std::string(inStatement);
    }
    const auto isKind = [](int inType) {
        return inType == Tok::LITERAL_view || inType == Tok::LITERAL_procedure ||
               inType == Tok::LITERAL_function;
    };
    ZToken token = lexer.GetNextToken();
    // Up to four words may stand between the verb and the kind of object, and they are passed over
    // without a look at what they say. If the kind is not found by then, the text is returned as
    // it came.
    for (int words = 0; words < 4 && !isKind(token.type) && token.type != Tok::EOF_; ++words) {
        token = lexer.GetNextToken();
    }
    // Only views are rewritten from ALTER to CREATE. An ALTER of a procedure or function, like a
    // statement of another kind, keeps its text.
    if (!isKind(token.type) || (verb.type == Tok::LITERAL_alter && token.type != Tok::LITERAL_view)) {
        return std::string(inStatement);
    }
    const ZToken name = lexer.GetNextToken();
    if (name.type == Tok::EOF_ || name.source.empty()) {
        return std::string(inStatement);
    }
    std::string_view written = name.source;
    // A qualified name is taken as one piece. The copy named ahead looks past each dot, and lexer
    // catches up only when another part follows. For a.b.c, written grows from a to a.b and then
    // to the whole name, always as one view into inStatement.
    for (ZLexer ahead = lexer; ahead.GetNextToken().type == Tok::DOT;) {
        const ZToken part = ahead.GetNextToken();
        if (part.type == Tok::EOF_) {
            break;
        }
        written = std::string_view(written.data(), part.source.data() + part.source.size() - written.data());
        lexer = ahead;
    }
    // The name is brought to its plain form before the comparison: the outer quotes come off and a
    // doubled quote inside becomes a single one. Only this copy changes; written still marks the
    // place in the statement that may be replaced.
    std::string unquoted(written);
    if (const char quote = unquoted.front(); (quote == '"' || quote == '`') && unquoted.size() >= 2) {
        unquoted = unquoted.substr(1, unquoted.size() - 2);
        const std::string doubled(2, quote);
        // After one quote of a pair is erased, the search goes on behind the other, so the kept
        // quote is not paired again. Four quotes in a row thus become two.
        for (std::size_t at = unquoted.find(doubled); at != std::string::npos;
             at = unquoted.find(doubled, at + 1)) {
            unquoted.erase(at, 1);
        }
    }
    const bool isAlter = verb.type == Tok::LITERAL_alter;
    // A CREATE that already bears the name, by the database's own rule for letter case, goes out
    // untouched and keeps its spelling. An ALTER goes on even when the name agrees, because its
    // verb has to change.
    if (!isAlter &&
        StringCompare(String(unquoted).view(), inName, mDatabase.get_IdentsCaseSensitive()) == 0) {
        return std::string(inStatement);
    }
    // The tokens are views into inStatement, so pointer differences are byte offsets in it. This
    // holds only while the lexer reads that very text and not a copy of it.
    const auto offset = [&](std::string_view inPart) {
        return static_cast<std::size_t>(inPart.data() - inStatement.data());
    };
    std::string named;
    // For an ALTER the verb is replaced and everything between it and the name is kept: ALTER VIEW
    // v AS and so on, for a view now named w, becomes CREATE VIEW "w" AS and so on. A CREATE is
    // copied unchanged up to its name.
    if (isAlter) {
        named = "CREATE";
        named += inStatement.substr(offset(verb.source) + verb.source.size(),
                                    offset(written) - offset(verb.source) - verb.source.size());
    } else {
        named = inStatement.substr(0, offset(written));
    }
    named += String(QuotedName(inName)).toUtf8();
    named += inStatement.substr(offset(written) + written.size());
    return named;
}

void Dumper_SQL::WriteHead(std::u16string_view inName, std::string_view inWhat) {
    Write("-- Dump for '");
    WriteComment(inName);
    Write("' ");
    Write(inWhat);
    WriteNewLine();
    Write(kRule);
    WriteNewLine();
    Write(";");
    WriteNewLine(2);
}

// Called after statements and records, but passes the text on only once a full block has gathered,
// so the sink is not bothered with small pieces. It must not run while mBuffer is swapped out, or
// a piece under construction would land in the script.
void Dumper_SQL::Flush() {
    if (mBuffer.size() >= TextSink::kBlockUnits) {
        mSink->Write(mBuffer);
        mBuffer.clear();
    }
}

// The dump

void Dumper_SQL::DoDump(const I_Location& inTarget) {
    // Comes before the sink is created, so content that the check refuses stops the dump before
    // any target is opened.
    CheckDumpable();
    // The values of a foreign key to an identity field are the RecIDs of their records, which the load
    // renumbers: a dump writes them as ranks, as it does pointers, a table's dump too.
    for (I_Link* link : GetLinksForDump(mDatabase)) {
        const auto* values = QueryAs<I_LinkOnValues>(link);
        if (link->get_Kind() == ELinkKind::kOnValues && values && values->get_FieldCount() == 1 &&
            values->get_KeyField(1)->get_Identity()) {
            // Table 1 of a link holds the key that is referred to, table 2 the field that refers
            // to it. The map leads from the referring field to the table whose RecIDs it holds; it
            // must be complete before the records are written, because RecordsNamedBy looks here
            // first.
            if (auto* keyTable = QueryAs<I_TableEx>(link->GetTable(1))) {
                mIdentityKeys[values->get_PtrField(1)] = keyTable;
            }
        }
    }
    // No literal of the dialect names a character by its code, so one that the encoding lacks would come
    // back as another: the dump is refused rather than written so.
    TextSink sink(inTarget, mEncoding, EUnmappable::kRefuse);
    mSink = &sink;
    // Stays empty unless a location for it was given. From here on, a non-null mSideFile is what
    // tells ReadOf and WriteFieldValue that long values may leave the script.
    std::optional<TextSink> sideFile;
    if (mSideFileOptions.mLocation) {
        // Bytes only: the file bind reads texts as UTF-16 and binaries as they are.
        sideFile.emplace(*mSideFileOptions.mLocation, "UTF-16LE");
        mSideFile = &*sideFile;
    }
    // Goes straight to the sink, and so ahead of the text that is still being gathered in mBuffer.
    sink.WriteFileSignature();
    Write(kDumpFirstLine);
    WriteNewLine();
    Write(kRule);
    WriteNewLine();
    Write(";");
    WriteNewLine(2);
    switch (mData) {
        case EDumpData::kStructure:
            // The tables come first, and then what hangs on them. For a single table the second
            // call returns at once, as WriteTable has written its constraints already.
            DumpStructure();
            DumpDependentObjects();
            break;
        case EDumpData::kRecords:
            // Records alone go into tables that exist with their links, so values may have to wait
            // for the records they lead to; WaitingColumnsOf sees to that.
            DumpData();
            DumpLinkData(false);
            break;
        default:
            // The order carries the whole dump. Tables are made without their links, the records
            // go in, and only then come the indexes, constraints and links, so that no foreign key
            // can refuse a record whose partner is still to come. The pairs of the links come
            // last, since they need both the links and the records.
            DumpStructure();
            DumpData();
            DumpDependentObjects();
            DumpLinkData(false);
            break;
    }
    // Tells a whole dump from one that the end of its file cut short between two statements.
    WriteNewLine();
    Write(kDumpLastLine);
    WriteNewLine();
    // Flush keeps back whatever is short of a full block, so the rest must be written here, before
    // the commit.
    sink.Write(mBuffer);
    mBuffer.clear();
    if (mSideFile) {
        CommitWithSideFile(sink, *mSideFile);
        mSideFile = nullptr;
    } else {
        sink.Commit();
    }
    mSink = nullptr;
}

void Dumper_SQL::CommitWithSideFile(TextSink& ioScript, TextSink& ioSideFile) {
    // An earlier dump's script reads its own side file: until the new script is in place the old side file
    // waits under another name, and comes back when the switch fails.
    ioScript.Seal();
    // Both sinks are sealed before the old side file is moved, so a failure in either of these
    // calls leaves that file under its own name.
    ioSideFile.Seal();
    I_FileSystem& disk = GetFileSystem();
    const std::string sidePath = mSideFileOptions.mLocation->get_Path().toUtf8();
    const std::string aside = sidePath + ".was";
    const bool hasOld = disk.GetEntryKind(sidePath) == EEntryKind::kFile;
    if (hasOld) {
        disk.Rename(sidePath, aside);
    }
    try {
        // The side file goes first, so that the new script is not in place without the bytes that
        // its offsets point into.
        ioSideFile.Commit();
        ioScript.Commit();
    } catch (const xException&) {
        // The old side file comes back only while the new script is not in place. Once that is
        // committed, its offsets belong to the new side file, and the old one must not take that
        // place.
        if (hasOld && !ioScript.get_IsCommitted()) {
            disk.Rename(aside, sidePath);
        }
        throw;
    }
    if (hasOld) {
        disk.Remove(aside);
    }
}

// Looks ahead for content that the dialect cannot express, so that the refusal comes before any
// output. Other refusals, such as that of a name with both kinds of quotes, come up only while the
// text is being written.
void Dumper_SQL::CheckDumpable() {
    const auto checkTable = [](const I_TableEx& inTable) {
        for (I_FieldEx* field : GetFieldsForDump(inTable)) {
            if (field->get_Type() == EValueType::kJSONB) {
                throw xFeatureError(
                    ERR_FEATURE_NOT_SUPPORTED,
                    String("SQL dump of the JSONB field ") + inTable.get_Name() + "." + field->get_Name());
            }
        }
    };
    const auto checkStores = [](std::span<const smart_ptr<I_KeyValueEx>> inStores) {
        for (const smart_ptr<I_KeyValueEx>& store : inStores) {
            // A temporary store is left out of the script.
            if (store->get_IsTemporary()) {
                continue;
            }
            const smart_ptr<I_KeyValueIterator> pair = store->CreateIterator();
            // First tells whether there is a pair at all, so an empty store ends the loop at once.
            // The values are read here for NULL alone and are read again when WriteKeyValueData
            // writes them.
            for (bool has = pair->First(); has; has = pair->Next()) {
                if (pair->GetValue() == nullptr || pair->GetValue()->get_IsNull()) {
                    throw xFeatureError(
                        ERR_FEATURE_NOT_SUPPORTED,
                        String("SQL dump of a NULL value in the key-value store ") + store->get_Name());
                }
            }
        }
    };
    // The dump of one table answers only for its own fields and stores, and for the stores only if
    // records are wanted. Links, views and the stores of the database are not part of such a
    // script, so the method returns before them.
    if (mTable) {
        checkTable(*mTable);
        if (mData != EDumpData::kStructure) {
            checkStores(mTable->get_KeyValues());
        }
        return;
    }
    for (I_TableEx* table : GetTablesForDump(mDatabase)) {
        checkTable(*table);
        checkStores(table->get_KeyValues());
    }
    for (I_Link* link : GetLinksForDump(mDatabase)) {
        // No statement of the dialect makes a foreign key over several fields.
        const auto* values = QueryAs<I_LinkOnValues>(link);
        if (link->get_Kind() == ELinkKind::kOnValues && (!values || values->get_FieldCount() != 1)) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                                String("SQL dump of the link over several fields ") + link->get_Name());
        }
        // A link gives its stores one by one, by positions that count from 1, while checkStores
        // takes a span; hence the list made here.
        std::vector<smart_ptr<I_KeyValueEx>> linkStores;
        for (std::uint32_t position = 1; position <= link->get_KeyValueCount(); ++position) {
            if (smart_ptr<I_KeyValueEx> store = QueryAs<I_KeyValueEx>(link->get_KeyValue(position).get())) {
                linkStores.push_back(std::move(store));
            }
        }
        checkStores(linkStores);
    }
    // The object model lets a view hide a table of its name, which no statement of the dialect can make.
    if (mData != EDumpData::kRecords) {
        for (I_View* view : GetViewsForDump(mDatabase)) {
            if (mDatabase.FindTable(view->get_Name())) {
                throw xFeatureError(
                    ERR_FEATURE_NOT_SUPPORTED,
                    String("SQL dump of the view ") + view->get_Name() + ", which has the name of a table");
            }
        }
    }
    std::vector<smart_ptr<I_KeyValueEx>> stores;
    for (const smart_ptr<I_KeyValueEx>& store : mDatabase.get_KeyValues()) {
        stores.push_back(store);
    }
    checkStores(stores);
}

void Dumper_SQL::DumpStructure() {
    if (mTable) {
        WriteTable(*mTable);
        return;
    }
    DumpDatabase();
    std::vector<smart_ptr<I_KeyValueEx>> stores;
    for (const smart_ptr<I_KeyValueEx>& store : mDatabase.get_KeyValues()) {
        stores.push_back(store);
    }
    // An empty owner kind says that the stores belong to the database itself. They get no FOR
    // clause, and their key structure is written instead.
    WriteKeyValues(stores, "", u"");
    WriteSequences();
    // Types come before tables, because a column of an enum type is declared by the name of its
    // type.
    WriteTypes();
    for (I_StoredProcedure* procedure : GetProceduresForDump(mDatabase)) {
        // Procedures that are no functions get no empty version; their one definition is written
        // by DumpDependentObjects.
        if (!procedure->get_IsUDF()) {
            continue;
        }
        // A body may call a function made later, and a table's method or check may call any of them:
        // each gets an empty one first, and its own at the end.
        WriteNewLine();
        Write("-- Dump with empty body for '");
        WriteComment(procedure->get_Name());
        Write("' UDF");
        WriteNewLine();
        Write(kRule);
        WriteNewLine();
        Write(";");
        WriteNewLine(2);
        Write("CREATE FUNCTION ");
        WriteName(procedure->get_Name());
        // The empty parameter list and the LONG result are only a filling. DumpDependentObjects
        // writes a DROP FUNCTION and then the real definition, so the true signature need not be
        // known here.
        Write("() RETURNS LONG BEGIN END; ");
        WriteNewLine(4);
        Flush();
    }
    for (I_TableEx* table : GetTablesForDump(mDatabase)) {
        WriteTable(*table);
    }
}

void Dumper_SQL::DumpData() {
    if (mTable) {
        WriteNewLine();
        // The loading database's own four settings are saved in script variables before they are
        // changed. DumpLinkData(false), the last step of a table's records, writes the statements
        // that set them back from the same variables.
        for (const std::string_view setting : kTableDumpSettings) {
            Write("SET @__");
            Write(setting);
            Write(" = GET PROPERTY ");
            Write(setting);
            Write(" OF DATABASE;");
            WriteNewLine();
        }
        // The names in this query must stand in the order of kTableDumpSettings, because the loop
        // below pairs them by position alone: column 1 is DateTimeFormat and column 4 is
        // KeyDelimiter.
        const smart_ptr<I_Cursor> settings = mSqlDatabase.SqlSelect(
            "GET PROPERTY DateTimeFormat, DateSeparator, TimeSeparator, KeyDelimiter OF DATABASE");
        settings->NextRecord();
        std::uint16_t column = 0;
        for (const std::string_view setting : kTableDumpSettings) {
            Write("SET PROPERTY ");
            Write(setting);
            Write(" OF DATABASE TO \t");
            WriteStringLiteral(ReadFieldContent(*settings->get_Field(++column))->get_String().view());
            Write(";");
            WriteNewLine();
        }
        WriteTableData(*mTable);
    } else {
        for (const smart_ptr<I_KeyValueEx>& store : mDatabase.get_KeyValues()) {
            if (!store->get_IsTemporary()) {
                WriteKeyValueData(*store, "", u"", {});
            }
        }
        const std::vector<I_TableEx*> tables = GetUserTablesForDump(mDatabase);
        // Only a dump of records alone needs to know which table comes after which. The places
        // must be complete before FindNamedTables runs, since it takes only tables that have one,
        // and before the first table is written, since WaitingColumnsOf compares them.
        if (mData == EDumpData::kRecords) {
            for (std::size_t place = 0; place < tables.size(); ++place) {
                mDataOrder[tables[place]] = place;
            }
            FindNamedTables(tables);
        }
        for (I_TableEx* table : tables) {
            WriteTableData(*table);
        }
        // WriteTableData has put the tables on this list whose records lead to tables written
        // after them. All INSERTs are in the script now, so the UPDATEs can name any of those
        // records.
        for (I_TableEx* table : mLaterTables) {
            WriteWaitingValues(*table, ColumnsOf(*table), true);
        }
    }
    Write(" ");
}

void Dumper_SQL::DumpDependentObjects() {
    // A table's dump has its constraints from WriteTable already, and its script makes no links,
    // views, routines or triggers.
    if (mTable) {
        return;
    }
    // The records of system tables are written here, because DumpData goes through the user tables
    // only.
    for (I_TableEx* table : GetSystemTablesForDump(mDatabase)) {
        WriteTableData(*table);
    }
    // Must come before WriteLink makes the foreign keys, so that the indexes the source declared
    // are there when the keys arrive. WriteTableConstraints passes the same fields by, which keeps
    // an index from being made twice.
    WriteForeignKeyIndexes();
    const std::vector<I_TableEx*> tables = GetTablesForDump(mDatabase);
    // A foreign key needs the UNIQUE constraint of the field it refers to.
    if (!tables.empty()) {
        Write("-- Constraints and Indexes --");
        WriteNewLine();
        Write(kRule);
        WriteNewLine(2);
        Write(";");
        WriteNewLine();
        for (I_TableEx* table : tables) {
            WriteTableConstraints(*table);
        }
    }
    for (I_Link* link : GetLinksForDump(mDatabase)) {
        WriteLink(*link);
    }
    // System links have just been made, and their records were written above, so their pairs can
    // follow here. The pairs of the other links are written by the last call in DoDump.
    DumpLinkData(true);
    for (I_View* view : GetViewsForDump(mDatabase)) {
        WriteNewLine();
        WriteHead(view->get_Name(), "view");
        WriteStatementText(view->get_SqlText().view(), view->get_Name().view());
        WriteNewLine(3);
        // A view's properties are set as a table's.
        WritePropertySet(*view, "TABLE", QuotedName(view->get_Name().view()));
        Flush();
    }
    for (I_StoredProcedure* procedure : GetProceduresForDump(mDatabase)) {
        WriteNewLine();
        WriteHead(procedure->get_Name(), "stored procedure");
        // DumpStructure has made the function with an empty body, so it must go before the real
        // definition can take its name. A plain procedure has no such forerunner.
        if (procedure->get_IsUDF()) {
            WriteNewLine();
            Write("DROP FUNCTION ");
            WriteName(procedure->get_Name());
            Write("; ");
            WriteNewLine();
        }
        WriteStatementText(procedure->get_SqlText().view(), procedure->get_Name().view());
        WriteNewLine(3);
        WritePropertySet(*procedure, "PROCEDURE", QuotedName(procedure->get_Name().view()));
        Flush();
    }
    // In a dump with records, the INSERT INTO statements stand before this point in the script, so
    // creating the triggers only now keeps them from firing for those records.
    for (I_Trigger* trigger : GetTriggersForDump(mDatabase)) {
        WriteNewLine();
        WriteHead(trigger->get_Name(), "trigger");
        WriteStatementText(trigger->get_SqlText().view());
        WriteNewLine();
        // Being disabled is a state of the trigger and no part of its text, so it takes a
        // statement of its own right after the creation.
        if (!trigger->get_IsEnabled()) {
            Write("ALTER TRIGGER ");
            WriteName(trigger->get_Name());
            Write(" DISABLE; ");
            WriteNewLine();
        }
        WriteNewLine(2);
        WritePropertySet(*trigger, "TRIGGER", QuotedName(trigger->get_Name().view()));
        Flush();
    }
}

void Dumper_SQL::DumpLinkData(bool inSystemLinks) {
    // Nothing of a link is written for a single table. This is instead the place where the loading
    // database gets back the settings that DumpData saved in the variables.
    if (mTable) {
        for (const std::string_view setting : kTableDumpSettings) {
            Write("SET PROPERTY ");
            Write(setting);
            Write(" OF DATABASE TO @__");
            Write(setting);
            Write(";");
            WriteNewLine();
        }
        return;
    }
    for (I_Link* link : GetLinksForDump(mDatabase)) {
        // One call writes one of two groups: the system links when DumpDependentObjects asks, the
        // others when DoDump does.
        if (link->get_IsSystem() != inSystemLinks) {
            continue;
        }
        if (link->get_Kind() == ELinkKind::kBinary) {
            WriteNewLine(2);
            WriteHead(link->get_Name(), "link data");
            WriteLinkRecords(*link);
        }
        // The order of the two sides is the order of the first two parts in the keys of the link's
        // stores. A side may be null, and WriteKeyValueData then writes that part of the key as it
        // stands.
        I_TableEx* const sides[] = {QueryAs<I_TableEx>(link->GetTable(1)),
                                    QueryAs<I_TableEx>(link->GetTable(2))};
        for (std::uint32_t position = 1; position <= link->get_KeyValueCount(); ++position) {
            if (auto* store = QueryAs<I_KeyValueEx>(link->get_KeyValue(position).get());
                store && !store->get_IsTemporary()) {
                WriteKeyValueData(*store, "LINK", link->get_Name().view(), sides);
            }
        }
        WriteNewLine();
        Flush();
    }
}

// The database and its settings

void Dumper_SQL::DumpDatabase() {
    Write("-- Create database");
    WriteNewLine();
    Write("-- Note - the database creation will be skipped in case of database exists");
    WriteNewLine();
    Write("-- But SET PROPERTY will be applied anyway");
    WriteNewLine();
    Write(kRule);
    WriteNewLine();
    Write(";");
    WriteNewLine(2);
    std::u16string name(mDatabase.get_Name().view());
    // The name is cut at its first dot, so a database named sales.db is created, and later used,
    // as sales.
    if (const std::size_t dot = name.find(u'.'); dot != std::u16string::npos) {
        name.resize(dot);
    }
    Write("CREATE DATABASE IF NOT EXISTS ");
    WriteName(name);
    Write(" WITH ");
    WriteNewLine();
    // One query fetches all settings, and its columns come back in the order of kDatabaseSettings.
    // The list of names and the list of values below follow the same order, which is all that ties
    // a value to its name. After the loop the last comma and blank are cut off, hence the 2.
    std::string query = "GET PROPERTY ";
    for (const std::string_view setting : kDatabaseSettings) {
        query.append(setting).append(", ");
    }
    query.resize(query.size() - 2);
    query += " OF DATABASE";
    const smart_ptr<I_Cursor> values = mSqlDatabase.SqlSelect(String(query));
    values->NextRecord();
    Write("SET PROPERTY ");
    WriteNewLine();
    for (std::size_t i = 0; i < std::size(kDatabaseSettings); ++i) {
        Write("\t\"");
        Write(kDatabaseSettings[i]);
        Write(i + 1 < std::size(kDatabaseSettings) ? "\", " : "\" ");
        WriteNewLine();
    }
    Write("of DATABASE  TO ");
    WriteNewLine();
    for (std::size_t i = 0; i < std::size(kDatabaseSettings); ++i) {
        Write("\t");
        // Cursor fields count from 1 while the array counts from 0, hence i + 1.
        const smart_ptr<I_Value> value =
            ReadFieldContent(*values->get_Field(static_cast<std::uint16_t>(i + 1)));
        WriteStringLiteral(value->get_String().view());
        if (i + 1 < std::size(kDatabaseSettings)) {
            Write(", ");
            WriteNewLine();
        }
    }
    Write(";");
    WriteNewLine(3);
    WritePropertySet(mDatabase, "DATABASE", u"");
    Write(";");
    WriteNewLine(3);
    // Everything after this must go into the database that the script has just made, so it is
    // written with the same shortened name.
    Write("USE ");
    WriteName(name);
    Write(";");
    WriteNewLine(3);
    Flush();
}

// Writes only the settings that the object has of its own; for the others nothing is written, so
// the loaded object is not tied to values that the source object did not set itself. For a field,
// inObjectText is the quoted table name, a dot and the quoted field name.
void Dumper_SQL::WriteOwnSettings(I_Unknown& inObject, std::string_view inKind,
                                  std::u16string_view inObjectText) {
    const auto* locale = QueryAs<I_Localizable>(&inObject);
    if (!locale || !locale->get_HasOwnSettings()) {
        return;
    }
    std::vector<std::pair<std::string_view, std::u16string>> settings;
    if (locale->get_HasOwnLocale()) {
        settings.emplace_back("LocaleName", std::u16string(String(locale->get_LocaleName()).view()));
    }
    if (locale->get_HasOwnStorageEncoding()) {
        settings.emplace_back("StorageEncoding", std::u16string(locale->get_StorageEncoding().view()));
    }
    for (int attribute = 0; attribute < kColAttributeCount; ++attribute) {
        const auto which = static_cast<EColAttribute>(attribute);
        if (locale->get_HasOwnCollationAttribute(which)) {
            settings.emplace_back(
                kCollationSettings[attribute],
                std::u16string(String(ColAttribValue2String(locale->get_CollationAttribute(which))).view()));
        }
    }
    // The general answer above may be yes though none of the groups asked here has an entry.
    // Without this test the statement would go out with empty lists.
    if (settings.empty()) {
        return;
    }
    Write(inKind == "TABLE" ? "-- Table properties --" : "-- Field properties");
    WriteNewLine();
    Write(kRule);
    WriteNewLine(2);
    Write(";");
    WriteNewLine();
    Write("SET PROPERTY ");
    WriteNewLine();
    // Each item writes only its opening quote; the closing one is part of the separator. The last
    // name gets the quote without the comma.
    WriteLines(settings.size(), "\",", "\"", [&](std::size_t i) {
        Write("\"");
        Write(settings[i].first);
    });
    Write(" of ");
    Write(inKind);
    Write(" ");
    Write(inObjectText);
    Write(" TO ");
    WriteLines(settings.size(), ",", "; ", [&](std::size_t i) { WriteStringLiteral(settings[i].second); });
    WriteNewLine();
    Flush();
}

// Writes the stored properties of any object as one SET PROPERTY statement, or nothing if the
// object stores none. Names and values go out as two lists over the same span, so the load can
// pair them by position.
void Dumper_SQL::WritePropertySet(I_Unknown& inObject, std::string_view inKind,
                                  std::u16string_view inObjectText) {
    auto* storable = QueryAs<I_SchemaStorable>(&inObject);
    if (!storable) {
        return;
    }
    const std::span<const smart_ptr<I_Property>> properties =
        storable->get_StoredProperties().get_Properties();
    if (properties.empty()) {
        return;
    }
    Write("SET PROPERTY ");
    WriteNewLine();
    WriteLines(properties.size(), ", ", "",
               [&](std::size_t i) { WriteName(properties[i]->get_Name().view()); });
    Write("of ");
    Write(inKind);
    Write(" ");
    Write(inObjectText);
    Write(" TO ");
    WriteNewLine();
    WriteLines(properties.size(), ", ", "",
               [&](std::size_t i) { WriteStringLiteral(properties[i]->get_String().view()); });
    Write("; ");
    WriteNewLine(2);
    Flush();
}

// Stores

void Dumper_SQL::WriteKeyValues(std::span<const smart_ptr<I_KeyValueEx>> inStores,
                                std::string_view inOwnerKind, std::u16string_view inOwner) {
    // The flag also tells after the loop whether anything was written. A list that is empty, or
    // holds nothing but temporary stores, leaves neither a heading nor a blank line.
    bool isFirst = true;
    for (const smart_ptr<I_KeyValueEx>& store : inStores) {
        if (store->get_IsTemporary()) {
            continue;
        }
        if (isFirst) {
            Write("-- Create KeyValues");
            WriteNewLine();
            isFirst = false;
        }
        Write("CREATE ");
        Write(store->get_Compressed() ? "COMPRESSED KEYVALUE " : "KEYVALUE ");
        WriteName(store->get_Name().view());
        // A store of a table or a link is declared through its owner, without a key clause. Only a
        // store of the database itself, and only one of the kind with a key, states the structure
        // of its key.
        if (!inOwnerKind.empty()) {
            Write(" FOR ");
            Write(inOwnerKind);
            Write(" ");
            WriteName(inOwner);
        } else if (store->get_Kind() == EKeyValueKind::kWithKey) {
            Write(" WITH KEY( ");
            Write(KeyStructureToString(store->get_KeyStructure(), true).view());
            Write(" )");
        }
        Write(";");
        // No statement sets the properties of a store.
        if (auto* storable = QueryAs<I_SchemaStorable>(store.get());
            storable && storable->get_StoredProperties().get_Count() != 0) {
            LogWarning("SQL dump", String("The stored properties of the key-value store ") +
                                       store->get_Name() + " are left out: no statement sets them");
        }
    }
    if (!isFirst) {
        WriteNewLine();
    }
    Flush();
}

// The tables in inRecordTables are those whose RecIDs open the key: none for a store of the
// database, the table itself for a table's store, and both sides for a link's. Their order must be
// that of the key's parts.
void Dumper_SQL::WriteKeyValueData(I_KeyValueEx& ioStore, std::string_view inOwnerKind,
                                   std::u16string_view inOwner, std::span<I_TableEx* const> inRecordTables) {
    // A store takes only literals.
    const StValue literalsOnly(mIsInRecords, false);
    WriteNewLine(2);
    WriteHead(ioStore.get_Name().view(), "KeyValue data");
    const smart_ptr<I_KeyValueIterator> pair = ioStore.CreateIterator();
    const Guard guard = GuardOf(inRecordTables, "store", ioStore.get_Name().view());
    // The beginning that all pairs share is built once, with an empty text swapped in for mBuffer,
    // and is copied for each pair. It already holds the start of the guard, so each pair is tested
    // on its own when the script runs.
    Text prefix;
    std::swap(prefix, mBuffer);
    Write(guard.start);
    Write("KEYVALUE ");
    WriteName(ioStore.get_Name().view());
    if (!inOwnerKind.empty()) {
        Write(" OF ");
        Write(inOwnerKind);
        Write(" ");
        WriteName(inOwner);
    }
    Write(" INSERT ( ");
    std::swap(prefix, mBuffer);
    const char16_t delimiter = mDatabase.get_KeyDelimiter();
    // The key of a table's or a link's store begins with the RecIDs of its records, which the load renumbers:
    // they are written as ranks, one map for each part.
    std::vector<const PositionMap*> positions;
    for (I_TableEx* table : inRecordTables) {
        // A null entry keeps tables and key parts aligned by position, and marks a part that is to
        // be written as it stands.
        positions.push_back(table ? &PositionsOf(*table) : nullptr);
    }
    String key;
    for (bool has = pair->First(); has; has = pair->Next()) {
        Write(prefix);
        const I_Value& keyValue = *pair->GetKey();
        // A key's text must be what the load parses back into the same parts: a binary part was made of
        // the UTF-8 of its text, which KeyToString shows in hexadecimal.
        const auto* parts = QueryAs<I_ValueCompound>(const_cast<I_Value*>(&keyValue));
        if (parts) {
            key.clear();
            for (std::uint32_t part = 1; part <= parts->get_SubValueCount(); ++part) {
                if (part > 1) {
                    key += delimiter;
                }
                const I_Value& value = *parts->get_SubValue(part);
                if (part <= positions.size() && positions[part - 1]) {
                    // With records 1 and 3 left after a deletion, the map holds 0, 1, 0, 2. A key
                    // part of 3 is then written as 2, and a RecID that names no record, or lies
                    // beyond the map, as 0.
                    const PositionMap& map = *positions[part - 1];
                    const std::uint64_t recID = value.get_ULLong();
                    key.addULLong(recID < map.size() ? map[recID] : 0);
                } else if (value.get_Category() == EValueCategory::kBinary) {
                    AppendBinaryKeyPart(value, ioStore.get_Name(), key);
                } else {
                    value.AppendString(key);
                }
            }
        } else {
            // A key of a single value has no parts to renumber, so the store's own text form
            // serves.
            key = ioStore.KeyToString(keyValue);
        }
        WriteStringLiteral(key.view());
        Write(": ");
        WriteTypedLiteral(*pair->GetValue(), ioStore.get_Name().view());
        Write(" );");
        Write(guard.end);
        WriteNewLine();
        Flush();
    }
}

// Sequences and types

void Dumper_SQL::WriteSequences() {
    bool isFirst = true;
    for (std::uint32_t position = 1; position <= mDatabase.get_SequenceCount(); ++position) {
        const smart_ptr<I_Sequence> sequence = mDatabase.get_Sequence(position);
        if (!sequence || sequence->get_IsTemporary()) {
            continue;
        }
        if (isFirst) {
            Write("-- Create Sequences");
            WriteNewLine();
            isFirst = false;
        }
        Write("CREATE SEQUENCE ");
        WriteName(sequence->get_Name().view());
        Write(" INCREMENT ");
        // The cast picks the signed overload of WriteDecimal, so an increment below zero keeps its
        // sign.
        WriteDecimal(static_cast<std::int64_t>(sequence->get_IncrementValue()));
        Write(" MINVALUE ");
        WriteDecimal(static_cast<std::int64_t>(sequence->get_MinValue()));
        Write(" MAXVALUE ");
        WriteDecimal(static_cast<std::int64_t>(sequence->get_MaxValue()));
        Write(" START ");
        WriteDecimal(static_cast<std::int64_t>(sequence->get_StartValue()));
        if (sequence->get_IsCycled()) {
            Write(" CYCLE ");
        }
        if (sequence->get_IsAutoDropped()) {
            Write(" WITH AUTO DROP ");
        }
        Write(";");
        WriteNewLine();
        // CREATE SEQUENCE states only where the sequence starts. The current value needs this
        // call, or the loaded sequence would begin again and give out numbers that the source has
        // already used.
        Write("SELECT setval( ");
        WriteStringLiteral(sequence->get_Name().view());
        Write(", ");
        WriteDecimal(static_cast<std::int64_t>(sequence->get_CurrentValue()));
        Write(" ) ;");
        WriteNewLine(2);
        WritePropertySet(*sequence, "SEQUENCE", QuotedName(sequence->get_Name().view()));
    }
    if (!isFirst) {
        WriteNewLine();
    }
    Flush();
}

void Dumper_SQL::WriteTypes() {
    bool isFirst = true;
    for (const smart_ptr<I_Type>& type : mDatabase.get_Types()) {
        if (IsInternalTypeCategory(type->get_Category())) {
            continue;
        }
        const auto* idents = QueryAs<I_Type_Enumerated>(type.get());
        if (isFirst) {
            Write("-- Create Types");
            WriteNewLine();
            isFirst = false;
        }
        // Only enumerated types have a statement here; any other type that is not internal is
        // passed over.
        if (!idents) {
            continue;
        }
        Write("CREATE TYPE ");
        WriteName(type->get_Name().view());
        Write(" AS ENUM");
        // The capacity tells the two forms apart: 255 names give ENUM8 and 65535 give ENUM16. Any
        // other capacity leaves the bare word ENUM.
        if (idents->get_MaxIdentCount() == 255) {
            Write("8");
        } else if (idents->get_MaxIdentCount() == 65535) {
            Write("16");
        }
        const auto writeList = [&](const auto& inList) {
            Write("(");
            bool isFirstIdent = true;
            for (const String& ident : inList) {
                Write(isFirstIdent ? "\t" : ", \t");
                isFirstIdent = false;
                WriteStringLiteral(ident.view());
            }
            Write(")");
        };
        writeList(idents->get_IdentsList());
        // Each locale adds its own list after the basic one, in the same form but with its name
        // before it, as in 'de':('rot', 'blau').
        for (const String& locale : idents->get_Locales()) {
            Write(", ");
            WriteStringLiteral(locale.view());
            Write(":");
            writeList(idents->get_LocaleIdents(locale));
        }
        Write(";");
        WriteNewLine(2);
        WritePropertySet(*type, "TYPE", QuotedName(type->get_Name().view()));
    }
    if (!isFirst) {
        WriteNewLine();
    }
    Flush();
}

// Tables

void Dumper_SQL::WriteTable(I_TableEx& ioTable) {
    WriteNewLine();
    WriteHead(ioTable.get_Name().view(), "table");
    Write(ioTable.get_Storage()->get_TableKind() == ETableKind::kSystem ? "CREATE SYSTEM TABLE "
                                                                        : "CREATE TABLE ");
    WriteName(ioTable.get_Name().view());
    Write(" (");
    WriteNewLine();
    const std::vector<I_FieldEx*> fields = GetFieldsForDump(ioTable);
    const I_Constraint* key = ioTable.get_PrimaryKey();
    // A key over one field is declared with its column in the loop below. A key over several
    // fields leaves this null and is added by an ALTER TABLE once the table is there.
    const I_FieldEx* keyField = key && key->get_FieldCount() == 1 ? key->get_Field(1) : nullptr;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        WriteField(*fields[i]);
        if (fields[i] == keyField) {
            Write(" PRIMARY KEY ");
        }
        if (i + 1 < fields.size()) {
            Write(",");
            WriteNewLine();
        }
    }
    // A table without fields is still created with one column as a filling, which the ALTER TABLE
    // below drops again, so that the loaded table ends up without fields too.
    if (fields.empty()) {
        Write(" \"dumb\" boolean NOT NULL");
    }
    Write("); ");
    WriteNewLine(3);
    if (fields.empty()) {
        WriteNewLine();
        Write("ALTER TABLE ");
        WriteName(ioTable.get_Name().view());
        Write(" DROP \"dumb\"; ");
        WriteNewLine();
    }
    const std::u16string tableName = QuotedName(ioTable.get_Name().view());
    WriteOwnSettings(ioTable, "TABLE", tableName);
    WritePropertySet(ioTable, "TABLE", tableName);
    for (I_FieldEx* field : fields) {
        // The settings and properties of a field are addressed by table and field, each quoted on
        // its own with the dot outside the quotes.
        const std::u16string fieldName = tableName + u"." + QuotedName(field->get_Name().view());
        WriteOwnSettings(*field, "FIELD", fieldName);
        WritePropertySet(*field, "FIELD", fieldName);
    }
    if (key && key->get_FieldCount() > 1 && !key->get_IsTemporary()) {
        Write("ALTER TABLE ");
        WriteName(ioTable.get_Name().view());
        Write(" ADD CONSTRAINT ");
        WriteName(key->get_Name().view());
        Write(" PRIMARY KEY( ");
        for (std::uint16_t position = 1; position <= key->get_FieldCount(); ++position) {
            if (position > 1) {
                Write(",");
            }
            WriteName(key->get_Field(position)->get_Name().view());
        }
        Write(" );");
        WriteNewLine();
    }
    // For a single table the constraints are written at once, as DumpDependentObjects does nothing
    // then. In the dump of a database they wait until the records are written.
    if (mTable) {
        Write("-- Constraints and Indexes --");
        WriteNewLine();
        Write(kRule);
        WriteNewLine(2);
        Write(";");
        WriteNewLine();
        WriteTableConstraints(ioTable);
    }
    WriteKeyValues(ioTable.get_KeyValues(), "TABLE", ioTable.get_Name().view());
    Flush();
}

void Dumper_SQL::WriteField(I_FieldEx& inField) {
    Write("\t");
    WriteName(inField.get_Name().view());
    Write(" ");
    const EValueType type = inField.get_Type();
    // The first switch writes the name of the type, the second its size and options. An object
    // pointer is declared as a plain ULONG, because the table it points to may come later in the
    // script; WriteLink turns the column into a real pointer by a MODIFY.
    switch (type) {
        case EValueType::kObjectPtr: Write("ULONG"); break;
        case EValueType::kEnum8:
        case EValueType::kEnum16:
            if (const auto enumType =
                    GetObjectProperty<I_Type>(inField.get_Properties().get(), Prop_EnumType::kName)) {
                WriteName(enumType->get_Name().view());
            }
            break;
        case EValueType::kArray:
            if (const auto* array = QueryAs<I_FldArray>(&inField)) {
                Write(Type2String(array->get_ItemType()));
                Write("[");
                WriteDecimal(static_cast<std::uint64_t>(array->get_ItemCount()));
                Write("]");
            }
            break;
        default: Write(Type2String(type)); break;
    }
    switch (type) {
        case EValueType::kFloat:
        case EValueType::kDouble:
        case EValueType::kDecimal:
            if (const auto* approximate = QueryAs<I_FldApproximate>(&inField)) {
                Write(" (");
                WriteDecimal(static_cast<std::uint64_t>(approximate->get_Precision()));
                Write(",");
                WriteDecimal(static_cast<std::uint64_t>(approximate->get_Scale()));
                Write(")");
            }
            break;
        case EValueType::kString:
        case EValueType::kVarChar:
        case EValueType::kFixedBinary:
        case EValueType::kVarBinary:
            Write(" (");
            WriteDecimal(static_cast<std::uint64_t>(inField.get_MaxLength()));
            Write(")");
            break;
        case EValueType::kBLOB:
        case EValueType::kText:
        case EValueType::kPicture:
            if (const auto* blob = QueryAs<I_FldBlob>(&inField)) {
                Write(" (");
                WriteDecimal(static_cast<std::uint64_t>(blob->get_SegmentSize()));
                Write(")");
                if (blob->get_Compressed()) {
                    Write(" COMPRESSED");
                }
            }
            break;
        case EValueType::kVariant:
            if (const auto* variant = QueryAs<I_FldVariant>(&inField); variant && variant->get_Compressed()) {
                Write(" COMPRESSED");
            }
            break;
        case EValueType::kArray:
            if (const auto* array = QueryAs<I_FldArray>(&inField); array && array->get_Compressed()) {
                Write(" COMPRESSED");
            }
            break;
        default: break;
    }
    // An identity field counts as a method too, but its values come from the IDENTITY that
    // WriteFieldOptions writes, and not from a method text.
    if (inField.get_IsMethod() && !inField.get_Identity()) {
        Write(" METHOD (");
        WriteStringLiteral(inField.get_MethodText().view());
        Write(")");
    }
    Write(" ");
    WriteFieldOptions(inField);
}

// Shared by WriteField and by the MODIFY of an object pointer in WriteLink. The latter declares
// the column anew, so options that were left out there would be missing from the loaded column.
void Dumper_SQL::WriteFieldOptions(I_FieldEx& inField) {
    if (!inField.get_Nullable()) {
        Write(" NOT NULL");
    }
    if (const auto* text = QueryAs<I_FldString>(&inField); text && text->get_IndexByWords()) {
        Write(" WORDS");
    }
    // An expression goes before a fixed value, so that a column gets one DEFAULT at most.
    if (!inField.get_DefaultExpression().isEmpty()) {
        Write(" DEFAULT METHOD (");
        WriteStringLiteral(inField.get_DefaultExpression().view());
        Write(") ");
    } else if (const smart_ptr<I_Value> value = inField.get_DefaultValue()) {
        // A default has three forms: a bare NULL, an array literal, or the value's text between
        // quotes whatever the type of the column, so that a default of 5 is written as DEFAULT
        // '5'. A field without any default value writes nothing.
        if (value->get_IsNull()) {
            Write(" DEFAULT NULL");
        } else if (value->get_Type() == EValueType::kArray) {
            Write(" DEFAULT ");
            WriteValueLiteral(EValueType::kArray, *value, nullptr, inField.get_Name().view());
        } else {
            Write(" DEFAULT ");
            WriteStringLiteral(TextOf(*value).view());
        }
    }
    if (inField.get_Identity()) {
        Write("  IDENTITY");
        // An identity field's values are unique without an index, so no flag of the field tells of its
        // UNIQUE, which a foreign key to it needs: only its constraint does.
        if (HasUniqueConstraint(inField)) {
            Write(" UNIQUE");
        }
    }
}

// Constraints and indexes

void Dumper_SQL::WriteFieldIndex(I_FieldEx& inField) {
    // The level of the field's own index constraint decides which statement makes it again. An
    // index that has no constraint of its own is written in the column's form, as CREATE INDEX.
    const I_Constraint* own = FindFieldConstraint(inField, EConstraintKind::kIndex);
    WriteFieldIndex(inField, inField.get_IndexName(), EConstraintKind::kIndex,
                    own ? own->get_Level() : EConstraintLevel::kColumn);
}

void Dumper_SQL::WriteFieldIndex(I_FieldEx& inField, const String& inName, EConstraintKind inKind,
                                 EConstraintLevel inLevel) {
    const bool isUnique = inKind == EConstraintKind::kUnique;
    // No plain index is written if the field has none, or if kFieldIndexed is among its required
    // flags, since such a field is indexed without a statement. A UNIQUE is written in both cases,
    // because it is more than the index.
    if (!isUnique && (!inField.get_Indexed() || (inField.get_RequiredFlags() & kFieldIndexed) != 0)) {
        return;
    }
    const std::string_view method = inField.get_IndexHashed() ? " USING HASH (" : " USING DEFAULT (";
    // CREATE INDEX makes a constraint of the field, ALTER TABLE one of the table.
    if (inLevel == EConstraintLevel::kColumn) {
        Write(isUnique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ");
        WriteName(inName.view());
        Write(" ON ");
        WriteName(inField.get_TablePtr()->get_Name().view());
    } else {
        Write("ALTER TABLE ");
        WriteName(inField.get_TablePtr()->get_Name().view());
        Write(" ADD CONSTRAINT ");
        WriteName(inName.view());
        Write(isUnique ? " UNIQUE " : " INDEX ");
        // ALTER TABLE names the constraint first and the index after the kind; both get the same
        // name.
        WriteName(inName.view());
    }
    Write(method);
    WriteName(inField.get_Name().view());
    Write(");");
    WriteNewLine();
    Flush();
}

void Dumper_SQL::WriteForeignKeyIndexes() {
    for (I_TableEx* table : GetTablesForDump(mDatabase)) {
        bool isFirst = true;
        // A heading is written only for a table with at least one such field, which is why isFirst
        // starts anew for each table.
        for (I_FieldEx* field : GetFieldsForDump(*table)) {
            // A foreign key makes the index that it alone holds, which an index made here would give a
            // constraint that the source does not have.
            if (field->get_Unique() || !FindSingleForeignKey(*table, *field) ||
                IsIndexedForForeignKeyAlone(*field)) {
                continue;
            }
            if (isFirst) {
                Write("-- FK Field indexes --");
                WriteNewLine();
                Write(kRule);
                WriteNewLine(2);
                Write(";");
                WriteNewLine();
                isFirst = false;
            }
            WriteFieldIndex(*field);
        }
        if (!isFirst) {
            WriteNewLine();
        }
    }
}

void Dumper_SQL::WriteTableConstraints(I_TableEx& ioTable) {
    const I_Constraint* key = ioTable.get_PrimaryKey();
    // Each field takes one road. A unique field gets its constraint, unless the primary key or its
    // link provides it. A field that is not unique but has a foreign key over it alone is passed
    // by, and of the rest those with an index get it here.
    for (I_FieldEx* field : GetFieldsForDump(ioTable)) {
        const bool isKey = key && key->get_FieldCount() == 1 && key->get_Field(1) == field;
        if (field->get_Unique()) {
            if (!isKey && !IsMadeByItsLink(*field)) {
                WriteUniqueField(*field);
            }
        } else if (!FindSingleForeignKey(ioTable, *field)) {
            WriteFieldIndex(*field);
        }
    }
    I_Constrainable& constraints = ioTable.get_Constrainable();
    for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
        const smart_ptr<I_Constraint> constraint = constraints.get_Constraint(position);
        if (!constraint || constraint->get_Kind() != EConstraintKind::kCheck ||
            constraint->get_IsTemporary()) {
            continue;
        }
        Write("ALTER TABLE ");
        WriteName(ioTable.get_Name().view());
        Write(" ADD CONSTRAINT ");
        WriteName(constraint->get_Name().view());
        // The condition goes back as it was given, so that a dump of the loaded database says the same.
        Write(" CHECK(");
        Write(constraint->get_ExpressionText().view());
        Write(");");
        WriteNewLine();
    }
    // Indexes over several fields are kept apart from the constraints and have positions of their
    // own, also from 1. Whether the index is unique is all that changes in the statement.
    for (std::uint16_t position = 1; position <= ioTable.get_CompoundIndexCount(); ++position) {
        const I_Index* index = ioTable.get_CompoundIndex(position);
        Write("ALTER TABLE ");
        WriteName(ioTable.get_Name().view());
        Write(" ADD CONSTRAINT ");
        WriteName(index->get_Name().view());
        Write(index->get_IsUnique() ? " UNIQUE( " : " INDEX( ");
        for (std::uint16_t at = 1; at <= index->get_FieldCount(); ++at) {
            if (at > 1) {
                Write(",");
            }
            WriteName(index->get_Field(at)->get_Name().view());
        }
        Write(" );");
        WriteNewLine();
    }
    // Comes last, because the statements it writes name constraints that must exist by then.
    WriteConstraintProperties(ioTable);
    Flush();
}

void Dumper_SQL::WriteUniqueField(I_FieldEx& inField) {
    // An index constraint beside the unique one comes first, as only that order makes both.
    EConstraintLevel level = EConstraintLevel::kTable;
    for (const FieldKeyConstraint& constraint : GetFieldKeyConstraints(inField)) {
        if (constraint.kind == EConstraintKind::kIndex) {
            WriteFieldIndex(inField, constraint.name, EConstraintKind::kIndex, constraint.level);
        } else {
            // Any other kind in the list is taken for the unique constraint itself, whose level
            // decides between CREATE UNIQUE INDEX and ALTER TABLE. If the list has none, the
            // table's level set above stands.
            level = constraint.level;
        }
    }
    WriteFieldIndex(inField, inField.get_IndexName(), EConstraintKind::kUnique, level);
}

// An object pointer field is its own link, so the link interface is asked of the field. In a
// database's dump WriteLink makes the constraint after its MODIFY, which would drop an earlier
// one. A table's dump writes no links, so there the answer is no and the constraint is written
// with the others.
bool Dumper_SQL::IsMadeByItsLink(I_FieldEx& inField) const {
    const auto* link = QueryAs<I_Link>(&inField);
    return !mTable && inField.get_Type() == EValueType::kObjectPtr && link && !link->get_IsTemporary() &&
           link->GetTable(1) && link->GetTable(2);
}

/// The name under which the script makes the constraint, empty for one whose name it does not keep here: a
/// field's unique constraint and its own index constraint take the name of its index, as CREATE INDEX gives
/// it, and those of an object pointer are made after its link.
String Dumper_SQL::ScriptNameOf(I_TableEx& inTable, const I_Constraint& inConstraint) const {
    if (inConstraint.get_Kind() == EConstraintKind::kCheck) {
        return inConstraint.get_Name();
    }
    const bool isOnField = !inConstraint.get_IsCompound() && inConstraint.get_FieldCount() == 1;
    I_FieldEx* field = isOnField ? inConstraint.get_Field(1) : nullptr;
    const I_Constraint* key = inTable.get_PrimaryKey();
    // A constraint over several fields, or one on the field that is the primary key by itself,
    // gets the empty name, which makes WriteConstraintProperties pass it by.
    if (!field || (key && key->get_FieldCount() == 1 && key->get_Field(1) == field)) {
        return {};
    }
    if (inConstraint.get_Kind() == EConstraintKind::kUnique && field->get_Unique()) {
        return IsMadeByItsLink(*field) ? String() : field->get_IndexName();
    }
    if (inConstraint.get_Kind() != EConstraintKind::kIndex || !field->get_Indexed() ||
        (field->get_RequiredFlags() & kFieldIndexed) != 0) {
        return {};
    }
    // WriteUniqueField passes on the index constraint's own name, while a field that is not unique
    // has its index made under the index name. The name returned must follow the same split, or
    // the SET PROPERTY would look for a constraint that the script did not make.
    if (field->get_Unique()) {
        return inConstraint.get_Name();
    }
    return FindSingleForeignKey(inTable, *field) ? String() : field->get_IndexName();
}

void Dumper_SQL::WriteConstraintProperties(I_TableEx& ioTable) {
    I_Constrainable& constraints = ioTable.get_Constrainable();
    const std::u16string tableName = QuotedName(ioTable.get_Name().view());
    for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
        const smart_ptr<I_Constraint> constraint = constraints.get_Constraint(position);
        if (!constraint || constraint->get_IsTemporary()) {
            continue;
        }
        if (const String name = ScriptNameOf(ioTable, *constraint); !name.isEmpty()) {
            WritePropertySet(*constraint, "CONSTRAINT", tableName + u"." + QuotedName(name.view()));
        }
    }
}

// Records

const Dumper_SQL::PositionMap& Dumper_SQL::PositionsOf(I_TableEx& inTable) {
    // A record's rank is its number among the records present, from 1, and so the RecID it gets
    // when the script fills an empty table. The map is built at first use and kept for the whole
    // dump. Callers hold the reference while maps of other tables are added, so mPositions must be
    // a container whose elements stay in place.
    const auto found = mPositions.find(&inTable);
    if (found != mPositions.end()) {
        return found->second;
    }
    PositionMap& positions = mPositions[&inTable];
    // RecID 0 has a slot too, hence the + 1, and slots without a record keep 0. The physical count
    // is only a first size: the loop below grows the map if a RecID lies beyond it.
    positions.assign(static_cast<std::size_t>(inTable.get_PhysicalRecordCount()) + 1, 0);
    std::uint32_t rank = 0;
    if (const smart_ptr<I_RowSet> records = inTable.SelectAllRecords()) {
        for (const RecID recID : *records) {
            if (recID >= positions.size()) {
                positions.resize(recID + 1, 0);
            }
            positions[recID] = ++rank;
        }
    }
    return positions;
}

namespace {

/// The table whose records the field's values name by their RecIDs: a pointer's target, or the table of
/// the identity field of a foreign key; else null.
I_TableEx* RecordsNamedBy(I_FieldEx& inField,
                          const std::unordered_map<const I_FieldEx*, I_TableEx*>& inIdentityKeys) {
    if (const auto found = inIdentityKeys.find(&inField); found != inIdentityKeys.end()) {
        return found->second;
    }
    if (inField.get_Type() == EValueType::kObjectPtr) {
        if (const auto* pointer = QueryAs<I_FldObjectPtr>(&inField)) {
            return QueryAs<I_TableEx>(pointer->get_Target().get());
        }
    }
    return nullptr;
}

}  // namespace

namespace {

// Temporary stores are not written, so they give no reason to know the ranks of the table's
// records.
bool HasStores(I_TableEx& inTable) {
    return std::ranges::any_of(inTable.get_KeyValues(), [](const smart_ptr<I_KeyValueEx>& inStore) {
        return !inStore->get_IsTemporary();
    });
}

}  // namespace

void Dumper_SQL::FindNamedTables(std::span<I_TableEx* const> inTables) {
    // A table that the script writes no records of keeps its records' RecIDs.
    const auto named = [&](I_Table* inTable) {
        if (const auto* table = QueryAs<I_TableEx>(inTable); table && mDataOrder.contains(table)) {
            mNamedTables.insert(table);
        }
    };
    for (I_TableEx* table : inTables) {
        for (I_FieldEx* field : GetStoredFields(*table)) {
            // The target is null for a field that names no records. No such key is in mDataOrder,
            // so the one test covers that case as well as a table whose records the script does
            // not write.
            if (I_TableEx* target = RecordsNamedBy(*field, mIdentityKeys); mDataOrder.contains(target)) {
                mNamedTables.insert(target);
            }
        }
        if (HasStores(*table)) {
            mNamedTables.insert(table);
        }
    }
    for (I_Link* link : GetLinksForDump(mDatabase)) {
        if (!link->get_IsSystem() &&
            (link->get_Kind() == ELinkKind::kBinary || link->get_KeyValueCount() != 0)) {
            named(link->GetTable(1));
            named(link->GetTable(2));
        }
    }
}

Dumper_SQL::Guard Dumper_SQL::GuardOf(std::span<I_TableEx* const> inTables, std::string_view inWhat,
                                      std::u16string_view inName) {
    // The two texts go around a statement that can only carry bare ranks. The statement runs if
    // each base is 0, which means that the table had no records before the script; otherwise the
    // script raises an error. With no base at all, both texts stay empty and the statement goes
    // out plain.
    Guard guard;
    std::vector<std::string> bases;
    std::u16string tables;
    for (I_TableEx* table : inTables) {
        std::string base = table ? RankBaseOf(table) : std::string();
        // A link between a table and itself gives the same base twice, and one test of it is
        // enough.
        if (base.empty() || std::ranges::find(bases, base) != bases.end()) {
            continue;
        }
        bases.push_back(std::move(base));
        tables += tables.empty() ? u"" : u" or ";
        tables += QuotedName(table->get_Name().view());
    }
    if (bases.empty()) {
        return guard;
    }
    std::swap(guard.start, mBuffer);
    for (const std::string& base : bases) {
        // Comparing addresses finds the first element of the list. Two bases b1 and b2 give BEGIN
        // IF b1 = 0 AND b2 = 0 THEN. A base that is NULL does not equal 0 either, so it also leads
        // to the ELSE.
        Write(&base == &bases.front() ? "BEGIN IF " : " AND ");
        Write(base);
        Write(" = 0");
    }
    Write(" THEN ");
    std::swap(guard.start, mBuffer);
    std::swap(guard.end, mBuffer);
    Write(" ELSE RAISE 50000, ");
    std::u16string message(u"Records of ");
    message += tables;
    message +=
        u" were there before this script, some of its own failed to go in, or others came in among them: "
        u"the pairs of the ";
    message.append(inWhat.begin(), inWhat.end());
    message += u" ";
    message += QuotedName(inName);
    message += u", which name its records by their ranks alone, are not written";
    WriteStringLiteral(message);
    Write("; END IF END;");
    std::swap(guard.end, mBuffer);
    return guard;
}

Dumper_SQL::TableColumns Dumper_SQL::ColumnsOf(I_TableEx& ioTable) {
    // The columns and the reads are filled side by side, so one index serves both, and each
    // waiting column refers to them by that index. RankBaseOf also registers other tables on the
    // way, which WriteOtherTablesBases needs later.
    TableColumns table;
    for (I_FieldEx* field : GetStoredFields(ioTable)) {
        I_TableEx* target = RecordsNamedBy(*field, mIdentityKeys);
        const PositionMap* map = target ? &PositionsOf(*target) : nullptr;
        table.columns.push_back({field, map, target, map ? RankBaseOf(target) : std::string()});
        table.reads.push_back({field, ReadOf(*field, map)});
    }
    table.waiting = WaitingColumnsOf(ioTable, table.columns);
    for (const WaitingColumn& waiting : table.waiting) {
        // A foreign key's record is found by its value.
        if (waiting.key) {
            table.reads[waiting.column].read = EColumnRead::kRecord;
        }
    }
    return table;
}

void Dumper_SQL::WriteTableData(I_TableEx& ioTable) {
    WriteNewLine(2);
    WriteHead(ioTable.get_Name().view(), "table data");
    // While this holds, a text with a NUL may go out as a REPLACE call, which a VALUES list takes
    // but a place for literals only does not. WriteKeyValueData turns it off again for the stores
    // below.
    const StValue inRecords(mIsInRecords, true);
    const TableColumns table = ColumnsOf(ioTable);
    const std::vector<DataColumn>& columns = table.columns;
    bool hasWaiting = false;
    bool hasWaitingForLater = false;
    if (!columns.empty()) {
        // mOwnBase is empty unless the script has to name this table's records by more than their
        // bare ranks. WriteOwnRank reads it, so it must be set before the first record is written.
        const StValue base(mOwnBase,
                           NamesOwnRecordsFromBase(ioTable, table) ? BaseOf(ioTable) : std::string());
        // Must come after ColumnsOf, which registered the tables that the columns lead to, and
        // before the first INSERT, whose values use the variables set here.
        WriteOtherTablesBases();
        if (!mOwnBase.empty()) {
            WriteRecIDBase(ioTable);
        }
        Text prefix;
        // The head of the INSERT with its column names is the same for each record, so it is built
        // once in a swapped buffer.
        std::swap(prefix, mBuffer);
        WriteNewLine();
        Write("INSERT INTO ");
        WriteName(ioTable.get_Name().view());
        Write(" (");
        for (std::size_t i = 0; i < columns.size(); ++i) {
            Write(i ? ", " : "");
            WriteName(columns[i].field->get_Name().view());
        }
        Write(") VALUES (");
        std::swap(prefix, mBuffer);
        const PositionMap& ranks = PositionsOf(ioTable);
        // How each column's value is written: a column that names records of this table by their ranks is
        // known once, and one that may wait is known for each record.
        enum ERoad : std::uint8_t { kValue, kOwnRank, kStandIn };
        std::vector<std::uint8_t> ownRoads(columns.size(), kValue);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            ownRoads[i] = columns[i].base.empty() ? kValue : kOwnRank;
        }
        std::vector<std::uint8_t> roads = ownRoads;
        std::vector<const WaitingColumn*> waitingOf(columns.size(), nullptr);
        for (const WaitingColumn& waiting : table.waiting) {
            waitingOf[waiting.column] = &waiting;
        }
        RecordBatchReader records(ioTable, table.reads);
        while (records.ReadNext()) {
            for (std::size_t record = 0; record < records.get_RecIDs().size(); ++record) {
                records.Load(record);
                const RecID recID = records.get_RecIDs()[record];
                // The rank serves only the columns that may wait.
                const std::uint32_t rank = !table.waiting.empty() && recID < ranks.size() ? ranks[recID] : 0;
                // A waiting column is decided by the single value, since most of its neighbours in
                // other records may lead to records already in. The two flags remember which kind
                // of UPDATE pass the table needs.
                for (const WaitingColumn& waiting : table.waiting) {
                    const bool isWaiting =
                        Waits(records, waiting.column, record, columns[waiting.column], waiting, rank);
                    roads[waiting.column] = isWaiting ? kStandIn : ownRoads[waiting.column];
                    if (isWaiting && waiting.isForLaterTable) {
                        hasWaitingForLater = true;
                    } else if (isWaiting) {
                        hasWaiting = true;
                    }
                }
                Write(std::u16string_view(prefix));
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    if (i) {
                        Write(u", ");
                    }
                    if (roads[i] == kValue) {
                        WriteColumnValue(records, i, record, columns[i]);
                    } else if (roads[i] == kOwnRank) {
                        WriteRecordValue(records, i, record, columns[i]);
                    } else {
                        WriteStandIn(records, record, table, *waitingOf[i], rank);
                    }
                }
                Write(u"); ");
                Flush();
            }
        }
    }
    // A value that waits for this same table can be set as soon as all INSERTs of the table are
    // written. One that waits for a later table cannot, so the table is only noted and DumpData
    // comes back to it.
    if (hasWaiting) {
        WriteWaitingValues(ioTable, table, false);
    }
    if (hasWaitingForLater) {
        mLaterTables.push_back(&ioTable);
    }
    // The stores follow the records, because their keys begin with the ranks of those records.
    for (const smart_ptr<I_KeyValueEx>& store : ioTable.get_KeyValues()) {
        if (!store->get_IsTemporary()) {
            I_TableEx* const owner = &ioTable;
            WriteKeyValueData(*store, "TABLE", ioTable.get_Name().view(), {&owner, 1});
        }
    }
    WriteNewLine(3);
    Flush();
}

std::vector<Dumper_SQL::WaitingColumn> Dumper_SQL::WaitingColumnsOf(I_TableEx& ioTable,
                                                                    std::span<const DataColumn> inColumns) {
    std::vector<WaitingColumn> waiting;
    // A database's dump of its structure too makes the links after the records; records alone go into
    // tables that have their links.
    if (!mTable && mData != EDumpData::kRecords) {
        return waiting;
    }
    // Where the target's records come in the script: in the same table, or in a table written later.
    const auto placeOf = [&](I_Table* inTarget) -> std::optional<bool> {
        const auto* target = QueryAs<I_TableEx>(inTarget);
        if (target == &ioTable) {
            return false;
        }
        const auto own = mDataOrder.find(&ioTable);
        const auto other = mDataOrder.find(target);
        if (own != mDataOrder.end() && other != mDataOrder.end() && other->second > own->second) {
            return true;
        }
        // The target's records are in already, or the script does not write them at all; either
        // way the value has nothing to wait for. In a table's dump mDataOrder is empty, so only
        // the table itself can count as a target there.
        return std::nullopt;
    };
    const std::vector<I_Link*> links = GetLinksForDump(mDatabase);
    for (std::size_t column = 0; column < inColumns.size(); ++column) {
        I_FieldEx* field = inColumns[column].field;
        if (field->get_Type() == EValueType::kObjectPtr) {
            const auto* pointer = QueryAs<I_FldObjectPtr>(field);
            if (const auto place = pointer ? placeOf(pointer->get_Target().get()) : std::nullopt) {
                // A pointer needs no key field to find its record: its value is the RecID, which
                // the map turns into a rank.
                waiting.push_back({column, nullptr, true, *place});
            }
            continue;
        }
        for (I_Link* link : links) {
            const auto* values = QueryAs<I_LinkOnValues>(link);
            if (link->get_Kind() == ELinkKind::kOnValues && values && values->get_FieldCount() == 1 &&
                values->get_PtrField(1) == field && QueryAs<I_TableEx>(link->GetTable(2)) == &ioTable) {
                if (const auto place = placeOf(link->GetTable(1))) {
                    // The key field serves to find the target record by value, within this same
                    // table. It stays null for a later table, where each value that is not NULL
                    // waits, and for a key on an identity field, whose map already leads from the
                    // value to the rank.
                    I_FieldEx* key = *place || inColumns[column].map ? nullptr : values->get_KeyField(1);
                    WaitingColumn& added = waiting.emplace_back(WaitingColumn{column, key, false, *place});
                    // A column that takes NULL can wait as NULL. One that does not needs a value
                    // that the foreign key accepts meanwhile.
                    if (!field->get_Nullable() && !*place) {
                        SetStandIn(added, inColumns);
                    }
                }
                // The first link on the field decides; others on the same field are not looked at.
                break;
            }
        }
    }
    return waiting;
}

void Dumper_SQL::SetStandIn(WaitingColumn& ioWaiting, std::span<const DataColumn> inColumns) {
    if (!ioWaiting.key) {
        ioWaiting.standIn = WaitingColumn::EStandIn::kOwnRecID;
        return;
    }
    const auto own = std::ranges::find_if(
        inColumns, [&](const DataColumn& inData) { return inData.field == ioWaiting.key; });
    if (own != inColumns.end()) {
        ioWaiting.standIn = WaitingColumn::EStandIn::kOwnKey;
        ioWaiting.keyColumn = static_cast<std::size_t>(own - inColumns.begin());
    }
}

// Tells whether the value leads to a record that the script has not inserted when it comes to this
// one. The INSERT pass and the UPDATE pass both ask it, and must get the same answer for the same
// value. inColumn is the index in the reader given, which differs between the two.
bool Dumper_SQL::Waits(const RecordBatchReader& inRecords, std::size_t inColumn, std::size_t inRecord,
                       const DataColumn& inData, const WaitingColumn& inWaiting, std::uint32_t inRank) {
    const I_Value* value = nullptr;
    // Whether the column came as a loaded field or from the reader's batch depends on what ReadOf
    // chose. NULL leads to no record, so it never waits on either road.
    if (inRecords.IsLoaded(inColumn)) {
        value = inData.field->get_IsNull() ? nullptr : inData.field->get_Value();
        if (!value || value->get_IsNull()) {
            return false;
        }
    } else if (inRecords.IsNull(inColumn, inRecord)) {
        return false;
    }
    // None of the records of a table written later is in.
    if (inWaiting.isForLaterTable) {
        return true;
    }
    std::uint32_t target = 0;
    // A value of an ordinary key names no RecID, so the record is looked up by it and the first
    // one found counts. The ranks are those of the field's own table, because a key is set only
    // where the target is that same table.
    if (inWaiting.key && value) {
        mFound.clear();
        inWaiting.key->AppendRecordsOfValue(*value, mFound);
        const PositionMap& ranks = PositionsOf(*inData.field->get_TablePtr());
        target = !mFound.empty() && mFound.front() < ranks.size() ? ranks[mFound.front()] : 0;
    } else if (inData.map) {
        target = RankOf(inRecords, inColumn, inRecord, inData).value_or(0);
    }
    // Ranks follow the order of the INSERTs: for record 3, a value that leads to record 5 waits
    // and one that leads to record 2 does not. A foreign key may lead to its own record at once,
    // but a pointer to its own record waits. Rank 0 names no record and never waits.
    return target != 0 && (target > inRank || (inWaiting.isPointer && target == inRank));
}

// No result means that the value is NULL, while 0 means a RecID that names no record; callers
// write the two differently. The column must have a map, so they ask only after testing for it or
// for a base, which only a column with a map has.
std::optional<std::uint32_t> Dumper_SQL::RankOf(const RecordBatchReader& inRecords, std::size_t inColumn,
                                                std::size_t inRecord, const DataColumn& inData) {
    std::uint64_t recID = 0;
    if (inRecords.IsLoaded(inColumn)) {
        const I_Value* value = inData.field->get_IsNull() ? nullptr : inData.field->get_Value();
        if (!value || value->get_IsNull()) {
            return std::nullopt;
        }
        recID = value->get_ULLong();
    } else if (inRecords.IsNull(inColumn, inRecord)) {
        return std::nullopt;
    } else {
        recID = static_cast<std::uint64_t>(inRecords.Integer(inColumn, inRecord));
    }
    return recID < inData.map->size() ? (*inData.map)[recID] : 0;
}

// Decides whether the script has to compute a base for the table's own records. A database's dump
// that makes its tables never needs one; a dump of records alone does if values wait or anything
// else names the table's records.
bool Dumper_SQL::NamesOwnRecordsFromBase(I_TableEx& inTable, const TableColumns& inColumns) {
    if (!mTable) {
        return mData == EDumpData::kRecords &&
               (!inColumns.waiting.empty() || mNamedTables.contains(&inTable));
    }
    // PositionsOf gives one map for each table, so a column whose map has the same address leads
    // to this very table.
    const PositionMap* own = &PositionsOf(*mTable);
    // The keys of its stores begin with its records' ranks.
    return !inColumns.waiting.empty() || HasStores(inTable) ||
           std::ranges::any_of(inColumns.columns,
                               [&](const DataColumn& inData) { return inData.map == own; });
}

std::string Dumper_SQL::RankBaseOf(const I_TableEx* inTable) {
    if (mTable && inTable == mTable) {
        return std::string(kRecIDBase);
    }
    if (mTable) {
        if (!inTable) {
            return {};
        }
        const auto known =
            std::ranges::find(mOtherBases, inTable, &std::pair<const I_TableEx*, std::string>::first);
        if (known != mOtherBases.end()) {
            return known->second;
        }
        // The number is taken before the entry is added, so the first other table gets the suffix
        // 1 and the next one 2. A table met again is found above and keeps its variable. The
        // dumped table itself has the name without a number.
        return mOtherBases
            .emplace_back(inTable, std::string(kRecIDBase) + std::to_string(mOtherBases.size() + 1))
            .second;
    }
    // A database's whole script goes into a database that it makes.
    return mData == EDumpData::kRecords && inTable && mNamedTables.contains(inTable) ? BaseOf(*inTable)
                                                                                     : std::string();
}

std::string Dumper_SQL::BaseOf(const I_TableEx& inTable) const {
    if (mTable) {
        return std::string(kRecIDBase);
    }
    // The UPDATEs of the values that lead to later tables come after every table's INSERTs.
    const auto place = mDataOrder.find(&inTable);
    // A table has the variable of its place, counted from 1, and keeps it to the end of the
    // script. A table without a place gets 0.
    return std::string(kRecIDBase) + std::to_string(place != mDataOrder.end() ? place->second + 1 : 0);
}

// The script itself counts the records there when it runs. The count serves as a base only if the
// RecIDs run without gaps, that is, if it equals the highest RecID. With records 1, 2 and 3 the
// base is 3, so rank 1 becomes RecID 4; with 1, 2 and 4 the CASE gives NULL and the error is
// raised. An empty table gives 0.
void Dumper_SQL::WriteRecIDBase(I_TableEx& ioTable) {
    const std::u16string name = QuotedName(ioTable.get_Name().view());
    WriteNewLine();
    Write("BEGIN SET ");
    Write(mOwnBase);
    Write(" = (SELECT CASE WHEN COUNT(*) = COALESCE(MAX(RecID), 0) THEN COUNT(*) END FROM ");
    Write(name);
    Write("); IF ");
    Write(mOwnBase);
    Write(" IS NULL THEN RAISE 50000, ");
    std::u16string message(u"Deleted records have left gaps among the RecIDs of ");
    message += name;
    message += u", which the records of this script take first: the values that lead to them are not written";
    WriteStringLiteral(message);
    Write("; END IF END; ");
    Flush();
}

// These tables are not part of the script, so their records must be there when it runs. The base
// is 0, which leaves the ranks as they are, if the RecIDs have no gaps and there are at least as
// many records as in the source. If the source has 10, then 12 without gaps will do, while 9 give
// NULL and the error.
void Dumper_SQL::WriteOtherTablesBases() {
    for (const auto& [table, base] : mOtherBases) {
        const std::u16string name = QuotedName(table->get_Name().view());
        // The variable is NULL also where the table is not there, and its statement fails.
        WriteNewLine();
        Write("SET ");
        Write(base);
        Write(" = NULL; ");
        WriteNewLine();
        Write("BEGIN SET ");
        Write(base);
        Write(" = (SELECT CASE WHEN COUNT(*) = COALESCE(MAX(RecID), 0) AND COUNT(*) >= ");
        WriteDecimal(static_cast<std::uint64_t>(table->get_RecordCount()));
        Write(" THEN 0 END FROM ");
        Write(name);
        Write("); IF ");
        Write(base);
        Write(" IS NULL THEN RAISE 50000, ");
        std::u16string message(u"The records of ");
        message += name;
        message +=
            u" are fewer than this script names by their ranks, or deleted records have left gaps among "
            u"them: the values that lead to them are not written";
        WriteStringLiteral(message);
        Write("; END IF END; ");
        Flush();
    }
}

void Dumper_SQL::WriteOwnRank(std::uint32_t inRank) {
    WriteRank(mOwnBase, inRank);
}

// With a base b and a rank of 4 the script says b + 4 and the load does the sum; without a base it
// says 4. If the base is NULL when the script runs, the sum is NULL too and names no record.
void Dumper_SQL::WriteRank(std::string_view inBase, std::uint32_t inRank) {
    // A rank of 0 names no record, also in a table that holds records.
    if (!inBase.empty() && inRank != 0) {
        Write(inBase);
        Write(" + ");
    }
    WriteDecimal(static_cast<std::uint64_t>(inRank));
}

void Dumper_SQL::WriteRecordValue(const RecordBatchReader& inRecords, std::size_t inColumn,
                                  std::size_t inRecord, const DataColumn& inData) {
    if (inData.base.empty()) {
        // Without a base, the ordinary road for values already writes the bare rank where the
        // column has a map.
        WriteColumnValue(inRecords, inColumn, inRecord, inData);
    } else if (const std::optional<std::uint32_t> rank = RankOf(inRecords, inColumn, inRecord, inData)) {
        WriteRank(inData.base, *rank);
    } else {
        Write(u"NULL");
    }
}

void Dumper_SQL::WriteStandIn(const RecordBatchReader& inRecords, std::size_t inRecord,
                              const TableColumns& inTable, const WaitingColumn& inWaiting,
                              std::uint32_t inRank) {
    switch (inWaiting.standIn) {
        case WaitingColumn::EStandIn::kOwnKey:
            // The key column is an index into the columns of the INSERT. This is right only with
            // the reader of that pass, in which readers and columns count alike, and not with the
            // shorter reader in WriteWaitingValues.
            WriteRecordValue(inRecords, inWaiting.keyColumn, inRecord, inTable.columns[inWaiting.keyColumn]);
            break;
        case WaitingColumn::EStandIn::kOwnRecID: WriteOwnRank(inRank); break;
        case WaitingColumn::EStandIn::kNull: Write(u"NULL"); break;
    }
}

void Dumper_SQL::WriteWaitingValues(I_TableEx& ioTable, const TableColumns& inTable, bool inForLaterTables) {
    // The records are read again, the columns that wait alone, rather than held while the INSERTs are
    // written.
    std::vector<WaitingColumn> waiting;
    // This reader holds only the columns that wait, so its indexes are those of waiting, while
    // waiting[i].column counts in the table's full list. With columns 2 and 5 waiting, i runs over
    // 0 and 1. The two must not be mixed up.
    std::vector<RecordBatchReader::Column> reads;
    for (const WaitingColumn& column : inTable.waiting) {
        if (column.isForLaterTable == inForLaterTables) {
            waiting.push_back(column);
            reads.push_back(inTable.reads[column.column]);
        }
    }
    const PositionMap& ranks = PositionsOf(ioTable);
    const std::u16string tableName = QuotedName(ioTable.get_Name().view());
    // Set again here, because the value that WriteTableData set ended with its block, and the pass
    // for later tables runs long after that. BaseOf gives the same variable name as before.
    const StValue base(mOwnBase, NamesOwnRecordsFromBase(ioTable, inTable) ? BaseOf(ioTable) : std::string());
    RecordBatchReader records(ioTable, reads);
    while (records.ReadNext()) {
        for (std::size_t record = 0; record < records.get_RecIDs().size(); ++record) {
            records.Load(record);
            const RecID recID = records.get_RecIDs()[record];
            const std::uint32_t rank = recID < ranks.size() ? ranks[recID] : 0;
            bool isFirst = true;
            for (std::size_t i = 0; i < waiting.size(); ++i) {
                const DataColumn& data = inTable.columns[waiting[i].column];
                if (!Waits(records, i, record, data, waiting[i], rank)) {
                    continue;
                }
                // All waiting values of a record share one UPDATE, and a record without any gets
                // none.
                if (isFirst) {
                    WriteNewLine();
                    Write("UPDATE ");
                    Write(tableName);
                    Write(" SET ");
                    isFirst = false;
                } else {
                    Write(", ");
                }
                WriteName(data.field->get_Name().view());
                Write(" = ");
                WriteRecordValue(records, i, record, data);
            }
            if (!isFirst) {
                Write(" WHERE RecID = ");
                // The condition names the record by the RecID that the load has given it: its
                // rank, with the base added if there were records before.
                WriteOwnRank(rank);
                Write("; ");
                Flush();
            }
        }
    }
}

EColumnRead Dumper_SQL::ReadOf(const I_FieldEx& inField, const PositionMap* inMap) const {
    const EValueType type = inField.get_Type();
    // Comes first, since a column that names records needs its number for the map, whatever its
    // type.
    if (inMap) {
        return EColumnRead::kInteger;
    }
    // A long value may go to the side file, which the value's own road decides.
    const bool mayGoAside = mSideFile && (type == EValueType::kString || type == EValueType::kVarChar ||
                                          type == EValueType::kText);
    // Text can come straight from the batch. Anything else is loaded into the field, and so is a
    // text that may be too long for the script, because only WriteFieldValue measures it.
    return IsWrittenAsText(type) && !mayGoAside ? EColumnRead::kText : EColumnRead::kRecord;
}

void Dumper_SQL::WriteColumnValue(const RecordBatchReader& inRecords, std::size_t inColumn,
                                  std::size_t inRecord, const DataColumn& inData) {
    // Follows what ReadOf chose for the column. A loaded column has its value in the field object;
    // otherwise the batch holds a number if there is a map and a text if there is none.
    if (inRecords.IsLoaded(inColumn)) {
        WriteFieldValue(*inData.field, inData.map);
        return;
    }
    if (inRecords.IsNull(inColumn, inRecord)) {
        Write(u"NULL");
        return;
    }
    if (inData.map) {
        const auto recID = static_cast<std::uint64_t>(inRecords.Integer(inColumn, inRecord));
        WriteDecimal(static_cast<std::uint64_t>(recID < inData.map->size() ? (*inData.map)[recID] : 0));
        return;
    }
    WriteLiteralOfText(inData.field->get_Type(), inRecords.Text(inColumn, inRecord));
}

void Dumper_SQL::WriteFieldValue(I_FieldEx& inField, const PositionMap* inMap) {
    if (inField.get_IsNull()) {
        Write("NULL");
        return;
    }
    const EValueType type = inField.get_Type();
    if (type == EValueType::kBLOB || type == EValueType::kPicture) {
        auto* blob = QueryAs<I_FldBlob>(&inField);
        // The buffer is first sized for all the data and then cut to what ReadData says it has
        // read. It is a member, so its memory serves the next value again.
        mBytes.resize(blob->get_DataSize());
        mBytes.resize(blob->ReadData(mBytes));
        // Only a value longer than the threshold goes aside; one of exactly that length stays in
        // the script.
        if (mSideFile && mBytes.size() > mSideFileOptions.mThreshold) {
            WriteSideFileValue(mBytes);
        } else {
            WriteHex("x", mBytes);
        }
        return;
    }
    const I_Value* value = inField.get_Value();
    if (!value || value->get_IsNull()) {
        Write("NULL");
        return;
    }
    // Blobs and pictures above go aside whenever there is a side file; texts and binaries do so
    // only if mIsOn is set as well. Types that are not listed fall through to an ordinary literal,
    // however long they are.
    if (mSideFile && mSideFileOptions.mIsOn && value->get_ByteLength() > mSideFileOptions.mThreshold) {
        switch (type) {
            case EValueType::kString:
            case EValueType::kVarChar:
            case EValueType::kText: {
                const std::u16string_view text = TextOfValue(*value);
                // The length is given in bytes, two for each UTF-16 unit, so a text of 5 units
                // takes 10 bytes in the side file.
                WriteSideFileValue(
                    {reinterpret_cast<const std::uint8_t*>(text.data()), text.size() * sizeof(char16_t)});
                return;
            }
            case EValueType::kFixedBinary:
            case EValueType::kVarBinary: WriteSideFileValue(value->get_Data()); return;
            default: break;
        }
    }
    // The values of a foreign key to an identity field are RecIDs, which go as ranks like pointers.
    WriteValueLiteral(inMap ? EValueType::kObjectPtr : type, *value, inMap, inField.get_Name().view());
}

// The largest value, 18446744073709551615, has exactly 20 digits, so the buffer is always big
// enough and the error code of to_chars need not be looked at.
void Dumper_SQL::WriteDecimal(std::uint64_t inNumber) {
    char digits[20];
    Write(std::string_view(digits, std::to_chars(std::begin(digits), std::end(digits), inNumber).ptr));
}

void Dumper_SQL::WriteDecimal(std::int64_t inNumber) {
    // The longest text is that of -9223372036854775808, 19 digits and a sign, which 21 characters
    // hold.
    char digits[21];
    Write(std::string_view(digits, std::to_chars(std::begin(digits), std::end(digits), inNumber).ptr));
}

// Each byte gives two digits, the high half first, so that 0x4F is written as 4F. The room is
// taken once, before the loop fills it. No bytes at all give the word with an empty pair of
// quotes.
void Dumper_SQL::WriteHex(std::string_view inWord, std::span<const std::uint8_t> inBytes) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    Write(inWord);
    mBuffer.push_back(u'\'');
    const std::size_t start = mBuffer.size();
    mBuffer.resize(start + 2 * inBytes.size());
    char16_t* digit = mBuffer.data() + start;
    for (const std::uint8_t byte : inBytes) {
        *digit++ = static_cast<char16_t>(kDigits[byte >> 4]);
        *digit++ = static_cast<char16_t>(kDigits[byte & 0xF]);
    }
    mBuffer.push_back(u'\'');
}

void Dumper_SQL::WriteSideFileValue(std::span<const std::uint8_t> inBytes) {
    // The offset must be read before the bytes are written, as it is the place where they begin. A
    // value of 300 bytes after the first 1000 goes into the script as $(1000,300).
    const std::uint64_t offset = mSideFile->get_Length();
    mSideFile->WriteBytes(inBytes);
    Write("$(");
    WriteDecimal(offset);
    Write(",");
    WriteDecimal(static_cast<std::uint64_t>(inBytes.size()));
    Write(")");
}

// Names the types that WriteLiteralOfText can take. ReadOf and WriteValueLiteral both go by it, so
// a value becomes the same literal whether its text comes from the reader's batch or from a loaded
// value.
bool Dumper_SQL::IsWrittenAsText(EValueType inType) {
    return !LiteralWordOf(inType).empty() || IsReal(inType) || IsQuotedAsItStands(inType);
}

void Dumper_SQL::WriteLiteralOfText(EValueType inType, std::u16string_view inText) {
    if (IsReal(inType)) {
        // NaN and the infinities have no numeral: their text goes in a DOUBLE literal.
        const bool isNumeral = inText.find_first_of(u"ni") == std::u16string_view::npos;
        if (!isNumeral) {
            Write("DOUBLE'");
        }
        Write(inText);
        if (!isNumeral) {
            mBuffer.push_back(u'\'');
        }
        return;
    }
    // The word is empty for the types that are only quoted, and then this writes nothing.
    Write(LiteralWordOf(inType));
    // An integer's text is its decimal digits, which need no escaping.
    if (IsWordedInteger(inType)) {
        mBuffer.push_back(u'\'');
        Write(inText);
        mBuffer.push_back(u'\'');
    } else {
        WriteStringLiteral(inText);
    }
}

// Serves values in stores and variants, where no declared column tells the load what type is
// meant, so the literal has to. Only kFloat is written as FLOAT, and the other reals as DOUBLE.
void Dumper_SQL::WriteTypedLiteral(const I_Value& inValue, std::u16string_view inOwner) {
    const EValueType type = inValue.get_Type();
    if (inValue.get_IsNull() || !IsReal(type)) {
        WriteValueLiteral(type, inValue, nullptr, inOwner);
        return;
    }
    // A bare real whose text has no point would load as an integer.
    Write(type == EValueType::kFloat ? "FLOAT'" : "DOUBLE'");
    Write(TextOfValue(inValue));
    mBuffer.push_back(u'\'');
}

void Dumper_SQL::WriteValueLiteral(EValueType inType, const I_Value& inValue, const PositionMap* inMap,
                                   std::u16string_view inOwner) {
    if (inValue.get_IsNull()) {
        Write("NULL");
        return;
    }
    // Types that are written through their text are done here; the switch below is for those that
    // need bytes, a rank or a look inside the value.
    if (IsWrittenAsText(inType)) {
        WriteLiteralOfText(inType, TextOfValue(inValue));
        return;
    }
    const auto hex = [&](std::string_view inWord) { WriteHex(inWord, inValue.get_Data()); };
    switch (inType) {
        case EValueType::kBoolean: Write(inValue.get_Boolean() ? "BOOLEAN'true'" : "BOOLEAN'false'"); break;
        case EValueType::kFixedBinary: hex("FIXEDBINARY"); break;
        case EValueType::kVarBinary: hex("VARBINARY"); break;
        case EValueType::kBLOB: hex("x"); break;
        case EValueType::kPicture: hex("PICTURE"); break;
        case EValueType::kObjectPtr: {
            const std::uint64_t recID = inValue.get_ULLong();
            // A RecID of the source never goes out as it is, because it could name another record
            // after the load. Without a map, or beyond its end, 0 is written, which names no
            // record.
            WriteDecimal(static_cast<std::uint64_t>(inMap && recID < inMap->size() ? (*inMap)[recID] : 0));
            break;
        }
        case EValueType::kVariant:
            if (const auto* variant = QueryAs<I_ValueVariant>(const_cast<I_Value*>(&inValue));
                variant && variant->get_VariantValue()) {
                // A variant is written as the value it holds, with that value's own type. An empty
                // one is NULL.
                WriteTypedLiteral(*variant->get_VariantValue(), inOwner);
            } else {
                Write("NULL");
            }
            break;
        case EValueType::kArray:
            if (const auto* array = QueryAs<I_ValueArray>(const_cast<I_Value*>(&inValue))) {
                Write("ARRAY[");
                for (std::uint32_t position = 1; position <= array->get_DimSize(); ++position) {
                    if (position > 1) {
                        Write(", ");
                    }
                    // Each item is a full literal of the array's item type, so an array of two
                    // LONG values reads ARRAY[LONG'1', LONG'2']. An item that is NULL is written
                    // as NULL by the test at the top.
                    WriteValueLiteral(array->get_ItemsType(), *array->get_ValueAt(position), nullptr,
                                      inOwner);
                }
                Write("]");
            }
            break;
        default:
            // Reached by a type that has no literal, for instance inside a variant, where
            // CheckDumpable does not look. The dump then ends before its commit.
            throw xFeatureError(
                ERR_FEATURE_NOT_SUPPORTED,
                String("SQL dump of a value of type ") + Type2String(inType) + " in " + String(inOwner));
    }
}

// Links

void Dumper_SQL::WriteLink(I_Link& inLink) {
    WriteNewLine(2);
    WriteHead(inLink.get_Name().view(), "link");
    const auto* first = QueryAs<I_TableEx>(inLink.GetTable(1));
    const auto* second = QueryAs<I_TableEx>(inLink.GetTable(2));
    // The rule on deletion reads differently for a binary link, so each kind of link says which it
    // is.
    const auto onDelete = [&](bool inIsBinary) {
        Write(" ON DELETE ");
        Write(RuleWord(static_cast<std::uint32_t>(inLink.get_OnDeletion()), inIsBinary, true));
    };
    switch (inLink.get_Kind()) {
        case ELinkKind::kObjectPtr:
            // The link of an object pointer is the field itself, so the field is asked of the link
            // object. The column is there as a ULONG from WriteField, and this statement declares
            // it again as a pointer with its target.
            if (auto* field = QueryAs<I_FieldEx>(&inLink); field && first && second) {
                Write("ALTER TABLE ");
                WriteName(second->get_Name().view());
                Write(" MODIFY ");
                WriteName(field->get_Name().view());
                Write(" OBJECTPTR CONSTRAINT ");
                WriteName(inLink.get_Name().view());
                Write(" REFERENCES ");
                WriteName(first->get_Name().view());
                onDelete(false);
                WriteFieldOptions(*field);
                // MODIFY drops the column's index constraint unless it declares it again, and no statement
                // adds one to a column that its pointer keeps indexed.
                I_Constraint* own = FindFieldConstraint(*field, EConstraintKind::kIndex);
                if (own && !own->get_IsTemporary()) {
                    Write(" CONSTRAINT ");
                    WriteName(own->get_Name().view());
                    Write(" INDEXED");
                }
                Write("; ");
                WriteNewLine(2);
                const std::u16string tableName = QuotedName(second->get_Name().view());
                if (own && !own->get_IsTemporary()) {
                    WritePropertySet(*own, "CONSTRAINT",
                                     tableName + u"." + QuotedName(own->get_Name().view()));
                }
                // A unique pointer's constraint comes after the MODIFY, which would drop it.
                if (field->get_Unique()) {
                    WriteUniqueField(*field);
                    I_Constraint* unique = FindFieldConstraint(*field, EConstraintKind::kUnique);
                    if (unique && !unique->get_IsTemporary()) {
                        WritePropertySet(*unique, "CONSTRAINT",
                                         tableName + u"." + QuotedName(field->get_IndexName().view()));
                    }
                }
            }
            break;
        case ELinkKind::kBinary:
            if (const auto* pairs = QueryAs<I_Link2>(&inLink); pairs && first && second) {
                Write(inLink.get_IsSystem() ? "CREATE SYSTEM BINARY LINK " : "CREATE BINARY LINK ");
                if (QueryAs<I_Link2_WithOrder>(&inLink)) {
                    Write("WITH ORDER ");
                }
                WriteName(inLink.get_Name().view());
                Write(" ON TABLES (");
                WriteName(first->get_Name().view());
                Write(", ");
                WriteName(second->get_Name().view());
                Write(") AS ");
                WriteDecimal(static_cast<std::uint64_t>(pairs->get_LeftType()));
                Write(" TO ");
                WriteDecimal(static_cast<std::uint64_t>(pairs->get_RightType()));
                onDelete(true);
                // The owner is left out when the link has none that is a table.
                if (const auto* owner = QueryAs<I_TableEx>(inLink.get_Owner())) {
                    Write(" OWNER ");
                    WriteName(owner->get_Name().view());
                }
                Write("; ");
                WriteNewLine(3);
            }
            break;
        case ELinkKind::kOnValues:
            if (const auto* values = QueryAs<I_LinkOnValues>(&inLink);
                values && values->get_FieldCount() == 1 && first && second) {
                auto& table = *QueryAs<I_TableEx>(inLink.GetTable(2));
                I_FieldEx& pointer = *values->get_PtrField(1);
                const I_Constraint* key = FindSingleForeignKey(table, pointer);
                Write("ALTER TABLE ");
                WriteName(second->get_Name().view());
                // A key of a column is declared with the column, as it was made, where nothing else of the
                // column goes with it; only the table's form adds one to a column as it stands.
                if (key && key->get_Level() == EConstraintLevel::kColumn &&
                    CanBeDeclaredAgain(table, pointer)) {
                    // WriteField begins with a tab, which parts the column from the word MODIFY,
                    // and writes the whole declaration as in CREATE TABLE. The constraint and its
                    // REFERENCES then follow as part of the same column.
                    Write(" MODIFY");
                    WriteField(pointer);
                    Write(" CONSTRAINT ");
                    WriteName(inLink.get_Name().view());
                } else {
                    Write(" ADD CONSTRAINT ");
                    WriteName(inLink.get_Name().view());
                    Write(" FOREIGN KEY (");
                    WriteName(pointer.get_Name().view());
                    Write(")");
                }
                Write(" REFERENCES ");
                WriteName(first->get_Name().view());
                Write("(");
                WriteName(values->get_KeyField(1)->get_Name().view());
                Write(") ");
                onDelete(false);
                Write(" ON UPDATE ");
                Write(RuleWord(static_cast<std::uint32_t>(inLink.get_OnUpdate()), false, false));
                Write("; ");
                WriteNewLine(2);
            }
            break;
        default: break;
    }
    WriteNewLine(3);
    const std::u16string linkName = QuotedName(inLink.get_Name().view());
    WritePropertySet(inLink, "LINK", linkName);
    // The stores of the link can only be created once the link is there, since their statements
    // name it as their owner.
    std::vector<smart_ptr<I_KeyValueEx>> stores;
    for (std::uint32_t position = 1; position <= inLink.get_KeyValueCount(); ++position) {
        if (auto* store = QueryAs<I_KeyValueEx>(inLink.get_KeyValue(position).get())) {
            stores.emplace_back(store);
        }
    }
    WriteKeyValues(stores, "LINK", inLink.get_Name().view());
    Flush();
}

void Dumper_SQL::WriteLinkRecords(I_Link& inLink) {
    auto* pairs = QueryAs<I_Link2>(&inLink);
    auto* first = QueryAs<I_TableEx>(inLink.GetTable(1));
    auto* second = QueryAs<I_TableEx>(inLink.GetTable(2));
    if (!pairs || !first || !second) {
        return;
    }
    // The left records that have at least one partner. No row set means that the link holds no
    // pairs, and then nothing is written.
    const smart_ptr<I_RowSet> lefts = pairs->FindAllLinkedFromRight();
    if (!lefts) {
        return;
    }
    const PositionMap& leftRanks = PositionsOf(*first);
    const PositionMap& rightRanks = PositionsOf(*second);
    const auto rank = [](const PositionMap& inMap, RecID inRecID) {
        return inRecID < inMap.size() ? inMap[inRecID] : 0;
    };
    // The two lists run side by side, entry by entry, so a left record is repeated for each of its
    // partners. Record 1 linked with 4 and 5 gives the lists 1,1 and 4,5.
    std::vector<std::uint32_t> leftList;
    std::vector<std::uint32_t> rightList;
    I_TableEx* const sides[] = {first, second};
    // The lists can hold only bare ranks without a base, so each statement is put inside the guard
    // that tests the bases of both tables.
    const Guard guard = GuardOf(sides, "link", inLink.get_Name().view());
    const auto writeStatement = [&] {
        Write(guard.start);
        Write("LINK RECORDS(");
        for (std::size_t i = 0; i < leftList.size(); ++i) {
            Write(i ? "," : "");
            WriteDecimal(static_cast<std::uint64_t>(leftList[i]));
        }
        Write(") OF ");
        WriteName(first->get_Name().view());
        Write(" WITH RECORDS(");
        for (std::size_t i = 0; i < rightList.size(); ++i) {
            Write(i ? "," : "");
            WriteDecimal(static_cast<std::uint64_t>(rightList[i]));
        }
        Write(") OF ");
        WriteName(second->get_Name().view());
        Write(" USING ");
        WriteName(inLink.get_Name().view());
        Write("; ");
        Write(guard.end);
        WriteNewLine();
        Flush();
        // Both lists are emptied together, as the next statement must start with equal lengths
        // again.
        leftList.clear();
        rightList.clear();
    };
    // Each left record's partners in the order that the link keeps for it.
    for (const RecID left : *lefts) {
        const smart_ptr<I_RowSet> rights = pairs->FindLinkedFromLeft(left);
        if (!rights) {
            continue;
        }
        for (const RecID right : *rights) {
            leftList.push_back(rank(leftRanks, left));
            rightList.push_back(rank(rightRanks, right));
            // A statement takes at most 100 pairs, so 250 pairs make three statements of 100, 100
            // and 50. A left record with many partners may be spread over several of them, still
            // in order.
            if (leftList.size() == 100) {
                writeStatement();
            }
        }
    }
    // Writes the rest, which is empty when the number of pairs is a multiple of 100.
    if (!leftList.empty()) {
        writeStatement();
    }
}

}  // namespace ork::zsql
