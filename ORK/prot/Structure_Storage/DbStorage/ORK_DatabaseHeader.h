#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ORK/prot/LowLevel/Volume/ORK_VolumeHeader.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"

namespace ork {

/// Marks a volume as the main file of a database, and holds what must be known before anything
/// else can be read. A change is stored with the main volume's next flush.
class DatabaseHeader final : public I_VolumeHeaderCustom {
public:
    static constexpr std::uint16_t kCurrentVersion = 0x0280;
    static constexpr std::size_t kExampleSize = 64;

    /// The header of a closed database. Fails with ERR_OS_FILE_NOT_QUILLFERN_DATABASE for any other
    /// file. inMainFile must be open.
    static DatabaseHeader ReadFrom(I_File& inMainFile);

    std::uint16_t get_Version() const { return mWords[kVersion]; }
    void put_Version(std::uint16_t inVersion) { SetWord(kVersion, inVersion); }

    std::uint16_t get_SchemaVersion() const { return mWords[kSchemaVersion]; }
    void put_SchemaVersion(std::uint16_t inVersion) { SetWord(kSchemaVersion, inVersion); }

    DbMode get_Mode() const { return static_cast<DbMode>(mWords[kMode]); }
    void put_Mode(DbMode inMode) { SetWord(kMode, static_cast<std::uint16_t>(inMode)); }

    bool get_IsStructureEncrypted() const { return mWords[kIsStructureEncrypted] != 0; }
    void put_IsStructureEncrypted(bool inEncrypted) { SetWord(kIsStructureEncrypted, inEncrypted); }

    /// The example text of the structure key; at most kExampleSize characters are kept.
    std::string_view get_StructureExample() const;
    void put_StructureExample(std::string_view inExample);
    /// Whether the example's area holds anything past the example's stored length. A new example clears the
    /// area, so only damage to the length leaves it so.
    bool get_HoldsBytesPastExample() const;

    bool get_IsDirty() const override { return mIsDirty; }
    void Read(I_File& inFile, bool inNeedSwap) override;
    void Write(I_File& ioFile, bool inNeedSwap) override;

private:
    /// The 16-bit fields, in stored order.
    enum EWord {
        kMarker,
        kVersion,
        kSchemaVersion,
        kMode,
        kIsStructureEncrypted,
        kExampleLength,
        kWordCount
    };

    void SetWord(EWord inWord, std::uint16_t inValue);

    std::array<std::uint16_t, kWordCount> mWords = {' ', kCurrentVersion, 1,
                                                    static_cast<std::uint16_t>(kDefaultDbMode)};
    std::array<char, kExampleSize> mExample = {};
    bool mIsDirty = true;
};

}  // namespace ork
