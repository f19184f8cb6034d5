#pragma once

#include "ZShared/Files/I_File.h"

namespace ork {

/// What every file shares: the open and read-only states with their errors, and the cached length.
/// A derived class moves the bytes; one whose DoClose has work to do closes itself in its destructor.
class File : public I_File {
public:
    bool get_IsOpen() const final { return mIsOpen; }
    bool get_IsReadOnly() const override { return mIsReadOnly; }
    void put_IsReadOnly(bool inValue) override { mIsReadOnly = inValue; }
    std::uint64_t get_Size() const override { return get_Length(); }

    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override {}
    void Sync() override {}
    void ThrowOut() override;

    std::uint64_t get_Length() const final { return mIsOpen ? mLength : DoGetLengthOfClosed(); }
    void put_Length(std::uint64_t inLength) override;
    void CutBehind(std::uint64_t inLength) override;

    smart_ptr<I_Location> get_Location() const override { return mLocation; }
    void put_Location(smart_ptr<I_Location> inLocation) override;
    String get_Name() const override;
    String get_Path() const override;

    std::uint32_t Read(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) override;
    std::uint32_t Write(const void* inBuffer, std::uint64_t inPosition, std::uint32_t inCount) override;
    std::uint64_t WriteGathered(std::span<const std::span<const std::uint8_t>> inPieces,
                                std::uint64_t inPosition) override;

protected:
    virtual void DoCreate() = 0;
    virtual void DoOpen() = 0;
    virtual void DoClose() = 0;
    virtual void DoThrowOut() = 0;
    virtual std::uint64_t DoGetLengthOfClosed() const = 0;
    virtual std::uint64_t DoGetLengthOfOpened() const = 0;

    /// While this and DoWrite run, get_Length() is still the old length.
    virtual void DoPutLength(std::uint64_t inLength) = 0;
    virtual void DoCutBehind(std::uint64_t inLength) { DoPutLength(inLength); }

    /// The range is not empty and lies inside the file.
    virtual std::uint32_t DoRead(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) = 0;

    /// The range is not empty; it may end or even start past the end of the file.
    virtual void DoWrite(const void* inBuffer, std::uint64_t inPosition, std::uint32_t inCount) = 0;

    /// The same for pieces that follow one another; they hold at least one byte in all. Each piece is
    /// written by DoWrite unless the class knows better.
    virtual void DoWriteGathered(std::span<const std::span<const std::uint8_t>> inPieces,
                                 std::uint64_t inPosition);

    /// For a derived class whose length changes by another road.
    void SetCachedLength(std::uint64_t inLength) { mLength = inLength; }

    void CheckIsOpen() const;
    void CheckIsWritable() const;

private:
    smart_ptr<I_Location> mLocation;
    std::uint64_t mLength = 0;
    bool mIsOpen = false;
    bool mIsReadOnly = false;
};

}  // namespace ork
