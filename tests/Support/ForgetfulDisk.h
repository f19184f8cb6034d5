#pragma once

#include "ZShared/Codecs/Random.h"
#include "tests/Support/FailingDisk.h"

namespace ork::test {

/// What a power cut does to the changes that were not synced, the making and removing of files included.
enum class ELoss {
    kNothing,  ///< All survive, as when only the process dies.
    kEverything,
    kReordered,  ///< Any of them survive, each whole, whatever their order.
    kTorn,       ///< The same, and of a write any of its 512-byte sectors.
};

inline constexpr ELoss kAllLosses[] = {ELoss::kNothing, ELoss::kEverything, ELoss::kReordered, ELoss::kTorn};

/// A disk that loses power. What the files held before it first saw them counts as synced.
///
///     disk.CutPowerAt(call);
///     ...                      // work until an exception; every later change fails as well
///     disk.Restart(loss, seed);
///     ...                      // open the files again
class ForgetfulDisk final : public FailingDisk {
public:
    /// The power goes just before the inNumber-th change or sync from now, counting from 1.
    void CutPowerAt(std::size_t inNumber) { FailFrom(inNumber, kChangingCalls); }

    /// Cuts the power if it is still on, leaves in the real files what survived, and works again.
    /// Files that were open stay dead, but hold no lock any more.
    void Restart(ELoss inLoss, std::uint32_t inSeed = 0);

private:
    /// A write, or a new length when there are no bytes.
    struct Change {
        std::uint64_t position;
        std::optional<std::string> bytes;
    };

    struct Contents {
        std::string synced;
        std::vector<Change> unsynced;
    };

    /// What a path leads to now and after the last sync of its folder; null for no file.
    struct Entry {
        std::shared_ptr<Contents> current;
        std::shared_ptr<Contents> synced;
    };

    void OnAboutToChange(const std::string& inPath) override;
    void OnCreated(const std::string& inPath) override;
    void OnRemoved(const std::string& inPath) override;
    void OnRenamed(const std::string& inFrom, const std::string& inTo) override;
    void OnWritten(const std::string& inPath, std::uint64_t inPosition, std::string_view inBytes) override;
    void OnLengthSet(const std::string& inPath, std::uint64_t inLength) override;
    void OnSynced(const std::string& inPath) override;
    void OnFolderSynced(const std::string& inPath) override;

    /// Null for a file that was removed or is only read.
    Contents* FindContents(const std::string& inPath);
    static std::string GetSurvivingBytes(const Contents& inContents, ELoss inLoss, Random& ioRandom);

    std::map<std::string, Entry> mEntries;
    /// The renames since their folder was last synced. Each survives whole or not at all.
    std::vector<std::pair<std::string, std::string>> mRenames;
};

}  // namespace ork::test
