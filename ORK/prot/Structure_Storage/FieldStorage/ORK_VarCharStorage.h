/*
 * Reads, writes, prefetches and counts a storage's entries through a var-char file laid over two
 * files, one of references and an encrypted one of data. InitValueFiles has to run before the
 * methods that go through get_VarCharFile, whose cast is unchecked and relies on the data file
 * being of that type.
 */
#pragma once

#include "ORK/prot/Structure_Storage/FieldStorage/ORK_FldStorage.h"
#include "ORK/prot/Structure_Storage/VarCharFile/ORK_VarCharFile.h"

namespace ork {

/// Turns the data file of a storage into a var-char file, in which a record takes only the bytes it needs.
template <class Base>
class WithVarCharFile : public Base {
public:
    using Base::Base;

    VarCharFile& get_VarCharFile() const { return static_cast<VarCharFile&>(this->get_DataFile()); }

    StoredBytes ViewEntry(RecID inRecID) final { return get_VarCharFile().ViewValue(inRecID); }

    void WriteEntry(RecID inRecID, StoredBytes inBytes) final {
        get_VarCharFile().WriteValue(inRecID, inBytes.data(), static_cast<std::uint32_t>(inBytes.size()));
    }

    void WriteEmptyEntries(std::span<const RecID> inRecIDs) final {
        get_VarCharFile().WriteEmptyValues(inRecIDs);
    }

    void Prefetch(std::span<const RecID> inRecIDs) final {
        if (FileOfBits* nulls = this->get_NullFile()) {
            nulls->Prefetch(inRecIDs);
        }
        // Without a reference file InitValueFiles makes no data file, and then there are no values
        // to prefetch.
        if (this->mDataFile) {
            get_VarCharFile().Prefetch(inRecIDs);
        }
    }

protected:
    void InitValueFiles() override {
        // The references come first, since the var-char file is built on them; without them
        // mDataFile is left as it was.
        this->mRefFile = CreateLogicalFile(this->MakeFile(EFileKind::kVarCharRefs));
        if (this->mRefFile) {
            this->mDataFile = MakeRef<VarCharFile>(this->MakeEncryptedFile(EFileKind::kData), this->mRefFile);
        }
    }

    std::uint32_t get_StoredCount() final { return get_VarCharFile().get_RecordCount(); }

    void ResizeValueFiles(std::uint32_t inCount) override { get_VarCharFile().put_RecordCount(inCount); }
};

/// The storage of VARCHAR and VARBINARY fields.
class VarCharStorage final : public WithVarCharFile<FldStorage> {
public:
    using WithVarCharFile::WithVarCharFile;
};

}  // namespace ork
