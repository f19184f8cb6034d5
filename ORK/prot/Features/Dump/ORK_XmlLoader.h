#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ORK/prot/Features/Dump/ORK_XmlEventBatch.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_DatabaseEx;
class I_Location;
class I_TableEx;
class XmlLoader;

/// The attributes of a start tag, as the parser hands them: name, value, name, value, ... and a null.
class XmlAttributes {
public:
    explicit XmlAttributes(const char16_t* const* inPairs, std::u16string_view inElement)
        : mPairs(inPairs), mElement(inElement) {}

    std::optional<std::u16string_view> Find(std::string_view inName) const;
    /// Refuses a missing attribute with ERR_XML_PARSER_ERROR, naming it and its element.
    std::u16string_view Required(std::string_view inName) const;
    /// The first attribute, with its name.
    std::optional<std::pair<std::u16string_view, std::u16string_view>> First() const;

private:
    const char16_t* const* mPairs;
    std::u16string_view mElement;
};

/// Reads the elements of one object of a dump. The loader hands it every element inside the one that it
/// was pushed for, up to that element's end, unless it pushes a handler of its own for an inner element.
class XmlHandler : public RefCounted<> {
public:
    /// An element starts inside the handler's element.
    virtual void OnStart(XmlLoader& /*ioLoader*/, std::u16string_view /*inName*/,
                         const XmlAttributes& /*inAttributes*/) {}
    /// An element inside ends. ioText is its character data when no element stood inside it, decoded once.
    virtual void OnEnd(XmlLoader& /*ioLoader*/, std::u16string_view /*inName*/, String& /*ioText*/) {}
    /// The handler's own element ends; the loader then lets go of it.
    virtual void OnFinish(XmlLoader& /*ioLoader*/) {}
    /// A piece of the character data of an element whose text the handler asked to take as it comes
    /// (XmlLoader::StreamText), as the parser has decoded it.
    virtual void OnText(std::u16string_view /*inPiece*/) {}
};

/// From how many bytes on a dump is parsed on one of the kernel's workers, ahead of the calling thread, which
/// adds what has been parsed; and the bytes of the blocks that the file is read and parsed in. Tests make
/// both small to have threads take part in small loads.
extern std::uint64_t gXmlParseAheadFrom;
extern std::size_t gXmlBlockSize;

/// Parses a dump file with expat and routes its elements to a stack of handlers.
///
/// The file's encoding comes from its byte-order mark, else from the name the caller gives (empty lets
/// the parser tell UTF-8 from UTF-16 itself). It is read in blocks at 64-bit positions, so that a dump of any
/// length is read whole, and converted as one stream where expat cannot read the encoding itself. The
/// character data of a CDATA section is decoded once, with String::removeXmlEncoding; all other text the
/// parser has decoded already.
///
/// A large dump is parsed on one of the kernel's workers, which records the parser's events a block at a
/// time (XmlEventBatch) while the calling thread replays the blocks parsed before through the handlers; the
/// tables, the cache and the handlers stay on the calling thread. The calling thread parses the blocks itself
/// until the worker starts, and alone where no worker can be had. Either way the handlers see the same events
/// in the same order, and a failure of the file, the converter or the parser reaches them after the events
/// before it, as the calling thread would have met it.
///
/// An error of the parser, a document that ends early, and a root element of another name are refused with
/// ERR_XML_PARSER_ERROR; an exception of a handler stops the parse and passes on. Used by one thread for one
/// load.
class XmlLoader : noncopyable, private XmlEventBatch::I_Sink {
public:
    XmlLoader(const I_Location& inDump, const String& inEncoding);
    ~XmlLoader();

    /// Reads the whole file; inRoot takes what stands inside the root element inRootName.
    void Load(smart_ptr<XmlHandler> inRoot, std::u16string_view inRootName);

    /// Makes the handler take the element that is starting now, up to its end.
    void Push(smart_ptr<XmlHandler> inHandler);

    /// A handler that passes over the element that is starting, whatever it holds.
    void Ignore();

    /// Hands the character data of the element that is starting to the handler's OnText, piece by piece, in
    /// place of collecting it: OnEnd then gets no text. For values too long to hold twice, as a BLOB's
    /// hexadecimal. The text of a CDATA section goes as it stands.
    void StreamText();

private:
    struct Entry {
        smart_ptr<XmlHandler> handler;
        std::size_t depth;
    };
    class Source;
    class ParseAhead;

    // What the parser's events do, whether they come from expat or from a batch.
    void StartElement(std::u16string_view inName, const char16_t** inAttributes) override;
    void EndElement(std::u16string_view inName) override;
    void Characters(std::u16string_view inPiece) override;
    void CDataStart() override;
    void CDataEnd() override;

    std::string mPath;
    String mEncoding;
    std::vector<Entry> mStack;
    std::size_t mDepth = 0;
    String mText;
    std::size_t mCDataStart = 0;
    std::size_t mStreamDepth = 0;  ///< The depth of the element whose text goes to OnText, or 0.
    std::u16string mRootName;
};

/// Loads a database dump into the database, which is open, or is made by the load at its location.
void LoadXmlDatabaseDump(I_DatabaseEx& ioDatabase, const I_Location& inDump, const String& inEncoding);
/// Loads a table dump into the table, which may be the one it came from.
void LoadXmlTableDump(I_TableEx& ioTable, const I_Location& inDump, const String& inEncoding);

}  // namespace ork
