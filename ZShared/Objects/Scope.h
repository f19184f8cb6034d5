#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "ZShared/Objects/Types.h"

namespace ork {

/// Gives a variable another value until the scope ends.
template <class T>
class StValue : noncopyable {
public:
    StValue(T& ioVariable, std::type_identity_t<T> inValue)
        : mVariable(ioVariable), mSaved(std::exchange(ioVariable, std::move(inValue))) {}
    ~StValue() { mVariable = std::move(mSaved); }

private:
    T& mVariable;
    T mSaved;
};

/// Runs an action when the scope ends, unless dismissed. The action must not throw.
template <class Action>
class StOnExit : noncopyable {
public:
    explicit StOnExit(Action inAction) : mAction(std::move(inAction)) {}
    ~StOnExit() {
        if (mArmed) {
            mAction();
        }
    }

    void Dismiss() { mArmed = false; }

private:
    Action mAction;
    bool mArmed = true;
};

}  // namespace ork
