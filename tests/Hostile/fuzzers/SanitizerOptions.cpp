// What the sanitizers of the fuzzers' programs do unless ASAN_OPTIONS says otherwise.

/// Each error that the engine throws makes ASan look over every frame that it keeps apart for the locals of
/// functions, to catch a use of one after its function returned. With the most room for them, a megabyte for
/// each size of frame, that took a tenth of each input's time; with the least, 64 KiB for each size, the
/// locals of a function go on the stack unwatched once the frames of their size fill it: beyond a thousand of
/// the smallest frames, or sixteen of 4 KiB.
///
/// The SQL and database fuzzers record two frames of the stack of each allocation and each release instead of
/// thirty: walking and storing the thirty took a sixth of the database fuzzer's time and a twelfth of the SQL
/// fuzzer's, and they only lengthen the stacks that a report shows of where a block was made and let go of.
/// The leak checker needs the caller's frame, and takes a block made where the allocator cannot name its
/// caller for one that is still in use. A finding is run again with ASAN_OPTIONS=malloc_context_size=30 for
/// the whole stacks.
///
/// The SQL fuzzer keeps 16 MB of freed blocks from reuse instead of 256. A block that comes back from the
/// quarantine is cold, and the first loads of its header and its shadow, which nearly always missed the
/// caches, took a seventh of a long search; from a grown corpus the search ran about 3 % more inputs a
/// processor second, in a process of 300 MB instead of 750. An input frees some 0.6 MB, so a block freed by
/// one input still waits through the next twenty or so, and a use after free within an input is still caught.
extern "C" const char* __asan_default_options() {
#if defined(QUILLFERN_SMALL_QUARANTINE)
    return "max_uar_stack_size_log=16:malloc_context_size=2:quarantine_size_mb=16";
#elif defined(QUILLFERN_SHORT_ALLOCATION_STACKS)
    return "max_uar_stack_size_log=16:malloc_context_size=2";
#else
    return "max_uar_stack_size_log=16";
#endif
}
