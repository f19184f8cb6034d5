#pragma once

#include <cstddef>
#include <cstdint>

namespace ork {

/// The number of a record in its table, counted from 1. 0 means "no record".
using RecID = std::uint32_t;

/// Names an interface to I_Unknown::QueryInterface.
using InterfaceId = std::uint32_t;

/// Base of classes whose objects have an identity or hold a resource.
class noncopyable {
public:
    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;

protected:
    noncopyable() = default;
    ~noncopyable() = default;
};

}  // namespace ork
