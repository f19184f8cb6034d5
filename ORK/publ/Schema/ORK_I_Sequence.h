#pragma once

#include <cstdint>
#include <limits>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

/// The numbers that a sequence runs through.
struct SequenceBounds {
    std::int64_t mMin = 1;
    std::int64_t mMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t mIncrement = 1;
    /// The first value, and the one after a wrap.
    std::int64_t mStart = 1;
};

struct SequenceOptions {
    SequenceBounds mBounds = {};
    bool mIsCycled = false;
    bool mIsTemporary = false;
    /// The sequence is dropped together with its last dependant.
    bool mIsAutoDropped = false;
};

/// Hands out 64-bit numbers in fixed steps. Several threads may draw from one sequence at once.
class I_Sequence : public Interface<I_Sequence, 1957> {
public:
    virtual std::int32_t get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& inName) = 0;
    virtual bool get_IsTemporary() const = 0;
    virtual bool get_IsAutoDropped() const = 0;

    virtual std::int64_t get_MinValue() const = 0;
    virtual std::int64_t get_MaxValue() const = 0;
    virtual std::int64_t get_StartValue() const = 0;
    virtual std::int64_t get_IncrementValue() const = 0;
    /// Sets new bounds and starts again.
    virtual void Alter(const SequenceBounds& inBounds) = 0;
    virtual bool get_IsCycled() const = 0;
    virtual void put_IsCycled(bool inCycled) = 0;

    /// The value that the next draw returns.
    virtual std::int64_t get_CurrentValue() const = 0;
    virtual void put_CurrentValue(std::int64_t inValue) = 0;
    /// Draws a value. Fails when the step after it passes a bound and the sequence is not cycled.
    virtual std::int64_t NextValue() = 0;
    /// The value that the calling client drew last.
    virtual std::int64_t get_LastValue() = 0;

    /// Brings the stored value up to date. The database does so before each flush.
    virtual void Flush() = 0;
    virtual void OnClientDestroy(std::uint32_t inClientID) = 0;
};

/// Throws unless the increment is not 0 and minimum <= start <= maximum.
void CheckSequenceBounds(const String& inName, const SequenceBounds& inBounds);

}  // namespace ork
