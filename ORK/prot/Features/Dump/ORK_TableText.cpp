/*
 * Turns a table's fields and records into JSON or XML text gathered in get_Text(); both classes
 * hand their base writer a null sink. A Build method writes the frame, walks the table, which
 * moves its current record, and passes values to WriteFieldValue, which chooses a form by type. In
 * WriteTableDataRows, types that can do without the value object bypass it: RecordBatchReader
 * supplies their text, which AppendJsonText must render as AppendJsonValue would. An XML value
 * takes three steps that rely on one another: WritePrefix, the content and WriteSuffix.
 */
#include "ORK/publ/Dump/ORK_TableText.h"

#include "ORK/prot/Features/Dump/ORK_XmlWriter.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_RecordBatchReader.h"
#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Json/JsonValues.h"
#include "ZShared/Values/Value_Array.h"

namespace ork {
namespace {

constexpr std::u16string_view kRow = u"ROW";

/// The bytes of the current record's BLOB, or of the field's value.
std::span<const std::uint8_t> ReadBytes(I_FieldEx& inField, std::vector<std::uint8_t>& ioBuffer) {
    if (auto* blob = QueryAs<I_FldBlob>(&inField)) {
        ioBuffer.resize(blob->get_DataSize());
        // ReadData may deliver less than the size announced, so the buffer is cut to what it
        // returned.
        ioBuffer.resize(blob->ReadData(ioBuffer));
        // The span points into ioBuffer, and in the other case into the field's value, so it must
        // be used before the next read or before the table moves on.
        return ioBuffer;
    }
    const I_Value* value = inField.get_Value();
    return value ? value->get_Data() : std::span<const std::uint8_t>();
}

/// Whether XML 1.0 cannot carry the unit at inAt, not even as a reference: a control character other than
/// tab, LF and CR, half a surrogate pair, U+FFFE or U+FFFF.
bool IsUncarriedAt(std::u16string_view inText, std::size_t inAt) {
    const char16_t unit = inText[inAt];
    if (unit < u' ') {
        return unit != u'\t' && unit != u'\n' && unit != u'\r';
    }
    // A high surrogate is carried only with a low one after it, and the branch below looks back in
    // the same way: D83D DE00 passes at both positions, D83D followed by a letter does not.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        return inAt + 1 >= inText.size() || inText[inAt + 1] < 0xDC00 || inText[inAt + 1] > 0xDFFF;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return inAt == 0 || inText[inAt - 1] < 0xD800 || inText[inAt - 1] > 0xDBFF;
    }
    return unit >= 0xFFFE;
}

/// The text with each unit that XML 1.0 cannot carry replaced by U+FFFD.
String ToXmlCarriable(std::u16string_view inText) {
    String carriable;
    for (std::size_t i = 0; i < inText.size(); ++i) {
        carriable.append(IsUncarriedAt(inText, i) ? u'\uFFFD' : inText[i]);
    }
    return carriable;
}

/// The content of a CDATA section that gives the text back once a reader decodes it: the markup and control
/// characters escaped as outside a section, and each unit that XML cannot carry as a reference too, since a
/// section may hold only what XML carries.
String CDataContent(std::u16string_view inText) {
    String content;
    std::size_t run = 0;
    // The extra turn at the text's end flushes the last run. For the units a, U+0001, b the turn
    // at 1 appends a and &#1; and sets run to 2, and the turn at 3 appends b, which gives a&#1;b.
    for (std::size_t i = 0; i <= inText.size(); ++i) {
        if (i < inText.size() && !IsUncarriedAt(inText, i)) {
            continue;
        }
        String escaped(inText.substr(run, i - run));
        content.append(escaped.addXmlEncoding());
        if (i < inText.size()) {
            content.append(u"&#").addULLong(inText[i]).append(u';');
        }
        run = i + 1;
    }
    return content;
}

/// Once the first rows are written, makes room for all of them by their measure, so that a long text is not
/// copied again and again as it grows, and its buffer is not twice what it holds at the end.
class TextForecast {
public:
    TextForecast(const String& inText, std::uint32_t inRows) : mStart(inText.length()), mRows(inRows) {}

    void RowWritten(String& ioText) {
        // Acts once, after row 1024, and only if more rows are to come. If 1024 rows added 102400
        // units, a row takes 100, so of 10240 rows the other 9216 are given 9216 * 100 * 1.1 =
        // 1013760 units more.
        if (++mWritten != kSample || mRows <= kSample) {
            return;
        }
        const double perRow = static_cast<double>(ioText.length() - mStart) / kSample;
        const double expected = ioText.length() + perRow * (mRows - kSample) * kMargin;
        // The measure is capped because reserve is given an int; too low a forecast costs further
        // copying but does not change the text.
        ioText.reserve(static_cast<int>(std::min<double>(expected, INT32_MAX)));
    }

private:
    static constexpr std::uint32_t kSample = 1024;
    static constexpr double kMargin = 1.1;

    const int mStart;
    const std::uint32_t mRows;
    std::uint32_t mWritten = 0;
};

/// How the JSON of a value of a type is made from the value's text, as AppendJsonValue makes it; kNone for
/// the types whose JSON needs the value itself.
enum class EJsonText : std::uint8_t { kNone, kString, kReal, kBare };

EJsonText JsonTextOf(EValueType inType) {
    switch (JsonFormOf(inType)) {
        case EJsonForm::kString: return EJsonText::kString;
        // A wider real and a decimal are written from the value itself, as AppendJsonValue writes them.
        case EJsonForm::kReal:
            return inType == EValueType::kLDouble || inType == EValueType::kDecimal ? EJsonText::kNone
                                                                                    : EJsonText::kReal;
        case EJsonForm::kBare: return EJsonText::kBare;
        default: return EJsonText::kNone;
    }
}

void AppendJsonText(String& ioText, EJsonText inForm, std::u16string_view inText) {
    // Strings return early because an empty or blank string is a value of its own and must stay
    // quoted, not become null.
    if (inForm == EJsonText::kString) {
        AppendJsonString(ioText, inText);
        return;
    }
    // A number that is not finite, and a JSON document without text or of blanks only, are null.
    const bool isNull =
        Trimmed(inText).empty() ||
        (inForm == EJsonText::kReal && (inText == u"nan" || inText == u"inf" || inText == u"-inf"));
    ioText.append(isNull ? std::u16string_view(u"null") : inText);
}

// Gives null for a value that is not a variant, too; WriteValue writes a null as NULL. The
// const_cast serves QueryAs, and the result is const again.
const I_Value* HeldValue(const I_Value* inValue) {
    const auto* variant = QueryAs<I_ValueVariant>(const_cast<I_Value*>(inValue));
    return variant ? variant->get_VariantValue() : nullptr;
}

}  // namespace

// Dumper_JSON_Table_To_String

Dumper_JSON_Table_To_String::Dumper_JSON_Table_To_String(std::vector<TableOrAlias> inTables,
                                                         smart_ptr<I_TableEx> inTable)
    : Dumper_JSON_Writer(nullptr, true, OS_Type::kWindows),
      mTables(std::move(inTables)),
      mTable(std::move(inTable)),
      mIndirect(dynamic_cast<Table_Indirect*>(mTable.get())) {}

Dumper_JSON_Table_To_String::~Dumper_JSON_Table_To_String() = default;

String Dumper_JSON_Table_To_String::GetTableAlias() const {
    // For a Table_Indirect the base table is compared instead of the table itself. Only the first
    // entry of the list is looked at; without a match, or with an empty list, the name is
    // Result_Table.
    const I_TableEx* reference = mIndirect ? &mIndirect->get_BaseTable() : mTable.get();
    if (!mTables.empty() && mTables.front().table.get() == reference) {
        return mTables.front().get_Name();
    }
    return u"Result_Table";
}

// Appends to whatever the text already holds, unlike BuildDataOnlyJSON and BuildSchemaOnlyJSON,
// which clear it first. With the schema the rows come as arrays under one member; without it each
// record is a member of its own.
void Dumper_JSON_Table_To_String::Build(bool inWithSchema) {
    const std::uint16_t level = get_Level();
    String& text = get_Text();
    text.append(u'{');
    WriteNewLine();
    LevelInc();
    WriteIndent();
    text.append(u"\"name\": ");
    AppendJsonString(text, GetTableAlias());
    // A comma only where another member follows.
    const int afterName = text.length();
    text.append(u',');
    bool wroteMore = false;
    if (inWithSchema) {
        wroteMore = WriteTableSchema(false);
        // The comma goes before the rows, so the table is asked for a first record before it is
        // written; a table without rows ends after its fields.
        if (wroteMore && mTable->FirstRecord()) {
            text.append(u',');
            WriteNewLine();
            WriteTableDataRows();
        }
    } else {
        wroteMore = WriteTableData();
    }
    if (!wroteMore) {
        // Nothing followed the name, so the text goes back to where the comma began.
        text.truncate(afterName);
    }
    put_Level(level);
    WriteNewLine();
    text.append(u'}');
}

void Dumper_JSON_Table_To_String::BuildAutoJSON() {
    if (mIndirect && mIndirect->get_JoinTable()) {
        return;
    }
    Build(true);
}

void Dumper_JSON_Table_To_String::BuildDataOnlyJSON() {
    String& text = get_Text();
    text.clear();
    text.append(u'{');
    WriteNewLine();
    LevelInc();
    WriteIndent();
    WriteTableDataRows();
    LevelDec();
    WriteNewLine();
    text.append(u'}');
}

void Dumper_JSON_Table_To_String::BuildSchemaOnlyJSON(bool inWithCount) {
    String& text = get_Text();
    text.clear();
    text.append(u'{');
    WriteNewLine();
    LevelInc();
    WriteIndent();
    const int before = text.length();
    WriteTableSchema(inWithCount);
    // Without fields the count stands alone: it takes no comma.
    if (text.length() != before && text.view().ends_with(u',')) {
        text.truncate(text.length() - 1);
    }
    LevelDec();
    WriteNewLine();
    text.append(u'}');
}

// False means that the table has no fields and nothing was written, which Build uses to take back
// its comma.
bool Dumper_JSON_Table_To_String::WriteTableSchema(bool inWithCount) {
    const auto fields = mTable->get_Fields();
    if (fields.empty()) {
        return false;
    }
    String& text = get_Text();
    if (inWithCount) {
        WriteNewLine();
        WriteIndent();
        text.append(u"\"recordCount\": \"").addULLong(mTable->get_RecordCount()).append(u"\",");
    }
    WriteNewLine();
    WriteIndent();
    text.append(u"\"fields\": [");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) {
            text.append(u',');
        }
        AppendJsonString(text, fields[i]->get_Name());
    }
    text.append(u']');
    return true;
}

bool Dumper_JSON_Table_To_String::WriteTableDataRows() {
    if (mTable->get_Fields().empty()) {
        return false;
    }
    // Both vectors run parallel to the table's fields, so one index serves them and the reader's
    // columns. A form of kNone asks for the record's value itself, which WriteFieldValue then
    // takes from the field.
    std::vector<RecordBatchReader::Column> reads;
    std::vector<EJsonText> forms;
    for (const smart_ptr<I_FieldEx>& field : mTable->get_Fields()) {
        forms.push_back(JsonTextOf(field->get_Type()));
        reads.push_back(
            {field.get(), forms.back() == EJsonText::kNone ? EColumnRead::kRecord : EColumnRead::kText});
    }
    RecordBatchReader records(*mTable, reads);
    // The first batch is read before the member is opened, so a table without rows leaves no text
    // behind; the loop below therefore tests at its end.
    if (!records.ReadNext()) {
        return false;
    }
    String& text = get_Text();
    WriteIndent();
    text.append(u"\"records\": [");
    WriteNewLine();
    LevelInc();
    TextForecast forecast(text, mTable->get_RecordCount());
    // Lives outside the batches, so that a comma also separates the last row of one from the first
    // row of the next.
    bool isFirst = true;
    do {
        for (std::size_t record = 0; record < records.get_RecIDs().size(); ++record) {
            records.Load(record);
            if (!isFirst) {
                text.append(u',');
                WriteNewLine();
            }
            WriteIndent();
            text.append(u'[');
            for (std::size_t i = 0; i < forms.size(); ++i) {
                if (i != 0) {
                    text.append(u',');
                }
                if (records.IsLoaded(i)) {
                    WriteFieldValue(*reads[i].field);
                } else if (records.IsNull(i, record)) {
                    text.append(u"null");
                } else {
                    AppendJsonText(text, forms[i], records.Text(i, record));
                }
            }
            text.append(u']');
            forecast.RowWritten(text);
            isFirst = false;
        }
    } while (records.ReadNext());
    LevelDec();
    WriteNewLine();
    WriteIndent();
    text.append(u']');
    return true;
}

// Names the members record1, record2 and so on in the table's order, each an object with the field
// names as keys. False, with nothing written, for no fields or no rows.
bool Dumper_JSON_Table_To_String::WriteTableData() {
    if (mTable->get_Fields().empty() || !mTable->FirstRecord()) {
        return false;
    }
    String& text = get_Text();
    std::uint64_t number = 1;
    do {
        if (number != 1) {
            text.append(u',');
        }
        WriteNewLine();
        text.append(u"\"record").addULLong(number).append(u"\": {");
        WriteNewLine();
        WriteRecordAsStructure();
        if (number == 1) {
            WriteNewLine();
        }
        text.append(u'}');
        if (number != 1) {
            WriteNewLine();
        }
        ++number;
    } while (mTable->NextRecord());
    return true;
}

void Dumper_JSON_Table_To_String::WriteRecordAsArray() {
    String& text = get_Text();
    text.append(u'[');
    bool first = true;
    for (const smart_ptr<I_FieldEx>& field : mTable->get_Fields()) {
        if (!first) {
            text.append(u',');
        }
        first = false;
        WriteFieldValue(*field);
    }
    text.append(u']');
}

void Dumper_JSON_Table_To_String::WriteRecordAsStructure() {
    String& text = get_Text();
    bool first = true;
    for (const smart_ptr<I_FieldEx>& field : mTable->get_Fields()) {
        if (!first) {
            text.append(u',');
        }
        first = false;
        AppendJsonString(text, field->get_Name());
        text.append(u": ");
        WriteFieldValue(*field);
    }
}

void Dumper_JSON_Table_To_String::WriteFieldValue(I_FieldEx& inField) {
    String& text = get_Text();
    // Nulls are settled first, so the branches below deal with a value. Binary types become Base64
    // in quotes, while kText is kept out of that branch and left to AppendJsonValue.
    if (inField.get_IsNull()) {
        text.append(u"null");
        return;
    }
    const EValueType type = inField.get_Type();
    if (type == EValueType::kArray) {
        const I_Value* value = inField.get_Value();
        text.append(value ? Array2JSON(*value) : String(u"null"));
    } else if (IsBlobType(type) && type != EValueType::kText) {
        const auto bytes = ReadBytes(inField, mBytes);
        text.append(u'"').append(DataToBase64(bytes.data(), bytes.size())).append(u'"');
    } else {
        AppendJsonValue(text, inField.get_Value());
    }
}

// Dumper_XML_Table_To_String

Dumper_XML_Table_To_String::Dumper_XML_Table_To_String(smart_ptr<I_TableEx> inTable)
    : Dumper_XML_Table_To_String({}, std::move(inTable), true, true) {
    // Without a table list the rows are named ROW: the flag keeps BuildAutoXML from asking
    // GetTableAlias, which would answer No_Table.
    mHasTables = false;
}

Dumper_XML_Table_To_String::Dumper_XML_Table_To_String(std::vector<TableOrAlias> inTables,
                                                       smart_ptr<I_TableEx> inTable, bool inElements,
                                                       bool inCData)
    : Dumper_XML_Writer(nullptr, true, OS_Type::kWindows),
      mTables(std::move(inTables)),
      mHasTables(true),
      mTable(std::move(inTable)),
      mIndirect(dynamic_cast<Table_Indirect*>(mTable.get())),
      mElements(inElements),
      mCData(inCData) {
    // Encoded once for all rows, in the order of the table's fields, since WriteFieldValue finds a
    // name by the field's position.
    for (const smart_ptr<I_FieldEx>& field : mTable->get_Fields()) {
        mFieldNames.push_back(EncodeXmlName(field->get_Name()));
    }
}

Dumper_XML_Table_To_String::~Dumper_XML_Table_To_String() = default;

String Dumper_XML_Table_To_String::GetTableAlias() const {
    if (mTables.empty() || !mTables.front().table) {
        return u"No_Table";
    }
    return EncodeXmlName(mTables.front().get_Name());
}

String Dumper_XML_Table_To_String::GetRootName() const {
    const String& name = mTable->get_Name();
    return name.isEmpty() ? String(u"QuillfernCursor") : EncodeXmlName(name);
}

void Dumper_XML_Table_To_String::BuildRawXML() {
    BuildRows(String(kRow));
}

void Dumper_XML_Table_To_String::BuildAutoXML() {
    if (mIndirect && mIndirect->get_JoinTable()) {
        BuildOverJoin();
    } else {
        BuildRows(mHasTables ? GetTableAlias() : String(kRow));
    }
}

// A table without rows adds nothing. With mElements a row holds an element for each field;
// otherwise it is one tag, such as <ROW a="1" b="2" />.
void Dumper_XML_Table_To_String::BuildRows(const String& inName) {
    if (!mTable->FirstRecord()) {
        return;
    }
    const auto fields = mTable->get_Fields();
    String& text = get_Text();
    TextForecast forecast(text, mTable->get_RecordCount());
    do {
        WriteIndent();
        text.append(u'<').append(inName);
        if (mElements) {
            text.append(u'>');
            WriteNewLine();
            LevelInc();
            for (const smart_ptr<I_FieldEx>& field : fields) {
                WriteFieldValue(*field, EMode::kElement);
            }
            LevelDec();
            WriteIndent();
            text.append(u"</").append(inName).append(u'>');
        } else {
            for (const smart_ptr<I_FieldEx>& field : fields) {
                WriteFieldValue(*field, EMode::kAttribute);
            }
            text.append(u" />");
        }
        WriteNewLine();
        forecast.RowWritten(text);
    } while (mTable->NextRecord());
}

// Over a join, each joined table's element opens at the first of a run of adjacent rows that show the same
// record of it, and closes at the last. An element also opens and closes with the one that encloses it, so
// that the text is well formed whatever the order of the rows.
void Dumper_XML_Table_To_String::BuildOverJoin() {
    const auto fields = mTable->get_Fields();
    if (fields.empty() || !mTable->FirstRecord()) {
        return;
    }
    const std::uint32_t tableCount = mIndirect->GetJoinedTableCount();
    std::vector<String> names;
    // Joined tables are numbered from 1, so the vectors indexed by k have tableCount + 1 entries,
    // while names is filled from 0 and read at k - 1.
    std::vector<std::vector<I_FieldEx*>> levelFields(tableCount + 1);
    for (std::uint32_t k = 1; k <= tableCount; ++k) {
        names.push_back(EncodeXmlName(mIndirect->GetJoinedTableName(k)));
    }
    const std::vector<std::uint32_t> tableOfFields = GetJoinedTableOfFields();
    for (std::size_t at = 0; at < fields.size(); ++at) {
        levelFields[tableOfFields[at]].push_back(fields[at].get());
    }
    const std::uint32_t rowCount = mTable->get_RecordCount();
    std::vector<RecID> previous(tableCount + 1, 0);
    std::vector<bool> closes(tableCount + 1, false);
    String& text = get_Text();
    const EMode mode = mElements ? EMode::kElement : EMode::kAttribute;
    std::uint32_t row = 0;
    do {
        ++row;
        const bool isLast = row >= rowCount;
        bool opens = row == 1;
        bool closing = isLast;
        // Both flags stay set for the inner tables once an outer one sets them. With the record
        // numbers (1,5), (1,6), (2,6), row 2 opens only the second table but closes both, as the
        // first goes on to 2. Row 3 opens both again, although the second table still shows record
        // 6.
        for (std::uint32_t k = 1; k <= tableCount; ++k) {
            const RecID current = mIndirect->GetJoinedTableRecID(k);
            opens = opens || current != previous[k];
            closing = closing || current != mIndirect->GetNextJoinedTableRecID(k);
            // Stored before the continue, since an element that opened at an earlier row may have
            // to close at this one.
            closes[k] = closing;
            previous[k] = current;
            if (!opens) {
                continue;
            }
            const String& name = names[k - 1];
            WriteIndent();
            text.append(u'<').append(name);
            if (mElements) {
                text.append(u'>');
                WriteNewLine();
                LevelInc();
                for (I_FieldEx* field : levelFields[k]) {
                    WriteFieldValue(*field, mode);
                }
            } else {
                for (I_FieldEx* field : levelFields[k]) {
                    WriteFieldValue(*field, mode);
                }
                // With attributes the start tag is still open here. An outer element gets content
                // and a deeper level; the innermost is complete at once, which is why the closing
                // loop passes over it.
                if (k < tableCount) {
                    text.append(u'>');
                    WriteNewLine();
                    LevelInc();
                } else {
                    text.append(u" />");
                    WriteNewLine();
                }
            }
        }
        for (std::uint32_t k = tableCount; k >= 1; --k) {
            if (!closes[k] || (!mElements && k == tableCount)) {
                continue;
            }
            LevelDec();
            WriteIndent();
            text.append(u"</").append(names[k - 1]).append(u'>');
            WriteNewLine();
        }
    } while (mTable->NextRecord());
}

// Gives the number of the joined table in whose element each field is written, in field order. A
// position outside 1 to tableCount falls to the innermost: with two tables, positions 1, 2 and 0
// give 1, 2 and 2.
std::vector<std::uint32_t> Dumper_XML_Table_To_String::GetJoinedTableOfFields() const {
    if (!mIndirect || !mIndirect->get_JoinTable()) {
        return {};
    }
    const std::uint32_t tableCount = mIndirect->GetJoinedTableCount();
    std::vector<std::uint32_t> tables;
    for (const smart_ptr<I_FieldEx>& field : mTable->get_Fields()) {
        const std::int32_t position = field->get_JoinColumnIndex();
        const bool isOfTable = position >= 1 && static_cast<std::uint32_t>(position) <= tableCount;
        tables.push_back(isOfTable ? static_cast<std::uint32_t>(position) : tableCount);
    }
    return tables;
}

// Writes the name as it is, so callers pass one that is already a valid XML name. The level is
// left alone; the row writers indent their own content.
void Dumper_XML_Table_To_String::WriteStartTagLine(std::u16string_view inName) {
    WriteIndent();
    get_Text().append(u'<').append(inName).append(u'>');
    WriteNewLine();
}

void Dumper_XML_Table_To_String::WriteEndTagLine(std::u16string_view inName) {
    WriteIndent();
    get_Text().append(u"</").append(inName).append(u'>');
    WriteNewLine();
}

// The tags are written even if the row writer adds nothing, so a table without rows still gives a
// root element.
void Dumper_XML_Table_To_String::BuildElement(std::u16string_view inName,
                                              void (Dumper_XML_Table_To_String::*inBuildRows)()) {
    WriteStartTagLine(inName);
    (this->*inBuildRows)();
    WriteEndTagLine(inName);
}

void Dumper_XML_Table_To_String::BuildDataXML() {
    BuildElement(GetRootName(), &Dumper_XML_Table_To_String::BuildDataRows);
}

void Dumper_XML_Table_To_String::BuildDataRows() {
    if (!mTable->FirstRecord()) {
        return;
    }
    const auto fields = mTable->get_Fields();
    LevelInc();
    do {
        WriteStartTagLine(u"ROW");
        LevelInc();
        for (const smart_ptr<I_FieldEx>& field : fields) {
            WriteFieldValue(*field, EMode::kElement);
        }
        LevelDec();
        WriteEndTagLine(u"ROW");
    } while (mTable->NextRecord());
    LevelDec();
}

void Dumper_XML_Table_To_String::BuildStructureXML() {
    BuildElement(GetRootName(), &Dumper_XML_Table_To_String::BuildStructureRows);
}

void Dumper_XML_Table_To_String::BuildStructureRows() {
    String& text = get_Text();
    LevelInc();
    for (const smart_ptr<I_FieldEx>& field : mTable->get_Fields()) {
        WriteIndent();
        // The value stands between apostrophes, which the escaping of the dumps leaves as they are.
        String name = field->get_Name();
        // Apostrophes are replaced after the escaping; the other way round, the ampersand of
        // &apos; would be escaped again. As an attribute value the name needs no EncodeXmlName.
        text.append(u"<field name='")
            .append(name.addXmlEncoding().replaceAll(u"'", u"&apos;"))
            .append(u"'/>");
        WriteNewLine();
    }
    LevelDec();
}

void Dumper_XML_Table_To_String::BuildStructureAndDataXML() {
    const String root = GetRootName();
    WriteStartTagLine(root);
    LevelInc();
    BuildElement(u"structure", &Dumper_XML_Table_To_String::BuildStructureRows);
    BuildElement(u"data", &Dumper_XML_Table_To_String::BuildDataRows);
    LevelDec();
    WriteEndTagLine(root);
}

// Leaves an element's start tag open, without its >, because only the value shows whether content
// follows. A value 5 in field a gives <a, then >5, then </a>; an empty one gives <a and then />.
void Dumper_XML_Table_To_String::WritePrefix(const String& inName, EMode inMode) {
    String& text = get_Text();
    if (inMode == EMode::kElement) {
        WriteIndent();
        text.append(u'<').append(inName);
    } else {
        text.append(u' ').append(inName).append(u"=\"");
    }
}

// inIsEmpty must say whether the value wrote nothing, the > included; a wrong answer gives text
// that is not well formed.
void Dumper_XML_Table_To_String::WriteSuffix(const String& inName, EMode inMode, bool inIsEmpty) {
    String& text = get_Text();
    if (inMode == EMode::kElement) {
        if (inIsEmpty) {
            text.append(u" />");
        } else {
            text.append(u"</").append(inName).append(u'>');
        }
        WriteNewLine();
    } else {
        text.append(u'"');
    }
}

void Dumper_XML_Table_To_String::WriteFieldValue(I_FieldEx& inField, EMode inMode) {
    const auto fields = mTable->get_Fields();
    std::size_t index = 0;
    while (index < fields.size() && fields[index].get() != &inField) {
        ++index;
    }
    const String name = index < mFieldNames.size() ? mFieldNames[index] : EncodeXmlName(inField.get_Name());
    WritePrefix(name, inMode);
    String& text = get_Text();
    bool isEmpty = false;
    const EValueType type = inField.get_Type();
    if (inField.get_IsNull()) {
        // A null is spelled out, which keeps <a>NULL</a> apart from the <a /> of an empty value.
        text.append(inMode == EMode::kElement ? u">NULL" : u"NULL");
    } else if (IsBlobType(type) && type != EValueType::kText) {
        const auto bytes = ReadBytes(inField, mBytes);
        isEmpty = bytes.empty();
        if (!isEmpty && inMode == EMode::kElement) {
            text.append(u'>');
        }
        WriteHex(bytes);
    } else if (type == EValueType::kArray) {
        const I_Value* value = inField.get_Value();
        const auto* array = QueryAs<I_ValueArray>(const_cast<I_Value*>(value));
        const std::uint32_t count = array ? array->get_DimSize() : 0;
        isEmpty = count == 0;
        if (!isEmpty && inMode == EMode::kElement) {
            text.append(u'>');
            LevelInc();
            WriteNewLine();
            for (std::uint32_t i = 1; i <= count; ++i) {
                // Positions may not begin an XML name.
                const String item = EncodeXmlName(String().addULLong(i));
                WritePrefix(item, EMode::kElement);
                const bool itemEmpty = WriteValue(array->get_ValueAt(i), EMode::kElement);
                WriteSuffix(item, EMode::kElement, itemEmpty);
            }
            LevelDec();
        } else if (!isEmpty) {
            // An attribute cannot hold elements, so the array goes out as the hex of its data. The
            // value is not null here, since a count above 0 came from it.
            WriteHex(value->get_Data());
        }
    } else {
        isEmpty = WriteValue(inField.get_Value(), inMode);
    }
    WriteSuffix(name, inMode, isEmpty);
}

// Returns whether nothing was written, for the caller to hand to WriteSuffix. In element mode the
// > is therefore written only once content is certain.
bool Dumper_XML_Table_To_String::WriteValue(const I_Value* inValue, EMode inMode) {
    String& text = get_Text();
    if (!inValue || inValue->get_IsNull()) {
        text.append(inMode == EMode::kElement ? u">NULL" : u"NULL");
        return false;
    }
    const EValueType type = inValue->get_Type();
    switch (type) {
        case EValueType::kFixedBinary:
        case EValueType::kVarBinary:
        case EValueType::kBLOB:
        case EValueType::kPicture:
        case EValueType::kSound:
        case EValueType::kMovie: {
            const I_Value::Bytes bytes = inValue->get_Data();
            if (bytes.empty()) {
                return true;
            }
            if (inMode == EMode::kElement) {
                text.append(u'>');
            }
            WriteHex(bytes);
            return false;
        }
        // Goes on with the held value; a variant that holds nothing gives null and is written as
        // NULL.
        case EValueType::kVariant: return WriteValue(HeldValue(inValue), inMode);
        // Reached for an array inside an array or a variant, as WriteFieldValue itemises a field's
        // own array; this one is not itemised.
        case EValueType::kArray: text.append(inMode == EMode::kElement ? u">NULL" : u"NULL"); return false;
        default: break;
    }
    const String value = inValue->get_String();
    if (value.isEmpty()) {
        return true;
    }
    if (inMode == EMode::kElement) {
        text.append(u'>');
    }
    WriteText(value, inMode);
    return false;
}

void Dumper_XML_Table_To_String::WriteText(std::u16string_view inText, EMode inMode) {
    String& text = get_Text();
    // Escaping is enough for text without invalid characters. A CDATA section is used only in
    // elements, because an attribute cannot contain one.
    if (!ContainInvalidXMLChar(inText)) {
        String escaped(inText);
        text.append(escaped.addXmlEncoding());
    } else if (mCData && mElements && inMode == EMode::kElement) {
        // The section holds the escaped text, which has no "]]>" and only units that XML can carry.
        text.append(u"<![CDATA[").append(CDataContent(inText)).append(u"]]>");
    } else {
        // What XML cannot carry, not even as a reference, becomes the replacement character.
        text.append(ToXmlCarriable(inText).addXmlEncoding());
    }
}

void Dumper_XML_Table_To_String::WriteHex(std::span<const std::uint8_t> inBytes) {
    // An empty span may carry a null pointer, as the one ReadBytes returns for a missing value
    // does.
    if (!inBytes.empty()) {
        get_Text().append(DataToHexString(inBytes.data(), inBytes.size()));
    }
}

}  // namespace ork
