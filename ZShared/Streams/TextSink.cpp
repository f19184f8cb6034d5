#include "ZShared/Streams/TextSink.h"

#include <algorithm>
#include <atomic>
#include <bit>

#include "ZShared/Codecs/Random.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Platform/FileSystem.h"

namespace ork {
namespace {

bool EqualsIgnoringCase(std::string_view inLeft, std::string_view inRight) {
    const auto upper = [](char inChar) {
        return inChar >= 'a' && inChar <= 'z' ? static_cast<char>(inChar - 'a' + 'A') : inChar;
    };
    return std::ranges::equal(inLeft, inRight, {}, upper, upper);
}

/// A name beside the target that no other sink of this or another process is likely to take.
std::string MakeSidePath(const std::string& inTargetPath) {
    static std::atomic<std::uint64_t> sCounter = 0;
    thread_local Random tRandom;
    return inTargetPath + ".part-" + std::to_string(++sCounter) + "-" +
           std::to_string(tRandom.NextBits() >> 32);
}

bool IsHighSurrogate(char16_t inUnit) {
    return inUnit >= 0xD800 && inUnit <= 0xDBFF;
}

}  // namespace

std::u16string_view GetLineEnd(OS_Type inStyle) {
    switch (inStyle) {
        case OS_Type::kWindows:
        case OS_Type::kWindowsToo: return u"\r\n";
        case OS_Type::kUnix:
        case OS_Type::kUnixToo: return u"\n";
    }
    return {};
}

bool IsPlainUTF16(std::string_view inEncoding) {
    return inEncoding.empty() ||
           std::ranges::any_of(
               std::initializer_list<std::string_view>{"UTF16", "UTF-16", "UTF-16LE", "UTF16LE"},
               [&](std::string_view inName) { return EqualsIgnoringCase(inName, inEncoding); });
}

TextSink::TextSink(const I_Location& inTarget, std::string_view inEncoding, EUnmappable inUnmappable)
    : mTargetPath(inTarget.get_Path().toUtf8()), mEncoding(inEncoding) {
    if (!IsPlainUTF16(inEncoding)) {
        mConverter = CreateConverter(mEncoding.c_str());
        if (mConverter->get_Type() == EConverterType::kUnsupported) {
            throw xValueError(ERR_INVALID_CHARACTER_SET, mEncoding);
        }
        mConverter->put_Unmappable(inUnmappable);
    }
    mPath = MakeSidePath(mTargetPath);
    mFile = GetFileSystem().Open(mPath, EOpenMode::kCreate);
}

TextSink::~TextSink() {
    if (!mIsCommitted) {
        RemoveFile();
    }
}

void TextSink::RemoveFile() noexcept {
    mFile.reset();
    try {
        GetFileSystem().Remove(mPath);
    } catch (const xException&) {
        // The failure that brought us here is the one to report; a file left over under a name of its
        // own harms no target.
    }
}

std::size_t TextSink::WriteFileSignature() {
    WriteBlock(true);
    const std::string_view signature = GetFileSignature(mEncoding);
    WriteToFile(signature);
    return signature.size();
}

void TextSink::WriteBytes(std::span<const std::uint8_t> inBytes) {
    WriteBlock(true);
    WriteToFile({reinterpret_cast<const char*>(inBytes.data()), inBytes.size()});
}

void TextSink::WriteLong(std::u16string_view inText) {
    while (!inText.empty()) {
        const std::size_t count = std::min(inText.size(), kBlockUnits - std::min(mUsed, kBlockUnits - 1));
        std::copy_n(inText.begin(), count, mUnits.get() + mUsed);
        mUsed += count;
        inText.remove_prefix(count);
        if (mUsed >= kBlockUnits) {
            WriteBlock(false);
        }
    }
}

void TextSink::WriteWhole(std::u16string_view inText) {
    if constexpr (std::endian::native != std::endian::little) {
        return WriteLong(inText);
    }
    // Unconverted, the halves of a pair cut between two writes are the same bytes.
    WriteToFile({reinterpret_cast<const char*>(inText.data()), inText.size() * sizeof(char16_t)});
}

void TextSink::WriteBlock(bool inAll) {
    std::size_t count = mUsed;
    // The converter would take a pair cut in two for two lone surrogates.
    if (!inAll && count > 0 && IsHighSurrogate(mUnits[count - 1])) {
        --count;
    }
    if (count == 0) {
        return;
    }
    const std::u16string_view text(mUnits.get(), count);
    if (mConverter) {
        mBytes.clear();
        // UTF-8 is made here unless a lone surrogate asks for the converter's rule.
        if (mConverter->get_Type() != EConverterType::kUTF8 || !AppendWellFormedUtf8(text, mBytes)) {
            mConverter->FromUnicode(text, mBytes);
        }
        WriteToFile(mBytes);
    } else if constexpr (std::endian::native == std::endian::little) {
        WriteToFile({reinterpret_cast<const char*>(text.data()), count * 2});
    } else {
        mBytes.resize(count * 2);
        for (std::size_t i = 0; i < count; ++i) {
            mBytes[2 * i] = static_cast<char>(text[i] & 0xFF);
            mBytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
        }
        WriteToFile(mBytes);
    }
    // At most the first half of a pair stays behind.
    std::copy(mUnits.get() + count, mUnits.get() + mUsed, mUnits.get());
    mUsed -= count;
}

void TextSink::WriteToFile(std::string_view inBytes) {
    if (inBytes.empty()) {
        return;
    }
    if (!mFile) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mPath);
    }
    mFile->Write(inBytes.data(), mPosition, inBytes.size());
    mPosition += inBytes.size();
    // The disk starts on what is written while the rest is made, so that the sync of a long file at its
    // Commit waits only for its last piece.
    if (mPosition - mSyncStarted >= kSyncStep) {
        mFile->StartSync(mSyncStarted, mPosition - mSyncStarted);
        mSyncStarted = mPosition;
    }
}

void TextSink::Seal() {
    WriteBlock(true);
    if (!mFile) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mPath);
    }
    mFile->Sync();
    mFile.reset();
    mIsSealed = true;
}

void TextSink::Commit() {
    if (!mIsSealed) {
        Seal();
    }
    GetFileSystem().Rename(mPath, mTargetPath);
    mIsCommitted = true;
    const std::string::size_type slash = mTargetPath.rfind('/');
    GetFileSystem().SyncFolder(slash == std::string::npos ? std::string(".")
                                                          : mTargetPath.substr(0, slash + 1));
}

}  // namespace ork
