/*
 * Gives a file a paged front and two cursors over its pages, and passes most calls on to the paged
 * file. Create, Close, ThrowOut and an Open that really opens end in StartOver, so that nothing
 * remembered from the old content outlives it.
 */
#include "ORK/prot/Structure_Storage/LogicalFile/ORK_LogicalFile.h"

#include "ORK/prot/LowLevel/Files/ORK_File_Paged.h"

namespace ork {

// Each member is built from an earlier one, so the class must declare them in this order.
LogicalFile_Imp::LogicalFile_Imp(smart_ptr<I_File> inFile)
    : mFileStorage(std::move(inFile)),
      mFile(MakePaged(mFileStorage)),
      mPages(mFile->get_Pages()),
      mHeadCursor(mPages),
      mCursor(mPages),
      mNeedByteSwap(mFile->get_IsOtherByteOrder()) {}

LogicalFile_Imp::~LogicalFile_Imp() = default;

bool LogicalFile_Imp::get_Exists() const {
    return mFile->get_Exists();
}

bool LogicalFile_Imp::get_IsOpen() const {
    return mFile->get_IsOpen();
}

bool LogicalFile_Imp::get_IsReadOnly() const {
    return mFile->get_IsReadOnly();
}

void LogicalFile_Imp::put_IsReadOnly(bool inReadOnly) {
    mFile->put_IsReadOnly(inReadOnly);
}

std::uint64_t LogicalFile_Imp::get_Size() const {
    return mFile->get_Size();
}

std::uint64_t LogicalFile_Imp::AskForLength() const {
    return mFile->get_Length();
}

void LogicalFile_Imp::Create() {
    mFile->Create();
    StartOver();
}

void LogicalFile_Imp::Open() {
    // Asked before opening, since a repeated Open must leave the cursors and the derived class's
    // knowledge alone.
    const bool wasOpen = get_IsOpen();
    mFile->Open();
    if (!wasOpen) {
        StartOver();
    }
}

void LogicalFile_Imp::Close() {
    mFile->Close();
    StartOver();
}

void LogicalFile_Imp::Flush() {
    mFile->Flush();
}

void LogicalFile_Imp::ThrowOut() {
    mFile->ThrowOut();
    StartOver();
}

void LogicalFile_Imp::StartOver() {
    mHeadCursor.DetachFromPage();
    mCursor.DetachFromPage();
    mNeedByteSwap = mFile->get_IsOtherByteOrder();
    // Lets a derived class drop what it learnt; FileOfBits resets its survey here.
    ForgetContent();
}

void LogicalFile_Imp::put_Length(std::uint64_t inLength) {
    mPages.put_Length(inLength);
}

void LogicalFile_Imp::FillBy(std::uint64_t inOffset, std::uint64_t inLength, std::uint8_t inValue) {
    // inValue is a flag, not a pattern: 1 fills with 0xFF, as SetBitCountFill needs.
    CursorFor(inOffset).Fill(inOffset, inLength, inValue != 0 ? 0xFF : 0);
}

PageRef LogicalFile_Imp::PinPage(std::uint64_t inOffset, EPin inPin) {
    PageRef page;
    mPages.PinForRead(page, inOffset, inPin);
    return page;
}

smart_ptr<LogicalFile_Imp> CreateLogicalFile(smart_ptr<I_File> inFile) {
    return inFile ? MakeRef<LogicalFile_Imp>(std::move(inFile)) : nullptr;
}

}  // namespace ork
