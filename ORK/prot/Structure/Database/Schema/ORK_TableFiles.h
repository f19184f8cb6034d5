#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ORK/publ/Storage/ORK_StorageTypes.h"

namespace ork {

class I_TableEx;

/// The embedded files of a system table, as its volumes hold them: each with its segments and, when read
/// with the storage closed, its length and bytes.
///
/// A table whose rows are the same in every new database keeps the files that one new database wrote, so
/// that the next copies them instead of writing and filing each row again. The copy is what the rows would
/// have written, byte for byte, only where the files lie in the clear in volumes of the machine's byte order
/// and of the same segment sizes (the key), and where the segments that the rows added to the files came in
/// an order that writing the files one after the other gives again (CanFollow). A volume gives out its free
/// segments one by one in ascending order, so the files that grew took theirs in the order of their numbers:
/// where no two files took turns, writing them whole in that order takes the same segments.
class TableFiles {
public:
    /// What the table's files depend on besides its rows and the kernel's code.
    struct Key {
        std::uint32_t tableID = 0;
        std::uint32_t mainSegmentSize = 0;
        std::uint32_t indexSegmentSize = 0;
        /// Where the files and the indexes share a volume.
        bool isOneVolume = false;

        bool operator==(const Key&) const = default;
    };

    /// None where the table's files cannot be copied: in memory, encrypted, or in the other byte order.
    static std::optional<Key> KeyOf(I_TableEx& inTable);

    /// The table's files and their segments, in the order in which their volumes list them, without their
    /// lengths and bytes; the storage may be open.
    static TableFiles ReadSegments(I_TableEx& inTable);
    /// The same with the lengths and bytes, from the closed storage.
    static TableFiles ReadWhole(I_TableEx& inTable);

    /// Whether these files, read whole once the rows were written into files laid out as inCreated, can be
    /// written into any table whose files are laid out as inCreated, read with its storage just created:
    /// the same files in the same order, each holding its segments then as the first of its segments now,
    /// and the segments added since, file by file, in ascending runs that do not overlap.
    bool CanFollow(const TableFiles& inCreated) const;

    /// Writes the bytes into the files of the closed table, laid out as those that these can follow, the
    /// files that grew in the order of the segments that they took.
    void WriteInto(I_TableEx& ioTable, const TableFiles& inCreated) const;

private:
    struct File {
        EVolumeRole role;
        std::uint64_t identity;
        std::vector<std::uint32_t> segments;
        std::uint64_t length = 0;
        std::vector<std::uint8_t> bytes = {};
    };

    static TableFiles Read(I_TableEx& inTable, bool inWhole);
    /// The segments that a file took since inCreated, empty where it took none.
    static std::span<const std::uint32_t> AddedSegments(const File& inNow, const File& inCreated);

    std::vector<File> mFiles;
};

}  // namespace ork
