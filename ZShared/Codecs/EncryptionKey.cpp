/*
 * Copies a secret's bytes into the object and overwrites that copy on destruction, before its
 * memory is released.
 */
#include "ZShared/Codecs/EncryptionKey.h"

#include "ZShared/Platform/Memory.h"

namespace ork {

EncryptionKey::EncryptionKey(const void* inData, std::size_t inLength) {
    const auto* bytes = static_cast<const std::uint8_t*>(inData);
    mBytes.assign(bytes, bytes + inLength);
}

EncryptionKey::~EncryptionKey() {
    if (!mBytes.empty()) {
        WipeMemory(mBytes.data(), mBytes.size());
    }
}

}  // namespace ork
