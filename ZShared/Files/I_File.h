#pragma once

#include <cstdint>
#include <span>

#include "ZShared/Files/I_Storage.h"
#include "ZShared/Files/Location.h"

namespace ork {

/// A run of bytes that is read and written by position. Failures are xOSFileError.
class I_File : public Interface<I_File, 602, I_Storage> {
public:
    virtual std::uint64_t get_Length() const = 0;

    /// Cuts or grows the file; new bytes read as zeros.
    virtual void put_Length(std::uint64_t inLength) = 0;

    /// Cuts the file as put_Length does, for a caller that reads nothing past inLength for a while: the
    /// system may let go of the bytes cut off on a thread of its own, which the file's next call other than
    /// a read waits for. A failure there shows at the next Sync.
    virtual void CutBehind(std::uint64_t inLength) { put_Length(inLength); }

    /// Grows the file when it is shorter.
    void EnsureLength(std::uint64_t inLength) {
        if (get_Length() < inLength) {
            put_Length(inLength);
        }
    }

    bool get_IsEmpty() const { return get_Length() == 0; }

    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(smart_ptr<I_Location> inLocation) = 0;

    /// The name and the path of the location; empty without one.
    virtual String get_Name() const = 0;
    virtual String get_Path() const = 0;

    /// Answers the bytes read, which are fewer than inCount only at the end of the file.
    virtual std::uint32_t Read(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) = 0;

    /// Whether ReadAside and WriteAside work for this file while it stays open.
    virtual bool get_CanReadAside() const { return false; }

    /// Reads as Read does, but on any thread, beside the owner's own calls (other than those that open, close
    /// or reopen the file, which wait for it). It neither changes the file's state nor reads its cached
    /// length, so a read past the end is short. Only where get_CanReadAside.
    virtual std::uint32_t ReadAside(void* /*outBuffer*/, std::uint64_t /*inPosition*/,
                                    std::uint32_t /*inCount*/) {
        return 0;
    }

    /// Writes all of the bytes, growing the file as needed, and answers their count.
    virtual std::uint32_t Write(const void* inBuffer, std::uint64_t inPosition, std::uint32_t inCount) = 0;

    /// Writes the pieces one after another from inPosition on, as Write would each in turn, and answers their
    /// count of bytes. A file of the system takes them in as few calls as it can.
    virtual std::uint64_t WriteGathered(std::span<const std::span<const std::uint8_t>> inPieces,
                                        std::uint64_t inPosition) {
        std::uint64_t done = 0;
        for (const std::span<const std::uint8_t> piece : inPieces) {
            done += Write(piece.data(), inPosition + done, static_cast<std::uint32_t>(piece.size()));
        }
        return done;
    }

    /// Writes as WriteGathered does, and lets the disk start on the bytes, but on any thread beside the
    /// owner's own calls (other than those that open, close, reopen or cut the file), for bytes that lie
    /// within the file: it neither changes the file's state nor its cached length. The owner's Sync after it
    /// has returned covers them. Only where get_CanReadAside; elsewhere it is WriteGathered, for the owner
    /// alone.
    virtual void WriteAside(std::span<const std::span<const std::uint8_t>> inPieces,
                            std::uint64_t inPosition) {
        WriteGathered(inPieces, inPosition);
    }

    /// Returns once the contents, the length and the name of a new file would survive a power cut.
    /// Flush() is cheap and promises none of that. Costs nothing when the file has not changed.
    virtual void Sync() = 0;
    /// Whether Sync has anything to wait for: written data or a new name not yet synced, or a failure
    /// to report again.
    virtual bool get_HasUnsynced() const { return false; }

    /// Tells the system that the bytes will be read soon, so that it can start fetching them. Only a hint.
    virtual void AdviseReading(std::uint64_t /*inPosition*/, std::uint64_t /*inCount*/) noexcept {}

    /// Lets the disk start on a written range that a later Sync will wait for, and returns at once. It
    /// promises nothing, and changes nothing that can be read.
    virtual void StartSync(std::uint64_t /*inPosition*/, std::uint64_t /*inCount*/) noexcept {}
    /// Starts a sync of the ranges started so far on a thread of its own, for an owner that has other work
    /// before its Sync, and returns at once. That Sync waits for it and reports its failure; it promises
    /// nothing, and changes nothing that can be read.
    virtual void SyncAhead() noexcept {}
};

/// A disk file at that location, not yet created or opened.
smart_ptr<I_File> CreateFileA(smart_ptr<I_Location> inLocation);

}  // namespace ork
