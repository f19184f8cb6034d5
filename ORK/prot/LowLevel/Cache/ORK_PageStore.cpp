/*
 * Carries out a read settled beforehand: Run copies each extent from the file into the caller's
 * pieces, and Advise only hints at the same extents.
 */
#include "ORK/prot/LowLevel/Cache/ORK_PageStore.h"

#include <algorithm>

#include "ZShared/Errors/Exception.h"

namespace ork {

void AsideRead::Run(std::span<const std::span<std::uint8_t>> outPieces) const {
    for (const Extent& extent : extents) {
        // An extent that spans two pieces is read in two calls.
        std::uint64_t pieceStart = 0;
        // The search restarts for each extent, so extents may come in any order of place.
        std::size_t piece = 0;
        for (std::uint64_t done = 0; done < extent.size;) {
            const std::uint64_t place = extent.place + done;
            // With pieces of 8192 and 4096 bytes, place 10000 passes the first and lands 1808
            // bytes into the second.
            while (piece < outPieces.size() && place >= pieceStart + outPieces[piece].size()) {
                pieceStart += outPieces[piece++].size();
            }
            if (piece == outPieces.size()) {
                throw xOSFileError(ERR_OS_FILE_EOF, file->get_Path());
            }
            const std::span<std::uint8_t> into = outPieces[piece].subspan(place - pieceStart);
            const auto size =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(extent.size - done, into.size()));
            // A short read throws as the file's end does; bytes already read stay in the pieces.
            if (file->ReadAside(into.data(), extent.position + done, size) != size) {
                throw xOSFileError(ERR_OS_FILE_EOF, file->get_Path());
            }
            done += size;
        }
    }
}

void AsideRead::Advise() const noexcept {
    for (const Extent& extent : extents) {
        file->AdviseReading(extent.position, extent.size);
    }
}

}  // namespace ork
