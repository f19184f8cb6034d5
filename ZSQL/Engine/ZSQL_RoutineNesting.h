#pragma once

#include "ZShared/Objects/Types.h"

namespace ork::zsql {

/// Counts, on the calling thread, the CALLs, evaluations of SQL functions and EXECUTEs that run inside each
/// other, so that one that recurses without end fails instead of overflowing the stack.
class StRoutineNesting : noncopyable {
public:
    static constexpr int kLimit = 256;

    /// Throws ERR_SP_ERROR beyond kLimit levels, or when the stack runs short.
    StRoutineNesting();
    ~StRoutineNesting();
};

}  // namespace ork::zsql
