#include "ZShared/Streams/TextStreams.h"

#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

class TextFileStream final : public I_OStream {
public:
    explicit TextFileStream(smart_ptr<I_File> inFile)
        : mFile(std::move(inFile)), mPosition(mFile->get_Length()) {}

    ~TextFileStream() override {
        try {
            Flush();
        } catch (const xException&) {
            // A destructor has nobody to tell; a writer who wants to know calls Flush first.
        }
    }

    void WriteText(std::u16string_view inText) override {
        AppendUtf8(inText, mBuffer);
        if (mBuffer.size() >= kBufferSize) {
            Flush();
        }
    }

    void Flush() override {
        if (mBuffer.empty()) {
            return;
        }
        // Text that cannot be written is dropped, so that a full disk does not fill the memory as well.
        const std::string text = std::exchange(mBuffer, {});
        mPosition += mFile->Write(text.data(), mPosition, static_cast<std::uint32_t>(text.size()));
    }

private:
    static constexpr std::size_t kBufferSize = 32768;

    smart_ptr<I_File> mFile;
    std::uint64_t mPosition;
    std::string mBuffer;
};

}  // namespace

void String_Stream::WriteText(std::u16string_view inText) {
    mTarget.append(inText);
}

smart_ptr<I_OStream> CreateTextStreamOnFile(smart_ptr<I_File> inFile) {
    return MakeRef<TextFileStream>(std::move(inFile));
}

smart_ptr<I_OStream> CreateTextStream(smart_ptr<I_Location> inLocation) {
    const smart_ptr<I_File> file = CreateFileA(std::move(inLocation));
    file->Create();
    return CreateTextStreamOnFile(file);
}

smart_ptr<I_File> CreateOrOpenTextFile(smart_ptr<I_Location> inLocation) {
    smart_ptr<I_File> file = CreateFileA(std::move(inLocation));
    if (file->get_Exists()) {
        file->Open();
    } else {
        file->Create();
    }
    return file;
}

}  // namespace ork
