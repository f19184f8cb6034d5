#pragma once

#include <cstdint>

#include "ORK/prot/LowLevel/Cache/ORK_File_Aspect_Cached.h"
#include "ZShared/Files/I_File.h"

namespace ork {

/// A file whose bytes are reached through pages in memory. Its own reads and writes use the same
/// pages as the logical files over it, so they always agree.
class File_Paged : public I_File {
public:
    File_Paged() = default;
    File_Paged(PageStore& inStore, smart_ptr<Cache> inCache) : mPages(inStore, std::move(inCache)) {}

    File_Aspect_Cached& get_Pages() { return mPages; }

    /// True when the file holds numbers in the other byte order.
    virtual bool get_IsOtherByteOrder() const { return false; }

    std::uint64_t get_Size() const override { return get_Length(); }
    void put_Length(std::uint64_t inLength) override;

    smart_ptr<I_Location> get_Location() const override { return nullptr; }
    void put_Location(smart_ptr<I_Location>) override {}
    String get_Name() const override { return {}; }
    String get_Path() const override { return {}; }

    std::uint32_t Read(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) override;
    std::uint32_t Write(const void* inBuffer, std::uint64_t inPosition, std::uint32_t inCount) override;
    void Flush() override {}
    void Sync() override {}

protected:
    File_Aspect_Cached mPages;
};

/// inFile itself when it is paged; else a view of it through a small cache of its own.
smart_ptr<File_Paged> MakePaged(smart_ptr<I_File> inFile);

}  // namespace ork
