#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ork {

/// The parser's events over one block of a dump, recorded on the thread that parses and replayed, in the same
/// order and with the same texts, on the thread that loads. What follows the events, when the parse of the
/// block failed, is its error; a batch that ends the document says so.
///
/// Units are kept in one growing buffer: an event's kind, then its texts. Names and attribute values end with
/// a null, which XML forbids in them; an element's attributes end with an empty name, which XML forbids too.
/// An end tag is its kind alone: the parser has checked that it names the element that it ends, whose name
/// the replay keeps from the start tag, which may lie in an earlier batch. A run of character data is its
/// length in two units and its units; pieces that follow each other without another event between are joined
/// into one run.
class XmlEventBatch {
public:
    /// What replays a batch: the loader.
    class I_Sink {
    public:
        virtual void StartElement(std::u16string_view inName, const char16_t** inAttributes) = 0;
        virtual void EndElement(std::u16string_view inName) = 0;
        virtual void Characters(std::u16string_view inPiece) = 0;
        virtual void CDataStart() = 0;
        virtual void CDataEnd() = 0;

    protected:
        ~I_Sink() = default;
    };

    XmlEventBatch() = default;
    XmlEventBatch(const XmlEventBatch&) = delete;
    XmlEventBatch& operator=(const XmlEventBatch&) = delete;

    /// Empties the batch for the next block, keeping its memory.
    void Clear();

    /// inAttributes: name, value, name, value, ... and a null, as the parser hands them.
    void AddStart(const char16_t* inName, const char16_t* const* inAttributes);
    void AddEnd();
    void AddText(const char16_t* inText, std::size_t inLength);
    void AddCDataStart();
    void AddCDataEnd();

    /// The names of the elements that have started and not ended, from one batch to the next.
    struct OpenElements {
        std::vector<std::u16string> names;
        std::size_t depth = 0;
    };

    /// Hands every event to the sink in order. What the sink throws passes on, and the rest is not handed.
    void Replay(I_Sink& ioSink, OpenElements& ioOpen);

    /// The memory that the batch holds.
    std::size_t get_Bytes() const { return mCapacity * sizeof(char16_t); }

    /// Set when the parse of the block failed; the events before the failure are in the batch.
    std::exception_ptr error;
    /// Set when the document ended with this block, or failed in it.
    bool isLast = false;

private:
    enum EKind : char16_t { kStart = 1, kEnd, kText, kCDataStart, kCDataEnd };

    /// Room for inCount more units at the end.
    char16_t* Extend(std::size_t inCount) {
        if (mCapacity - mSize < inCount) [[unlikely]] {
            Grow(inCount);
        }
        char16_t* at = mUnits.get() + mSize;
        mSize += inCount;
        return at;
    }
    void Grow(std::size_t inCount);
    /// Copies the text and its null; where the copy ends.
    static char16_t* CopyString(char16_t* outAt, const char16_t* inText) {
        while ((*outAt++ = *inText++) != 0) {
        }
        return outAt;
    }

    std::unique_ptr<char16_t[]> mUnits;
    std::size_t mSize = 0;
    std::size_t mCapacity = 0;
    /// Where the length of the run that ends the batch lies, or kNoRun when another event ends it.
    std::size_t mLastRun = kNoRun;
    static constexpr std::size_t kNoRun = ~std::size_t{0};
    /// The attributes of the start tag being replayed, in the form that the parser hands them.
    std::vector<const char16_t*> mAttributes;
};

}  // namespace ork
