/*
 * Adds the index's own words to the page file's header and raises index errors under the index's
 * name. Reading and writing go through the base class first, then through the same four offsets,
 * so the two methods must stay in step.
 */
#include "ORK/prot/Structure/Indexes/Pages/ORK_IndexFile.h"

#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

constexpr std::uint64_t kServicePageCountOffset = 8;
constexpr std::uint64_t kRecordCountOffset = 12;
constexpr std::uint64_t kValueCountOffset = 16;
/// Eight reserved bytes follow the counts, which are left as they are.
constexpr std::uint64_t kKeyFormOffset = 28;
// The end of the last word: 28 + 4 bytes.
constexpr std::uint64_t kHeaderEnd = 32;

}  // namespace

IndexFile::IndexFile(smart_ptr<I_File> inFile, const String& inName)
    : PageFile(std::move(inFile)), mName(inName) {}

void IndexFile::Fail(std::uint32_t inCode) const {
    // The name tells whoever catches the error which index failed.
    throw xIndexError(inCode, mName);
}

std::uint64_t IndexFile::ReadHeader() {
    PageFile::ReadHeader();
    mHeader.servicePageCount = Read_ulong(kServicePageCountOffset);
    mHeader.recordCount = Read_ulong(kRecordCountOffset);
    mHeader.valueCount = Read_ulong(kValueCountOffset);
    mHeader.keyForm = Read_ulong(kKeyFormOffset);
    // Both methods answer where the header ends, with the index's words included.
    return kHeaderEnd;
}

std::uint64_t IndexFile::WriteHeader() {
    PageFile::WriteHeader();
    Write_ulong(kServicePageCountOffset, mHeader.servicePageCount);
    Write_ulong(kRecordCountOffset, mHeader.recordCount);
    Write_ulong(kValueCountOffset, mHeader.valueCount);
    Write_ulong(kKeyFormOffset, mHeader.keyForm);
    return kHeaderEnd;
}

}  // namespace ork
