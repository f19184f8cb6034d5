#pragma once

#include <initializer_list>
#include <string_view>

#include "ORK/publ/Dump/ORK_Dumper.h"

namespace ork {

/// One attribute of a start tag. The value is the plain text, which the writer escapes.
struct XmlAttribute {
    std::string_view mName;
    std::u16string_view mValue;
};

/// Writes the XML dumps of databases and tables through a text sink, in one textual form for all of them.
///
/// Every text that comes from the database is escaped once: in attribute values and outside CDATA the five
/// markup characters become entities and tab, CR and LF references, which survive the parser's
/// normalisation. What XML cannot carry at all (the other control characters, lone surrogates, U+FFFE and
/// U+FFFF) can stand only in a CDATA section: there every text is escaped as a whole, control characters and
/// those units as numeric references too, and the loader decodes the section's content once (XmlLoader).
class Dumper_XML : public Dumper_XML_Writer {
public:
    /// inSink outlives the dumper.
    Dumper_XML(TextSink& inSink, EDumpData inData, bool inIndent, OS_Type inStyle);

    EDumpData get_Data() const { return mData; }

    /// Appends the text escaped for an attribute value or an element's content outside CDATA. A unit that XML
    /// cannot carry there is refused with ERR_FEATURE_NOT_SUPPORTED.
    void WriteEscaped(std::u16string_view inText);
    /// Appends a CDATA section that holds the text, escaped as a whole.
    void WriteCData(std::u16string_view inText);

    /// The indentation, "<name a="1" b="2">" and a line end. With inThreeLines the attributes after the
    /// first and the second each start a line of their own, two indentations deep, where the dump is
    /// indented.
    void WriteStartTag(std::string_view inName, std::initializer_list<XmlAttribute> inAttributes = {},
                       bool inThreeLines = false);
    void WriteEndTag(std::string_view inName);

    /// One element on a line of its own: "<name>text</name>", the text escaped.
    void WriteTextElement(std::string_view inName, std::u16string_view inText);
    /// The same with the text in a CDATA section, for the free texts that may hold anything.
    void WriteCDataElement(std::string_view inName, std::u16string_view inText);
    void WriteSignedElement(std::string_view inName, std::int64_t inNumber);
    void WriteUnsignedElement(std::string_view inName, std::uint64_t inNumber);
    void WriteBoolElement(std::string_view inName, bool inFlag) {
        WriteSignedElement(inName, inFlag ? 1 : 0);
    }

    /// An element with children, which stand one level deeper: the start tag, the children that inBody
    /// writes, the end tag.
    template <class Body>
    void WriteElement(std::string_view inName, std::initializer_list<XmlAttribute> inAttributes,
                      Body inBody) {
        WriteStartTag(inName, inAttributes);
        LevelInc();
        inBody();
        LevelDec();
        WriteEndTag(inName);
    }

private:
    EDumpData mData;
};

/// The room that PutValueText may use for a text of inUnits: every unit may become a reference of eight,
/// within the marks of a CDATA section, and eight more units may be overwritten past the end.
constexpr std::size_t ValueTextRoom(std::size_t inUnits) {
    return 8 * inUnits + 20;
}

/// Puts a value's text at outUnits as the records of a dump hold it, and answers the units put: the text as
/// it is where it is printable ASCII without markup, and otherwise a CDATA section (Dumper_XML::WriteCData).
/// The text is read and escaped in one pass, eight units at a step where the processor can, so at least
/// seven units past its end must be readable (TextBatch leaves them); outUnits has room for
/// ValueTextRoom of its length.
std::size_t PutValueText(std::u16string_view inText, char16_t* outUnits);

/// A custom property's name as the name of an attribute: each unit that may not stand in an XML name, and an
/// underscore that would begin such an escape, is written "_xHHHH_". DecodeXmlName reverses it.
String EncodeXmlName(std::u16string_view inName);
String DecodeXmlName(std::u16string_view inName);

}  // namespace ork
