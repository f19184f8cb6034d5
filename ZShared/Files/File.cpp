#include "ZShared/Files/File.h"

#include <algorithm>
#include <limits>

#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

constexpr std::uint64_t kMaxLength = std::numeric_limits<std::int64_t>::max();

void CheckFits(const I_File& inFile, std::uint64_t inPosition, std::uint64_t inCount) {
    if (inCount > kMaxLength || inPosition > kMaxLength - inCount) {
        throw xOSFileError(ERR_OS_FILE_EOF, inFile.get_Path());
    }
}

}  // namespace

void File::Create() {
    if (mIsReadOnly) {
        throw xOSFileError(ERR_OS_FILE_READ_ONLY, get_Path());
    }
    Close();
    DoCreate();
    mLength = 0;
    mIsOpen = true;
}

void File::Open() {
    if (mIsOpen) {
        return;
    }
    DoOpen();
    mLength = DoGetLengthOfOpened();
    mIsOpen = true;
}

void File::Close() {
    if (mIsOpen) {
        DoClose();
        mIsOpen = false;
    }
}

void File::ThrowOut() {
    Close();
    DoThrowOut();
}

void File::put_Length(std::uint64_t inLength) {
    CheckIsWritable();
    CheckFits(*this, inLength, 0);
    DoPutLength(inLength);
    mLength = inLength;
}

void File::CutBehind(std::uint64_t inLength) {
    if (inLength >= mLength) {
        return put_Length(inLength);
    }
    CheckIsWritable();
    DoCutBehind(inLength);
    mLength = inLength;
}

void File::put_Location(smart_ptr<I_Location> inLocation) {
    if (mIsOpen) {
        throw xOSFileError(ERR_OS_FILE_OPEN, get_Path());
    }
    mLocation = std::move(inLocation);
}

String File::get_Name() const {
    return mLocation ? mLocation->get_Name() : String();
}

String File::get_Path() const {
    return mLocation ? mLocation->get_Path() : String();
}

std::uint32_t File::Read(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) {
    CheckIsOpen();
    if (inCount == 0 || inPosition >= mLength) {
        return 0;
    }
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(inCount, mLength - inPosition));
    return DoRead(outBuffer, inPosition, count);
}

std::uint32_t File::Write(const void* inBuffer, std::uint64_t inPosition, std::uint32_t inCount) {
    CheckIsWritable();
    if (inCount == 0) {
        return 0;
    }
    CheckFits(*this, inPosition, inCount);
    DoWrite(inBuffer, inPosition, inCount);
    mLength = std::max(mLength, inPosition + inCount);
    return inCount;
}

std::uint64_t File::WriteGathered(std::span<const std::span<const std::uint8_t>> inPieces,
                                  std::uint64_t inPosition) {
    CheckIsWritable();
    std::uint64_t count = 0;
    for (const std::span<const std::uint8_t> piece : inPieces) {
        count += piece.size();
    }
    if (count == 0) {
        return 0;
    }
    CheckFits(*this, inPosition, count);
    DoWriteGathered(inPieces, inPosition);
    mLength = std::max(mLength, inPosition + count);
    return count;
}

void File::DoWriteGathered(std::span<const std::span<const std::uint8_t>> inPieces,
                           std::uint64_t inPosition) {
    for (const std::span<const std::uint8_t> piece : inPieces) {
        if (!piece.empty()) {
            DoWrite(piece.data(), inPosition, static_cast<std::uint32_t>(piece.size()));
            inPosition += piece.size();
        }
    }
}

void File::CheckIsOpen() const {
    if (!mIsOpen) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, get_Path());
    }
}

void File::CheckIsWritable() const {
    CheckIsOpen();
    if (mIsReadOnly) {
        throw xOSFileError(ERR_OS_FILE_READ_ONLY, get_Path());
    }
}

}  // namespace ork
