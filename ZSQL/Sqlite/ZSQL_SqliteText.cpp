// The rows of an SQLite cursor as JSON or XML text.

#define XML_UNICODE
#include <expat.h>

#include <new>
#include <string>

#include "ORK/publ/Sql/ORK_I_Sqlite.h"
#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Json/JsonValues.h"

namespace ork::zsql {
namespace {

/// Text built in memory, a line at a time, with tabs for the depth of each line.
class StringDumper {
public:
    String mText;
    // The number of tabs that Indent writes. The JSON functions replace it through SetLevel, while
    // the XML functions raise and lower it around nested lines and must leave it as they found it.
    std::uint16_t mLevel = 0;

    void WriteNewLine() { mText.append(u"\r\n"); }
    void Indent() {
        for (std::uint16_t level = 0; level < mLevel; ++level) {
            mText.append(u'\t');
        }
    }
    // Writes the tabs at once, so it belongs right after WriteNewLine. The XML code sets mLevel
    // directly instead, because WriteLine indents by itself and the tabs would come twice.
    void SetLevel(std::uint16_t inLevel) {
        mLevel = inLevel;
        Indent();
    }
    /// A line of its own at the current level.
    void WriteLine(std::u16string_view inText) {
        Indent();
        mText.append(inText);
        WriteNewLine();
    }
};

bool IsBinaryType(EValueType inType) {
    return inType == EValueType::kFixedBinary || inType == EValueType::kVarBinary;
}

void RecordToJSON(StringDumper& ioSink, I_SqliteCursor& inCursor, std::uint16_t inColumns) {
    ioSink.mText.append(u'[');
    for (std::uint16_t column = 0; column < inColumns; ++column) {
        if (column != 0) {
            ioSink.mText.append(u',');
        }
        // The pointer comes from a temporary smart pointer, which lives until the call has
        // returned.
        AppendJsonValue(ioSink.mText, &*inCursor.get_Value(column));
    }
    ioSink.mText.append(u']');
}

/// Appends the records member, from the row that the cursor stands on to the last.
void RecordsToJSON(StringDumper& ioSink, I_SqliteCursor& inCursor, std::uint16_t inColumns) {
    ioSink.WriteNewLine();
    ioSink.SetLevel(1);
    ioSink.mText.append(u"\"records\": [");
    ioSink.WriteNewLine();
    ioSink.SetLevel(2);
    // The caller's NextRecord has already moved to this row, so it is written before the loop
    // advances; otherwise the first row would be lost.
    RecordToJSON(ioSink, inCursor, inColumns);
    while (inCursor.NextRecord()) {
        // The comma goes before each further row, once it is known to exist, so none trails the
        // last one.
        ioSink.mText.append(u',');
        ioSink.WriteNewLine();
        ioSink.SetLevel(2);
        RecordToJSON(ioSink, inCursor, inColumns);
    }
    ioSink.WriteNewLine();
    ioSink.SetLevel(1);
    ioSink.mText.append(u']');
}

// A missing cursor counts as one without columns, so callers test for zero alone. SQLite's own
// limit of 32767 columns fits the 16 bits.
std::uint16_t ColumnCount(const smart_ptr<I_SqliteCursor>& inCursor) {
    return inCursor ? static_cast<std::uint16_t>(inCursor->get_ColumnCount()) : 0;
}

void FieldsToJSON(StringDumper& ioSink, I_SqliteCursor& inCursor, std::uint16_t inColumns) {
    ioSink.WriteNewLine();
    ioSink.SetLevel(1);
    ioSink.mText.append(u"\"fields\": [");
    for (std::uint16_t column = 0; column < inColumns; ++column) {
        if (column != 0) {
            ioSink.mText.append(u',');
        }
        AppendJsonString(ioSink.mText, inCursor.get_ColumnName(column));
    }
    ioSink.mText.append(u']');
}

void CloseJSON(StringDumper& ioSink) {
    ioSink.WriteNewLine();
    ioSink.SetLevel(0);
    ioSink.mText.append(u'}');
}

bool IsHighSurrogate(char16_t inUnit) {
    return inUnit >= 0xD800 && inUnit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t inUnit) {
    return inUnit >= 0xDC00 && inUnit <= 0xDFFF;
}

/// XML 1.0 has no way to write most control characters, the two noncharacters U+FFFE and U+FFFF or half a
/// surrogate pair, not even as references.
String XmlText(String inText) {
    // Each bad unit is replaced by exactly one other, so positions and length hold during the
    // loop.
    for (int position = 0; position < inText.length(); ++position) {
        const char16_t unit = inText[position];
        const bool isPaired =
            IsHighSurrogate(unit) && position + 1 < inText.length() && IsLowSurrogate(inText[position + 1]);
        if (isPaired) {
            // Steps over the second half of a pair, which would otherwise look like a lone low
            // surrogate. U+1F600 is D83D DE00: both units stay, while D83D followed by "a" becomes
            // U+FFFD and "a".
            ++position;
        } else if ((unit < u' ' && unit != u'\t' && unit != u'\n' && unit != u'\r') || unit >= 0xFFFE ||
                   IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            inText.setCharAt(position, u'\uFFFD');
        }
    }
    // Escaping comes last, on text that holds only characters XML can carry.
    return std::move(inText.addXmlEncoding());
}

bool IsXmlNameUnit(char16_t inUnit, bool inFirst) {
    if ((inUnit >= u'A' && inUnit <= u'Z') || (inUnit >= u'a' && inUnit <= u'z') || inUnit == u'_' ||
        inUnit >= 0xC0) {
        // Surrogates are refused even in pairs, so a character beyond U+FFFF turns into two
        // underscores. Other units from 0xC0 up pass only provisionally; XmlElementName lets the
        // parser decide on them.
        return inUnit < 0xD800 || inUnit > 0xDFFF;
    }
    return !inFirst && ((inUnit >= u'0' && inUnit <= u'9') || inUnit == u'-' || inUnit == u'.');
}

/// Whether our XML reader takes the text as the name of an element. Its letters are those of the earlier
/// editions of XML 1.0, which every later one takes too; most of the characters past Latin-1 that later
/// editions added are none.
bool IsReadableElementName(std::u16string_view inName) {
    // The name must have passed IsXmlNameUnit first: a name with a trailing space, "a ", would
    // give "<a />", which parses although the space is no part of a name.
    const std::u16string document = u"<" + std::u16string(inName) + u"/>";
    // The text has neither a byte order mark nor a declaration, so the encoding is given here.
    XML_Parser parser = XML_ParserCreate(reinterpret_cast<const XML_Char*>(u"UTF-16LE"));
    if (!parser) {
        throw std::bad_alloc();
    }
    // The length is in bytes: a name of one unit makes four units, hence 8. The final 1 marks the
    // document as complete, so that a verdict comes from this single call.
    const bool isTaken = XML_Parse(parser, reinterpret_cast<const char*>(document.data()),
                                   static_cast<int>(document.size() * sizeof(char16_t)), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return isTaken;
}

/// A column's name as an element name: each character that cannot stand there becomes "_".
String XmlElementName(const String& inName) {
    // An element needs a name, so an empty one becomes "_". By the loop below, "2nd col" becomes
    // "_nd_col", as a digit cannot come first.
    String name = inName.isEmpty() ? String(u"_") : inName;
    bool isAscii = true;
    for (int position = 0; position < name.length(); ++position) {
        if (!IsXmlNameUnit(name[position], position == 0)) {
            name.setCharAt(position, u'_');
        }
        // Tested after the replacement, so a name whose foreign units all became "_" needs no
        // parser.
        isAscii = isAscii && name[position] < 0x80;
    }
    // One parse of the whole name settles the usual case; only a refused name is tried unit by
    // unit, with a parser for each.
    if (isAscii || IsReadableElementName(name)) {
        return name;
    }
    for (int position = 0; position < name.length(); ++position) {
        const char16_t unit = name[position];
        // Some characters may continue a name but not start it, so a later unit is tried behind an
        // "a" and the first one alone.
        if (unit >= 0x80 &&
            !IsReadableElementName(position == 0 ? std::u16string(1, unit) : std::u16string{u'a', unit})) {
            name.setCharAt(position, u'_');
        }
    }
    return name;
}

void FieldsToXML(StringDumper& ioSink, const smart_ptr<I_SqliteCursor>& inCursor) {
    if (inCursor) {
        ++ioSink.mLevel;
        const std::uint32_t columns = inCursor->get_ColumnCount();
        for (std::uint32_t column = 0; column < columns; ++column) {
            ioSink.WriteLine(
                String(u"<field name=\"").append(XmlText(inCursor->get_ColumnName(column))).append(u"\"/>"));
        }
        --ioSink.mLevel;
    }
    // WriteLine has already ended its line, so this leaves an empty line, also when there is no
    // cursor.
    ioSink.WriteNewLine();
}

void RecordsToXML(StringDumper& ioSink, const smart_ptr<I_SqliteCursor>& inCursor) {
    const std::uint16_t columns = ColumnCount(inCursor);
    if (columns == 0) {
        ioSink.WriteNewLine();
        return;
    }
    std::vector<String> names;
    for (std::uint16_t column = 0; column < columns; ++column) {
        // The names are worked out once, before the rows, since each may cost several parses.
        names.push_back(XmlElementName(inCursor->get_ColumnName(column)));
    }
    ++ioSink.mLevel;
    // Unlike RecordsToJSON, this makes the first advance itself, so the caller must not have moved
    // to the first row.
    while (inCursor->NextRecord()) {
        ioSink.WriteLine(u"<ROW>");
        ++ioSink.mLevel;
        for (std::uint16_t column = 0; column < columns; ++column) {
            const smart_ptr<I_Value> value = inCursor->get_Value(column);
            String line = String(u"<").append(names[column]).append(u'>');
            if (value->get_IsNull()) {
                // Without quotes, a null differs from the text NULL: the element holds NULL for
                // the one and "NULL" for the other.
                line.append(u"NULL");
            } else if (IsBinaryType(value->get_Type())) {
                const I_Value::Bytes bytes = value->get_Data();
                line.append(u'"').append(DataToHexString(bytes.data(), bytes.size())).append(u'"');
            } else {
                line.append(u'"').append(XmlText(value->get_String())).append(u'"');
            }
            ioSink.WriteLine(line.append(u"</").append(names[column]).append(u'>'));
        }
        --ioSink.mLevel;
        ioSink.WriteLine(u"</ROW>");
    }
    --ioSink.mLevel;
    ioSink.WriteNewLine();
}

// Bits that can be combined: 3 asks for both parts.
enum ECursorParts { kStructure = 1, kData = 2 };

String CursorToJSONParts(const smart_ptr<I_SqliteCursor>& inCursor, int inParts) {
    StringDumper sink;
    sink.mText.append(u'{');
    const std::uint16_t columns = ColumnCount(inCursor);
    if (columns == 0) {
        // Without columns the result is "{}", and the cursor is not advanced.
        return sink.mText.append(u'}');
    }
    if (inParts & kStructure) {
        FieldsToJSON(sink, *inCursor, columns);
    } else {
        // RecordsToJSON starts a new line of its own, so the data alone begins with a line that
        // holds just a tab.
        sink.WriteNewLine();
        sink.SetLevel(1);
    }
    // The order of the tests matters: a request for the structure alone never advances the cursor.
    // Without a row, both the comma and the records member are left out.
    if ((inParts & kData) && inCursor->NextRecord()) {
        if (inParts & kStructure) {
            sink.mText.append(u',');
        }
        RecordsToJSON(sink, *inCursor, columns);
    }
    CloseJSON(sink);
    // A member of a local object is not moved on return by itself, so the move spares a copy of
    // the text.
    return std::move(sink.mText);
}

// inStructure names the element around the fields and is read only when kStructure is set.
String CursorToXMLParts(const smart_ptr<I_SqliteCursor>& inCursor, int inParts,
                        std::u16string_view inStructure) {
    StringDumper sink;
    sink.WriteLine(u"<SqliteCursor>");
    sink.mLevel = 1;
    if (inParts & kStructure) {
        sink.WriteLine(String(u"<").append(inStructure).append(u'>'));
        FieldsToXML(sink, inCursor);
        sink.WriteLine(String(u"</").append(inStructure).append(u'>'));
    }
    if (inParts & kData) {
        sink.WriteLine(u"<data>");
        RecordsToXML(sink, inCursor);
        sink.WriteLine(u"</data>");
    }
    sink.mLevel = 0;
    sink.WriteLine(u"</SqliteCursor>");
    return std::move(sink.mText);
}

}  // namespace

// Reads forward from where the cursor stands and does not rewind it, so the rows are used up
// afterwards.
String CursorToJSON(smart_ptr<I_SqliteCursor> inCursor) {
    return CursorToJSONParts(inCursor, kStructure | kData);
}

String CursorStructureToJSON(smart_ptr<I_SqliteCursor> inCursor) {
    return CursorToJSONParts(inCursor, kStructure);
}

String CursorDataToJSON(smart_ptr<I_SqliteCursor> inCursor) {
    return CursorToJSONParts(inCursor, kData);
}

String CursorToXML(smart_ptr<I_SqliteCursor> inCursor) {
    return CursorToXMLParts(inCursor, kStructure | kData, u"structure");
}

String CursorStructureToXML(smart_ptr<I_SqliteCursor> inCursor) {
    return CursorToXMLParts(inCursor, kStructure, u"Structure");
}

String CursorDataToXML(smart_ptr<I_SqliteCursor> inCursor) {
    // The data element's tag is written by CursorToXMLParts itself, not taken from this argument.
    return CursorToXMLParts(inCursor, kData, u"data");
}

}  // namespace ork::zsql
