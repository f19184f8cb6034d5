#include "ORK/prot/LowLevel/Cache/ORK_PageStore.h"

#include "ZShared/Errors/Exception.h"

namespace ork {

void AsideRead::Run(std::span<std::uint8_t> outBytes) const {
    for (const Extent& extent : extents) {
        const auto size = static_cast<std::uint32_t>(extent.size);
        if (file->ReadAside(outBytes.data() + extent.place, extent.position, size) != size) {
            throw xOSFileError(ERR_OS_FILE_EOF, file->get_Path());
        }
    }
}

void AsideRead::Advise() const noexcept {
    for (const Extent& extent : extents) {
        file->AdviseReading(extent.position, extent.size);
    }
}

}  // namespace ork
