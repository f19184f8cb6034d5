#pragma once

#include <utility>

namespace ork::zsql {

/// A member of a node that its preparation fills. A copy of the node, which is prepared on its own, starts
/// without it.
template <class T>
class PreparedState {
public:
    PreparedState() = default;
    PreparedState(const PreparedState&) {}
    PreparedState& operator=(const PreparedState&) { return *this; }

    T& operator*() { return mValue; }
    const T& operator*() const { return mValue; }
    T* operator->() { return &mValue; }
    const T* operator->() const { return &mValue; }

private:
    T mValue{};
};

}  // namespace ork::zsql
