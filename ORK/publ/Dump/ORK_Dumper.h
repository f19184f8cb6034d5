#pragma once

#include <cstdint>
#include <string_view>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Streams/TextSink.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_Dumpable;

/// The forms in which a database or a table is dumped.
enum class EDumpFormat : std::uint8_t {
    kSql = 1,  ///< A script of the SQL dialect, which the SQL database writes and loads.
    kXml = 2,
};

/// What a dump holds.
enum class EDumpData : std::uint32_t {
    kStructure = 1,
    kStructureAndRecords = 2,
    kRecords = 3,
};

/// Writes an object's dump, or reads one back into it, through one text target.
class I_Dumper : public Interface<I_Dumper, 454> {
public:
    /// The nesting depth of what is written now, which the writers indent by.
    virtual std::uint16_t get_Level() const = 0;
    virtual void put_Level(std::uint16_t inLevel) = 0;
    /// Each answers the level as it was before.
    virtual std::uint16_t LevelInc() = 0;
    virtual std::uint16_t LevelDec() = 0;

    virtual void DoDump(I_Dumpable& ioObject) = 0;
    virtual void LoadDump(I_Dumpable& ioObject) = 0;
};

/// An object that writes itself to a dumper, in up to three parts.
class I_Dumpable : public Interface<I_Dumpable, 453> {
public:
    /// The description.
    virtual void DumpStructure(I_Dumper& ioDumper) = 0;
    /// The data that belongs to the description, such as the records of system tables.
    virtual void DumpStructureData(I_Dumper& ioDumper) = 0;
    /// The records.
    virtual void DumpData(I_Dumper& ioDumper) = 0;
};

/// The base of the text writers: it indents by the level with one tab for each, at any depth, and ends lines
/// in the style of its OS_Type. With indentation off it writes neither tabs nor line ends, so that a
/// dump is one long line.
///
/// The text goes to the sink when there is one (which writes it to its file in blocks), and is otherwise
/// kept for the owner, who takes it with get_Text. The sink is not owned and outlives the writer.
/// DoDump and LoadDump are left to the writers that know a document.
class Dumper : public RefCounted<I_Dumper> {
public:
    Dumper(TextSink* inSink, bool inIndent, OS_Type inStyle);

    std::uint16_t get_Level() const override { return mLevel; }
    void put_Level(std::uint16_t inLevel) override { mLevel = inLevel; }
    std::uint16_t LevelInc() override { return mLevel++; }
    std::uint16_t LevelDec() override { return mLevel > 0 ? mLevel-- : mLevel; }

    void DoDump(I_Dumpable&) override {}
    void LoadDump(I_Dumpable&) override {}

    bool get_Indent() const { return mIndent; }
    OS_Type get_Style() const { return mStyle; }
    TextSink* get_Sink() const { return mSink; }

    void Write(std::u16string_view inText) {
        if (mSink) {
            mSink->Write(inText);
        } else {
            mText.append(inText);
        }
    }
    /// ASCII only, as element names and the punctuation around them are.
    void WriteAscii(std::string_view inText) {
        if (mSink) {
            mSink->WriteAscii(inText);
        } else {
            AppendAscii(inText);
        }
    }
    /// The most that Reserve gives at once.
    static constexpr std::size_t kMostReserved = TextSink::kBlockUnits;
    /// Room for inUnits more units, at most kMostReserved, to be filled in place and then handed on with
    /// Commit before anything else is written.
    char16_t* Reserve(std::size_t inUnits) {
        if (mSink) {
            return mSink->Reserve(inUnits);
        }
        mReservedAt = mText.length();
        return mText.getBuffer(mReservedAt + static_cast<int>(inUnits)) + mReservedAt;
    }
    /// The first inUnits of the room that Reserve gave are text.
    void Commit(std::size_t inUnits) {
        if (mSink) {
            mSink->Commit(inUnits);
        } else {
            mText.releaseBuffer(mReservedAt + static_cast<int>(inUnits));
        }
    }

    void WriteUnsigned(std::uint64_t inNumber);
    void WriteSigned(std::int64_t inNumber);

    /// The tabs of the current level.
    void WriteIndent() {
        if (mIndent) {
            WriteTabs();
        }
    }
    void WriteNewLine(unsigned inCount = 1) {
        if (mIndent) {
            for (unsigned i = 0; i < inCount; ++i) {
                Write(mLineEnd);
            }
        }
    }

    /// What was written without a sink.
    const String& get_Text() const { return mText; }
    String& get_Text() { return mText; }

private:
    void AppendAscii(std::string_view inText);
    void WriteTabs();

    TextSink* mSink;
    String mText;
    /// Without a sink, where the room that Reserve gave begins.
    int mReservedAt = 0;
    std::uint16_t mLevel = 0;
    bool mIndent;
    OS_Type mStyle;
    std::u16string_view mLineEnd;
};

/// The writer of XML texts.
class Dumper_XML_Writer : public Dumper {
public:
    using Dumper::Dumper;
};

/// The writer of JSON texts, which keeps them for its owner.
class Dumper_JSON_Writer : public Dumper {
public:
    using Dumper::Dumper;
};

}  // namespace ork
