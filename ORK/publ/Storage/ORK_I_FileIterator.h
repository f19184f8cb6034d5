#pragma once

#include <cstdint>
#include <functional>

#include "ZShared/Files/I_File.h"

namespace ork {

class String;

/// A position in one file, for reading and writing in sequence without a system call for every
/// few bytes. Whoever writes through an iterator calls Flush before releasing it.
class I_FileIterator : public Interface<I_FileIterator, 653> {
public:
    /// Receives an item's number, counted from 1, and its bytes.
    using ItemVisitor = std::function<void(std::uint32_t inNumber, const std::uint8_t* inItem)>;

    virtual smart_ptr<I_FileIterator> Clone() = 0;
    virtual smart_ptr<I_File> get_File() const = 0;

    /// The file's length, with what the iterator has not flushed yet.
    virtual std::uint64_t get_Length() const = 0;

    /// Moves are not checked against the file's length.
    virtual std::uint64_t get_Pos() const = 0;
    virtual void put_Pos(std::uint64_t inPosition) = 0;
    bool get_IsEnd() const { return get_Pos() == get_Length(); }
    void First() { put_Pos(0); }
    void Last() { put_Pos(get_Length()); }
    void MoveBack(std::uint64_t inCount) { put_Pos(get_Pos() - inCount); }
    void MoveForward(std::uint64_t inCount) { put_Pos(get_Pos() + inCount); }

    /// These compare positions only.
    bool IsEqual(const I_FileIterator& inOther) const { return get_Pos() == inOther.get_Pos(); }
    bool IsLess(const I_FileIterator& inOther) const { return get_Pos() < inOther.get_Pos(); }
    bool IsLessOrEqual(const I_FileIterator& inOther) const { return get_Pos() <= inOther.get_Pos(); }

    /// Answers the number of bytes read, which is less than inLength only at the end of the file.
    virtual std::uint32_t Read(void* outBytes, std::uint32_t inLength) = 0;
    virtual std::uint32_t Write(const void* inBytes, std::uint32_t inLength) = 0;
    virtual void Flush() = 0;

    /// To be called before the file's length is changed by other means.
    virtual void OnSetLength(std::uint64_t inLength) = 0;

    /// Takes the file as items of one size and visits every whole item from inFirstItem on.
    virtual void ScanItems(std::uint32_t inItemSize, std::uint32_t inFirstItem,
                           const ItemVisitor& inVisit) = 0;
};

/// An iterator at the start of the file, of the kind that suits the file.
smart_ptr<I_FileIterator> CreateFileIterator(smart_ptr<I_File> inFile);

/// Writes the byte-order mark of a Unicode encoding and answers its length: 0 for an encoding
/// that has none. An empty name stands for UTF-16.
std::uint32_t WriteFileSignature(const String& inEncoding, I_FileIterator& ioIterator);

}  // namespace ork
