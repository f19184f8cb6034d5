#pragma once

namespace ork {

/// While one lives on a thread, the batches of additions in key order that the thread files into lists may
/// leave the pages other than the additions one by one would, with the same keys and records: a page that
/// has no room for a run gives its entries below the run's key to the page before, where that one has room
/// for them, instead of splitting. A batch that comes in key order then fills its pages instead of leaving
/// each page that it splits half empty. Those that nest restore what they found.
class StPackedRuns {
public:
    explicit StPackedRuns(bool inPacks = true) : mWas(tPacks) { tPacks = inPacks; }
    ~StPackedRuns() { tPacks = mWas; }
    StPackedRuns(const StPackedRuns&) = delete;
    StPackedRuns& operator=(const StPackedRuns&) = delete;

    static bool get_IsOn() { return tPacks; }

private:
    [[gnu::tls_model("initial-exec")]] static inline thread_local constinit bool tPacks = false;
    const bool mWas;
};

}  // namespace ork
