#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "ZShared/Files/I_File.h"

namespace ork {

/// A volume's file as the recovery from the journal would leave it, before anything is written: the pages
/// that the recovery writes and the length that it sets are kept in memory, and reads see them over the
/// file's own bytes. The open mounts each volume on one of these first, so that a volume that the recovery
/// would leave unusable is refused before the recovery has touched any file.
///
/// The file outlives this object, which never opens, closes or changes it before WriteBack.
class RecoveredVolumeFile final : public I_File {
public:
    explicit RecoveredVolumeFile(I_File& ioFile) : mFile(ioFile) {}

    /// Writes what was kept into the file, then its length, and syncs it.
    void WriteBack();

    bool get_Exists() const override { return mFile.get_Exists(); }
    bool get_IsOpen() const override { return mFile.get_IsOpen(); }
    bool get_IsReadOnly() const override { return true; }
    void put_IsReadOnly(bool) override {}
    std::uint64_t get_Size() const override { return get_Length(); }
    /// The file is opened and closed by its owner only.
    void Create() override;
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override;

    std::uint64_t get_Length() const override;
    void put_Length(std::uint64_t inLength) override { mLength = inLength; }
    smart_ptr<I_Location> get_Location() const override { return mFile.get_Location(); }
    void put_Location(smart_ptr<I_Location>) override;
    String get_Name() const override { return mFile.get_Name(); }
    String get_Path() const override { return mFile.get_Path(); }
    std::uint32_t Read(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) override;
    std::uint32_t Write(const void* inBuffer, std::uint64_t inPosition, std::uint32_t inCount) override;
    void Sync() override {}

private:
    I_File& mFile;
    /// What the recovery wrote, by position. It writes whole pages, so a later write at a position replaces
    /// an earlier one and no two overlap in part.
    std::map<std::uint64_t, std::vector<std::uint8_t>> mWrites;
    std::optional<std::uint64_t> mLength;
};

}  // namespace ork
