#pragma once

#include <cstdint>
#include <span>

#include "ZShared/Objects/Types.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_Location;

/// The data of the current record in a BLOB, PICTURE, JSONB, TEXT or JSON field. In the first three the
/// field's I_Value is only a reference to the data, or NULL. A write changes the record buffer: the
/// record keeps its old data until the table stores the change.
class I_FldBlob : public Interface<I_FldBlob, 0x25B> {
public:
    virtual bool get_Compressed() const = 0;
    /// Converts every record.
    virtual void put_Compressed(bool inCompressed) = 0;
    virtual std::uint32_t get_SegmentSize() const = 0;
    /// Has no effect once the field has its files.
    virtual void put_SegmentSize(std::uint32_t inSize) = 0;

    /// The uncompressed length; 0 for NULL.
    virtual std::uint32_t get_DataSize() const = 0;
    /// Cuts the data or extends it with zeros. NULL stays NULL.
    virtual void put_DataSize(std::uint32_t inSize) = 0;
    /// Where the current record's stored data begins; 0 for none.
    virtual std::uint32_t get_FirstSegment() const = 0;

    /// Returns the number of bytes copied. A text field gives UTF-16 with a terminating zero.
    virtual std::uint32_t ReadData(std::span<std::uint8_t> outData) = 0;
    /// No bytes make an empty value, not NULL. A text field takes the bytes as UTF-16.
    virtual void WriteData(std::span<const std::uint8_t> inData) = 0;
    /// Makes the value NULL.
    virtual void DeleteData() = 0;
    virtual void FromFile(I_Location& inLocation) = 0;
    virtual void ToFile(I_Location& inLocation) = 0;

    /// Shrinks the segment file by up to inCount steps; true when no free segment is left.
    virtual bool Compact(std::uint32_t inCount) = 0;
};

/// Access to the data beside the record buffer, and to the bytes as they are stored.
class I_FldBlobEx : public Interface<I_FldBlobEx, 0x290, I_FldBlob> {
public:
    /// The uncompressed length of any record's data, and the data itself, which leave the current value
    /// alone. A text field gives the text in its storage encoding.
    virtual std::uint32_t GetRecordDataSize(RecID inRecID) = 0;
    virtual std::uint32_t ReadRecordData(RecID inRecID, std::span<std::uint8_t> outData) = 0;

    /// While set, what WriteRawData is given goes into the record as it is, and cannot be read before.
    virtual bool get_RawDataMode() const = 0;
    virtual void put_RawDataMode(bool inRaw) = 0;
    /// Makes a record's data current without decoding it, and returns its first segment.
    virtual std::uint32_t ReadRecordSegment(RecID inRecID) = 0;
    virtual std::uint32_t get_RawDataSize() const = 0;
    virtual std::uint32_t ReadRawData(std::span<std::uint8_t> outData) = 0;
    virtual void WriteRawData(std::span<const std::uint8_t> inData, std::uint32_t inOriginalLength) = 0;
};

}  // namespace ork
