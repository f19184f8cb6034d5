/*
 * Sets up a DbStorage in the test's folder, with helpers for its files and a seeded source of
 * choices. CreateStorage comes first: it keeps the layout in mLayout, from which MakeStorage takes
 * the type, ReopenStorage decides whether to make a new object, and MakeFile decides whether to
 * set a key. MakeFile yields a bare file object, which OpenFile wraps in a logical file and then
 * opens or creates.
 */
#pragma once

#include <random>
#include <string>

#include "ORK/prot/Structure_Storage/DbStorage/ORK_DbStorage.h"
#include "ORK/prot/Structure_Storage/LogicalFile/ORK_LogicalFile.h"
#include "ORK/publ/Storage/ORK_I_File_Embedded.h"
#include "ZShared/Codecs/EncryptionKey.h"
#include "tests/Support/FailingDisk.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {

/// How a test's database is laid out.
struct Layout {
    DbMode mode = kDefaultDbMode;
    EStorageType type = EStorageType::kDisk;
    bool isOtherByteOrder = false;
    bool isEncrypted = false;
    std::uint32_t segmentSize = kPageSize;
};

// Parameterised tests take their names from this, so it prints only letters, digits and
// underscores, such as mode2_swapped. The segment size is left out: two layouts that differ only
// in it would get the same name.
inline std::ostream& operator<<(std::ostream& ioStream, const Layout& inLayout) {
    return ioStream << "mode" << static_cast<int>(inLayout.mode)
                    << (inLayout.type == EStorageType::kRAM ? "_memory" : "")
                    << (inLayout.isOtherByteOrder ? "_swapped" : "")
                    << (inLayout.isEncrypted ? "_encrypted" : "");
}

inline smart_ptr<I_Encryptor> MakeEncryptor(std::string_view inKey, I_Encryptor::EDirection inDirection) {
    const EncryptionKey key(inKey.data(), inKey.size());
    return CreateEncryptor(EncryptorTypes::kBlowfish, &key, inDirection);
}

inline void SetKey(const smart_ptr<I_File>& inFile, std::string_view inKey) {
    for (const auto direction : {I_Encryptor::EDirection::kEncrypt, I_Encryptor::EDirection::kDecrypt}) {
        QueryAs<I_File_Embedded>(inFile)->SetEncryptor(MakeEncryptor(inKey, direction).get(), direction);
    }
}

inline std::string ReadAll(LogicalFile_Imp& inFile) {
    // The filler leaves question marks wherever Read does not touch the buffer, which zeros could
    // hide.
    std::string bytes(inFile.get_Length(), '?');
    inFile.Read(bytes.data(), 0, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

inline void WriteText(LogicalFile_Imp& ioFile, std::uint64_t inOffset, std::string_view inBytes) {
    ioFile.Write(inBytes.data(), inOffset, static_cast<std::uint32_t>(inBytes.size()));
}

/// Seeded choices for runs against a model.
class Dice {
public:
    explicit Dice(std::uint32_t inSeed = 1) : mEngine(inSeed) {}

    // inLimit must not be 0; the result lies between 0 and inLimit - 1.
    std::uint32_t Below(std::size_t inLimit) { return static_cast<std::uint32_t>(mEngine() % inLimit); }

    std::string Bytes(std::size_t inCount) {
        std::string bytes(inCount, '\0');
        // One draw seeds the whole string, even an empty one, so later choices do not depend on
        // inCount. The high byte is taken because the low bits of such a generator repeat after
        // few steps.
        for (std::uint32_t state = Below(UINT32_MAX); char& byte : bytes) {
            state = state * 1664525 + 1013904223;
            byte = static_cast<char>(state >> 24);
        }
        return bytes;
    }

private:
    std::mt19937 mEngine;
};

/// A database storage "db" in the test's folder, with a cache of a few pages.
class StorageTest : public KernelTest {
protected:
    static constexpr std::uint32_t kCachePages = 24;

    smart_ptr<DbStorage> MakeStorage(std::string_view inName = "db") {
        auto storage = MakeRef<DbStorage>(mLayout.type, CacheSet{mCache, mCache});
        storage->put_Location(mFolder.LocationOf(inName));
        return storage;
    }

    void CreateStorage(const Layout& inLayout = {}) {
        mLayout = inLayout;
        // The fixture lets go of the old storage before a new one is made at the same location.
        mStorage = nullptr;
        mStorage = MakeStorage();
        mStorage->put_Mode(inLayout.mode);
        mStorage->put_IsOtherByteOrder(inLayout.isOtherByteOrder);
        mStorage->put_SegmentSize(inLayout.segmentSize);
        mStorage->Create();
    }

    /// A storage on disk is opened through a new object, so that nothing can be remembered.
    void ReopenStorage() {
        mStorage->Close();
        if (mLayout.type == EStorageType::kDisk) {
            mStorage = MakeStorage();
        }
        mStorage->Open();
    }

    smart_ptr<I_File> MakeFile(std::uint64_t inIdentity, EVolumeRole inRole = EVolumeRole::kData) {
        smart_ptr<I_File> file = mStorage->get_Volume(inRole)->MakeFile(inIdentity);
        if (mLayout.isEncrypted) {
            SetKey(file, "secret");
        }
        return file;
    }

    /// Opens a logical file of any kind, or creates it when it is missing.
    template <class Kind = LogicalFile_Imp, class... Arguments>
    smart_ptr<Kind> OpenFile(const smart_ptr<I_File>& inFile, Arguments&&... inArguments) {
        auto file = MakeRef<Kind>(inFile, std::forward<Arguments>(inArguments)...);
        // Create empties an embedded file that exists, so it is kept for missing ones.
        file->get_Exists() ? file->Open() : file->Create();
        return file;
    }

    /// Overwrites bytes of a closed file.
    void Patch(std::string_view inName, std::size_t inOffset, std::string_view inBytes) {
        // The size stays the same as long as the patch ends within the file; an offset past the
        // end throws.
        mFolder.WriteFile(inName, mFolder.ReadFile(inName).replace(inOffset, inBytes.size(), inBytes));
    }

    // Members are destroyed in reverse order, so the storage is released before the cache and the
    // disk.
    FailingDisk mDisk;
    smart_ptr<Cache> mCache = MakeRef<Cache>(kCachePages * kPageSize);
    Layout mLayout;
    smart_ptr<DbStorage> mStorage;
};

}  // namespace ork::test
