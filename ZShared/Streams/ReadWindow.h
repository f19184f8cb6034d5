#pragma once

#include <cstdint>
#include <memory>

#include "ZShared/Objects/Types.h"
#include "ZShared/Streams/TextSink.h"

namespace ork {

class I_OSFile;

/// Follows a reader that goes through a long file once, from its start to its end, such as the load of a
/// dump. Past the part of the file that its writer left in the system's file cache (TextSink::kReleasedFrom),
/// the pages of the file come from the disk: the window asks for those a little ahead of the reader and lets
/// go of those well behind it, on the kernel's threads, so that the reader's own reads find their pages
/// waiting and the rest of the file goes through the same few megabytes of memory. It only gives hints: what
/// the reader reads is the same with it or without it.
///
/// The file outlives the window; the window is used by one thread at a time and waits, when it is destroyed,
/// only for a hint that a thread is giving, never for a job that a busy pool has not begun.
class ReadWindow : noncopyable {
public:
    explicit ReadWindow(I_OSFile& inFile);
    ~ReadWindow();

    /// The reader has read all bytes before inPosition.
    void Reached(std::uint64_t inPosition) {
        if (inPosition >= kFrom) {
            Move(inPosition);
        }
    }

    /// How far ahead of the reader its pages are asked for, and how far behind it they are let go of.
    static constexpr std::uint64_t kAhead = std::uint64_t{32} << 20;
    static constexpr std::uint64_t kBehind = std::uint64_t{32} << 20;
    /// The least range that a hint covers.
    static constexpr std::uint64_t kStep = std::uint64_t{8} << 20;

private:
    struct State;
    static constexpr std::uint64_t kFrom = TextSink::kReleasedFrom;

    void Move(std::uint64_t inPosition);
    /// Gives the hints that are due, until none is; called with isQueued set.
    static void Hint(State& ioState) noexcept;

    std::shared_ptr<State> mState;
};

}  // namespace ork
