#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ZShared/Objects/Unknown.h"

namespace ork {

/// The bytes of a secret, wiped when the object dies. An empty key means no encryption.
class EncryptionKey final : public RefCounted<> {
public:
    EncryptionKey(const void* inData, std::size_t inLength);
    ~EncryptionKey() override;

    std::span<const std::uint8_t> get_Bytes() const { return mBytes; }
    std::size_t get_Length() const { return mBytes.size(); }
    bool get_IsEmpty() const { return mBytes.empty(); }

private:
    std::vector<std::uint8_t> mBytes;
};

}  // namespace ork
