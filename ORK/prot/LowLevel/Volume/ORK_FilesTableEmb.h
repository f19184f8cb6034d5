#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "ORK/prot/LowLevel/Volume/ORK_EmbeddedFileRecord.h"

namespace ork {

class File_Embedded_OnFile;

/// An embedded file as its volume knows it.
struct StoredFile {
    EmbeddedFileRecord record;

    /// The file's segments in order; empty until they are first needed.
    std::vector<std::uint32_t> segments;

    /// The last segment was taken over from another file, whose bytes are still behind the end.
    bool hasStaleTail = false;

    /// The objects that have the file open.
    std::vector<File_Embedded_OnFile*> users;

    /// Where the record lies in the table.
    std::size_t position = 0;

    /// Whether the record or a page of a user changed since the last flush; see FilesTableEmb::Touch.
    bool isTouched = false;
};

/// The table of a volume's embedded files, held in memory while the volume is open. It is stored
/// as an embedded file itself, whose record is the first.
class FilesTableEmb {
public:
    static constexpr std::uint64_t kIdentity = 0x100000000;

    /// Null stands for a free record.
    using Records = std::vector<std::unique_ptr<StoredFile>>;

    const Records& get_Records() const { return mRecords; }
    StoredFile& get_OwnFile() const { return *mRecords.front(); }
    std::uint32_t get_FileCount() const { return static_cast<std::uint32_t>(mIndexByIdentity.size()); }
    std::uint64_t get_Length() const { return mRecords.size() * EmbeddedFileRecord::kStoredSize; }

    /// Null when there is no such file.
    StoredFile* FindRecord(std::uint64_t inIdentity) const;

    /// Takes the lowest free record for a file without segments. The identity must be free.
    StoredFile& AddRecord(std::uint64_t inIdentity);

    void RemoveRecord(const StoredFile& inFile);
    void RenameRecord(StoredFile& ioFile, std::uint64_t inIdentity);

    /// False when the bytes are no table.
    bool Load(std::span<const std::uint8_t> inBytes, bool inNeedSwap);
    std::vector<std::uint8_t> Store(bool inNeedSwap) const;

    /// The stored bytes of the table from inOffset on, as far as they reach and at most outBytes' size.
    void StoreRange(std::span<std::uint8_t> outBytes, std::uint64_t inOffset, bool inNeedSwap) const;

    /// Lists a file whose record, or a page of one of its users, has changed since the last flush, so that
    /// the flush visits the files listed rather than all of them. Adding, removing and renaming a record
    /// list its place themselves.
    void Touch(StoredFile& ioFile);

    /// The places of the records listed, each once and in order; a place may now be free or past the end.
    std::vector<std::size_t> get_Touched();

    /// Empties the list and answers what it held. A flush that fails lists them again with Retouch.
    std::vector<std::size_t> TakeTouched();
    void Retouch(std::span<const std::size_t> inPlaces);

private:
    void TouchPlace(std::size_t inPlace);

    Records mRecords;
    std::unordered_map<std::uint64_t, std::size_t> mIndexByIdentity;
    std::vector<std::size_t> mTouched;
};

}  // namespace ork
