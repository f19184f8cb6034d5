#include "ORK/prot/Features/Dump/ORK_XmlLoader.h"

#define XML_UNICODE
#include <expat.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <type_traits>

#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Platform/FileSystem.h"
#include "ZShared/Streams/TextSink.h"
#include "ZShared/Threads/Threads.h"
#include "ZShared/Unicode/I_Converter.h"

namespace ork {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

const XML_Char* AsXml(const char16_t* inText) {
    static_assert(sizeof(XML_Char) == sizeof(char16_t));
    return reinterpret_cast<const XML_Char*>(inText);
}

const char16_t* AsText(const XML_Char* inText) {
    return reinterpret_cast<const char16_t*>(inText);
}

bool IsName(std::u16string_view inText, std::string_view inName) {
    return std::ranges::equal(inText, inName, [](char16_t inUnit, char inChar) {
        return inUnit == static_cast<unsigned char>(inChar);
    });
}

[[noreturn]] void ThrowBadDump(const String& inWhat) {
    throw xXMLParserError(ERR_XML_PARSER_ERROR, inWhat);
}

/// How the file's bytes reach the parser.
struct Reading {
    /// The encoding that expat is told; empty lets it tell UTF-8 from UTF-16 itself.
    std::u16string parserEncoding;
    /// Set where expat cannot read the encoding: the bytes become UTF-16LE first.
    std::unique_ptr<I_Converter> converter;
    std::size_t skip = 0;
};

Reading ChooseReading(std::string_view inHead, const String& inEncoding) {
    Reading reading;
    std::string encoding = inEncoding.toUtf8();
    if (const auto signature = DetectUnicodeSignature(inHead)) {
        encoding = signature->encoding;
        reading.skip = signature->length;
    } else if (encoding.empty()) {
        return reading;
    }
    if (IsPlainUTF16(encoding)) {
        reading.parserEncoding = u"UTF-16LE";
        return reading;
    }
    reading.converter = CreateConverter(encoding.c_str());
    switch (reading.converter->get_Type()) {
        case EConverterType::kUnsupported: throw xValueError(ERR_INVALID_CHARACTER_SET, encoding);
        case EConverterType::kUTF8: reading.parserEncoding = u"UTF-8"; break;
        case EConverterType::kUTF16BigEndian: reading.parserEncoding = u"UTF-16BE"; break;
        case EConverterType::kUTF16LittleEndian: reading.parserEncoding = u"UTF-16LE"; break;
        default: reading.parserEncoding = u"UTF-16LE"; return reading;
    }
    reading.converter.reset();
    return reading;
}

}  // namespace

std::optional<std::u16string_view> XmlAttributes::Find(std::string_view inName) const {
    for (const char16_t* const* pair = mPairs; pair && pair[0]; pair += 2) {
        if (IsName(pair[0], inName)) {
            return std::u16string_view(pair[1]);
        }
    }
    return std::nullopt;
}

std::u16string_view XmlAttributes::Required(std::string_view inName) const {
    if (const auto value = Find(inName)) {
        return *value;
    }
    ThrowBadDump(String("the attribute ") + String(inName) + " of the element " + String(mElement) +
                 " is missing");
}

std::optional<std::pair<std::u16string_view, std::u16string_view>> XmlAttributes::First() const {
    if (!mPairs || !mPairs[0]) {
        return std::nullopt;
    }
    return std::pair<std::u16string_view, std::u16string_view>(mPairs[0], mPairs[1]);
}

std::uint64_t gXmlParseAheadFrom = 1024 * 1024;
std::size_t gXmlBlockSize = kBlockSize;

/// The file, its decoding and the parser: what parses the dump a block at a time, on whichever thread holds
/// it. Its callbacks either hand each event straight to the loader or record it into a batch.
class XmlLoader::Source : noncopyable {
public:
    Source(const std::string& inPath, const String& inEncoding) : mPath(inPath) {
        mFile = GetFileSystem().Open(mPath, EOpenMode::kRead);
        mLength = mFile->get_Length();
        char head[4];
        const std::size_t count = mFile->Read(head, 0, std::min<std::uint64_t>(mLength, sizeof head));
        mReading = ChooseReading({head, count}, inEncoding);
        mPosition = mReading.skip;
        mParser = ::XML_ParserCreate(
            mReading.parserEncoding.empty() ? nullptr : AsXml(mReading.parserEncoding.c_str()));
        if (!mParser) {
            throw std::bad_alloc();
        }
        ::XML_SetUserData(mParser, this);
        ::XML_SetCdataSectionHandler(mParser, OnCDataStart, OnCDataEnd);
    }

    ~Source() { ::XML_ParserFree(mParser); }

    /// The bytes that the parse has still to read.
    std::uint64_t get_Remaining() const { return mLength - mPosition; }

    /// The parser's events go straight to the loader.
    void DeliverTo(XmlLoader& ioLoader) {
        mLoader = &ioLoader;
        SetHandlers<XmlLoader>();
    }

    /// The parser's events go into a batch, the one that RecordInto names before each block.
    void Record() { SetHandlers<XmlEventBatch>(); }
    void RecordInto(XmlEventBatch& ioBatch) { mBatch = &ioBatch; }

    /// Parses the next block, and the end of the document after the last; false once that is parsed. Whatever
    /// the file, the converter, the parser or a callback raised passes on, after the events before it.
    bool ParseNextBlock() {
        if (mPosition >= mLength) {
            if (mHasEnded) {
                return false;
            }
            // The final call makes expat report a document that has no root or ends early.
            mHasEnded = true;
            Check(::XML_Parse(mParser, nullptr, 0, XML_TRUE));
            return false;
        }
        const std::size_t size = std::min<std::uint64_t>(gXmlBlockSize, mLength - mPosition);
        if (mReading.converter) {
            mBlock.resize(size);
            const std::size_t count = ReadBlock(mBlock.data(), size);
            mConverted.clear();
            mReading.converter->ToUnicodePiece({mBlock.data(), count}, mPosition >= mLength, mConverted);
            Check(::XML_Parse(mParser, reinterpret_cast<const char*>(mConverted.view().data()),
                              static_cast<int>(mConverted.length() * sizeof(char16_t)), XML_FALSE));
        } else {
            // Read straight into the parser's buffer, which it would otherwise copy the block into.
            void* buffer = ::XML_GetBuffer(mParser, static_cast<int>(size));
            if (!buffer) {
                ThrowParserError();
            }
            Check(::XML_ParseBuffer(mParser, static_cast<int>(ReadBlock(buffer, size)), XML_FALSE));
        }
        return true;
    }

private:
    template <class Target>
    void SetHandlers() {
        ::XML_SetElementHandler(mParser, OnStartElement<Target>, OnEndElement<Target>);
        ::XML_SetCharacterDataHandler(mParser, OnCharacters<Target>);
    }

    std::size_t ReadBlock(void* outBytes, std::size_t inSize) {
        const std::size_t count = mFile->Read(outBytes, mPosition, inSize);
        if (count == 0) {
            throw xOSFileError(ERR_OS_FILE_EOF, mPath);
        }
        mPosition += count;
        return count;
    }

    void Check(XML_Status inStatus) {
        if (mError) {
            std::rethrow_exception(std::exchange(mError, nullptr));
        }
        if (inStatus != XML_STATUS_OK) {
            ThrowParserError();
        }
    }

    [[noreturn]] void ThrowParserError() const {
        const XML_Error error = ::XML_GetErrorCode(mParser);
        if (error == XML_ERROR_NO_MEMORY) {
            throw std::bad_alloc();
        }
        ThrowBadDump(String(::XML_ErrorString(error)) +
                     ", line: " + String().addULLong(::XML_GetCurrentLineNumber(mParser)) + ", position " +
                     String().addULLong(::XML_GetCurrentColumnNumber(mParser)));
    }

    /// Runs a callback's work. An exception must not cross expat's frames: it waits until the parser returns.
    template <class Work>
    void Guarded(Work inWork) {
        if (mError) {
            return;
        }
        try {
            inWork();
        } catch (...) {
            mError = std::current_exception();
            ::XML_StopParser(mParser, XML_FALSE);
        }
    }

    template <class Target>
    static void XMLCALL OnStartElement(void* ioSource, const XML_Char* inName,
                                       const XML_Char** inAttributes) {
        auto& source = *static_cast<Source*>(ioSource);
        source.mIsBesideElements = false;
        source.Guarded([&] {
            if constexpr (std::is_same_v<Target, XmlLoader>) {
                source.mLoader->StartElement(AsText(inName),
                                             reinterpret_cast<const char16_t**>(inAttributes));
            } else {
                source.mBatch->AddStart(AsText(inName),
                                        reinterpret_cast<const char16_t* const*>(inAttributes));
            }
        });
    }

    template <class Target>
    static void XMLCALL OnEndElement(void* ioSource, const XML_Char* inName) {
        auto& source = *static_cast<Source*>(ioSource);
        source.mIsBesideElements = true;
        source.Guarded([&] {
            if constexpr (std::is_same_v<Target, XmlLoader>) {
                source.mLoader->EndElement(AsText(inName));
            } else {
                source.mBatch->AddEnd();
            }
        });
    }

    template <class Target>
    static void XMLCALL OnCharacters(void* ioSource, const XML_Char* inText, int inLength) {
        auto& source = *static_cast<Source*>(ioSource);
        if (source.mIsBesideElements) {
            return;
        }
        source.Guarded([&] {
            if constexpr (std::is_same_v<Target, XmlLoader>) {
                source.mLoader->Characters({AsText(inText), static_cast<std::size_t>(inLength)});
            } else {
                source.mBatch->AddText(AsText(inText), static_cast<std::size_t>(inLength));
            }
        });
    }

    static void XMLCALL OnCDataStart(void* ioSource) {
        auto& source = *static_cast<Source*>(ioSource);
        source.Guarded(
            [&] { source.mLoader ? source.mLoader->CDataStart() : source.mBatch->AddCDataStart(); });
    }

    static void XMLCALL OnCDataEnd(void* ioSource) {
        auto& source = *static_cast<Source*>(ioSource);
        source.Guarded([&] { source.mLoader ? source.mLoader->CDataEnd() : source.mBatch->AddCDataEnd(); });
    }

    const std::string& mPath;
    std::unique_ptr<I_OSFile> mFile;
    std::uint64_t mLength = 0;
    std::uint64_t mPosition = 0;
    Reading mReading;
    XML_Parser mParser = nullptr;
    std::string mBlock;  ///< The bytes read for the converter.
    String mConverted;   ///< What the converter made of them.
    bool mHasEnded = false;
    /// Set from an element's end to the next start: the text there stands beside elements, and no handler
    /// reads it, so it goes nowhere (a file of blanks between records would otherwise grow the text without
    /// end). Whatever element streams its text, this text is not its own.
    bool mIsBesideElements = false;
    XmlLoader* mLoader = nullptr;     ///< Where the events go when they go straight.
    XmlEventBatch* mBatch = nullptr;  ///< Where they go when they are recorded.
    std::exception_ptr mError;        ///< What a callback raised, until the parser returns.
};

/// Has one of the kernel's workers parse the blocks of a source into batches, some ahead of the calling
/// thread, which takes them in order. Until the worker starts, the calling thread parses the next block
/// itself when it has none to take, so that a load never waits for a worker that the pool cannot spare.
///
/// A side that has to wait, the calling thread for parsed batches or the worker for free ones, sleeps until
/// a good number are there for it, so that the two wake each other a few times a second rather than for every
/// block: on a busy machine a woken thread may wait for a processor as long as a block takes to parse.
/// Batches are made as the worker runs ahead, up to 16 MiB of them, which covers the calling thread's longest
/// pauses (the syncs of the new database's files, a fifth of a second here), during which the worker goes on
/// parsing.
class XmlLoader::ParseAhead : noncopyable {
public:
    explicit ParseAhead(Source& ioSource) : mSource(ioSource), mMonitor(MakeRef<ResourceMonitor>()) {
        mSource.Record();
        mTask = MakeRef<ParseTask>(*this, mMonitor);
        gTaskManager->AddTask(mTask);
    }

    /// Stops the worker at its next block, and waits until its task is gone.
    ~ParseAhead() {
        {
            const std::lock_guard lock(mMutex);
            mIsStopping = true;
        }
        mWorkerWakes.notify_all();
        mTask->Cancel();
        gTaskManager->Cleanup();
        mTask.reset();
        mMonitor->Wait();
    }

    /// The next block's events, which the caller replays and then gives back.
    XmlEventBatch& Take() {
        std::unique_lock lock(mMutex);
        while (mParsed.empty()) {
            if (!mHasWorker) {
                // Nothing is parsed, so no block is being parsed: the calling thread alone parses now.
                ParseOne(lock);
            } else {
                mIsTakerWaiting = true;
                mTakerWakes.wait(lock, [this] { return mParsed.size() >= kWakeCount || mHasEnded; });
                mIsTakerWaiting = false;
            }
        }
        XmlEventBatch* batch = mParsed.front();
        mParsed.pop_front();
        return *batch;
    }

    void GiveBack(XmlEventBatch& ioBatch) {
        const std::lock_guard lock(mMutex);
        mFree.push_back(&ioBatch);
        if (mIsWorkerWaiting && HasRoomToWake()) {
            mWorkerWakes.notify_one();
        }
    }

private:
    class ParseTask final : public Task_MT {
    public:
        ParseTask(ParseAhead& ioOwner, smart_ptr<ResourceMonitor> inMonitor)
            : Task_MT("XmlParse", std::move(inMonitor)), mOwner(ioOwner) {}

        void Execute() override { mOwner.RunWorker(); }

    private:
        ParseAhead& mOwner;
    };

    /// The worker's part: the blocks from where the calling thread left off, as long as batches are free.
    void RunWorker() {
        std::unique_lock lock(mMutex);
        mHasWorker = true;
        while (!mIsStopping && !mHasEnded) {
            if (!mIsParsing && (!mFree.empty() || mBatchBytes < kMaxBatchBytes)) {
                ParseOne(lock);
            } else {
                mIsWorkerWaiting = true;
                mWorkerWakes.wait(
                    lock, [this] { return mIsStopping || mHasEnded || (!mIsParsing && HasRoomToWake()); });
                mIsWorkerWaiting = false;
            }
        }
    }

    /// Whether a waiting worker has room enough to go on: a good number of free batches, or room for more.
    bool HasRoomToWake() const { return mFree.size() >= kWakeCount || mBatchBytes < kMaxBatchBytes; }

    /// Parses the next block into a free batch, or a new one, with the lock let go meanwhile; there is room
    /// for one when it is called.
    void ParseOne(std::unique_lock<std::mutex>& ioLock) {
        if (mFree.empty()) {
            mBatches.push_back(std::make_unique<XmlEventBatch>());
            mFree.push_back(mBatches.back().get());
        }
        XmlEventBatch& batch = *mFree.back();
        mFree.pop_back();
        mIsParsing = true;
        const std::size_t bytesBefore = batch.get_Bytes();
        ioLock.unlock();
        batch.Clear();
        mSource.RecordInto(batch);
        bool isMore = false;
        try {
            isMore = mSource.ParseNextBlock();
        } catch (...) {
            batch.error = std::current_exception();
        }
        batch.isLast = !isMore;
        ioLock.lock();
        mBatchBytes += batch.get_Bytes() - bytesBefore;
        mIsParsing = false;
        mHasEnded = !isMore;
        mParsed.push_back(&batch);
        if (mIsTakerWaiting && (mParsed.size() >= kWakeCount || mHasEnded)) {
            mTakerWakes.notify_one();
        }
        // The worker may have started while the calling thread parsed.
        if (mIsWorkerWaiting && HasRoomToWake()) {
            mWorkerWakes.notify_one();
        }
    }

    /// The memory that the batches may take, which the worker fills only while the calling thread is held up:
    /// some 250 blocks of UTF-16.
    static constexpr std::size_t kMaxBatchBytes = 16 * 1024 * 1024;
    static constexpr std::size_t kWakeCount = 16;

    Source& mSource;
    const smart_ptr<ResourceMonitor> mMonitor;
    smart_ptr<ParseTask> mTask;

    std::mutex mMutex;
    std::condition_variable mTakerWakes;
    std::condition_variable mWorkerWakes;
    // These need the lock.
    std::vector<std::unique_ptr<XmlEventBatch>> mBatches;
    std::size_t mBatchBytes = 0;  ///< What they hold.
    std::vector<XmlEventBatch*> mFree;
    std::deque<XmlEventBatch*> mParsed;  ///< In the order of the blocks.
    bool mIsParsing = false;             ///< Whether a thread is parsing a block.
    bool mHasWorker = false;  ///< Whether the worker has started, and parses every block from then on.
    bool mHasEnded = false;   ///< Whether the last block is parsed.
    bool mIsStopping = false;
    bool mIsTakerWaiting = false;
    bool mIsWorkerWaiting = false;
};

XmlLoader::XmlLoader(const I_Location& inDump, const String& inEncoding)
    : mPath(inDump.get_Path().toUtf8()), mEncoding(inEncoding) {}

XmlLoader::~XmlLoader() = default;

void XmlLoader::Push(smart_ptr<XmlHandler> inHandler) {
    mStack.push_back({std::move(inHandler), mDepth});
}

void XmlLoader::Ignore() {
    Push(MakeRef<XmlHandler>());
}

void XmlLoader::Load(smart_ptr<XmlHandler> inRoot, std::u16string_view inRootName) {
    mRootName = inRootName;
    Source source(mPath, mEncoding);
    mStack.push_back({std::move(inRoot), 1});
    // The worker's thread would only wait for a thread of the kernel's own.
    if (source.get_Remaining() < gXmlParseAheadFrom || !gTaskManager || gIsThisZKernelThread) {
        source.DeliverTo(*this);
        while (source.ParseNextBlock()) {
        }
        return;
    }
    ParseAhead ahead(source);
    XmlEventBatch::OpenElements open;
    for (bool isLast = false; !isLast;) {
        XmlEventBatch& batch = ahead.Take();
        batch.Replay(*this, open);
        if (batch.error) {
            std::rethrow_exception(batch.error);
        }
        isLast = batch.isLast;
        ahead.GiveBack(batch);
    }
}

void XmlLoader::Characters(std::u16string_view inPiece) {
    if (mStreamDepth == mDepth) {
        mStack.back().handler->OnText(inPiece);
    } else {
        mText.append(inPiece);
    }
}

void XmlLoader::CDataStart() {
    mCDataStart = mText.length();
}

void XmlLoader::CDataEnd() {
    mText.removeXmlEncoding(mCDataStart);
}

void XmlLoader::StartElement(std::u16string_view inName, const char16_t** inAttributes) {
    ++mDepth;
    mText.clear();
    if (mDepth == 1) {
        if (inName != mRootName) {
            ThrowBadDump(String("the root element is ") + String(inName) + ", not " + String(mRootName));
        }
        return;
    }
    const XmlAttributes attributes(inAttributes, inName);
    mStack.back().handler->OnStart(*this, inName, attributes);
}

void XmlLoader::StreamText() {
    mStreamDepth = mDepth;
}

void XmlLoader::EndElement(std::u16string_view inName) {
    if (mStreamDepth == mDepth) {
        mStreamDepth = 0;
    }
    if (mDepth > 1) {
        if (mStack.back().depth == mDepth) {
            const smart_ptr<XmlHandler> handler = std::move(mStack.back().handler);
            mStack.pop_back();
            handler->OnFinish(*this);
        } else {
            mStack.back().handler->OnEnd(*this, inName, mText);
        }
    } else {
        mStack.back().handler->OnFinish(*this);
    }
    mText.clear();
    --mDepth;
}

}  // namespace ork
