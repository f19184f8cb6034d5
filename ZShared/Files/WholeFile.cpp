/*
 * Moves a whole file between disk and memory with a single Read or Write at offset 0, opening and
 * closing it within the call.
 */
#include "ZShared/Files/WholeFile.h"

#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/I_File.h"
#include "ZShared/Files/Location.h"

namespace ork {

std::vector<std::uint8_t> ReadWholeFile(I_Location& inLocation) {
    const smart_ptr<I_File> file = CreateFileA(&inLocation);
    file->put_IsReadOnly(true);
    file->Open();
    // Must come before the cast to 32 bits below; 4294967295 bytes still pass.
    if (file->get_Length() > UINT32_MAX) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Value of 4 GiB or more");
    }
    std::vector<std::uint8_t> data(file->get_Length());
    // Cuts the vector to the bytes that Read reports, so that no zeros trail after a short read.
    data.resize(file->Read(data.data(), 0, static_cast<std::uint32_t>(data.size())));
    file->Close();
    return data;
}

void WriteWholeFile(I_Location& inLocation, std::span<const std::uint8_t> inData) {
    const smart_ptr<I_File> file = CreateFileA(&inLocation);
    file->Create();
    file->Write(inData.data(), 0, static_cast<std::uint32_t>(inData.size()));
    file->Close();
}

}  // namespace ork
