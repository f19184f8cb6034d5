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
/// The two fuzzers also keep fewer freed blocks from reuse than ASan's 256 MB: the SQL fuzzer 1 MB, the
/// database fuzzer 4 MB. A block that comes back from the quarantine is cold, and the first loads of its
/// header and its shadow, which nearly always missed the caches, took a seventh of a long search. In searches
/// from a grown corpus the SQL fuzzer ran some 10 % more inputs a processor second with 1 MB than with 16,
/// and the database fuzzer some 10 % more with 16 MB than with 256 and 14 % more again with 4. What that
/// gives up: a freed block stays unusable only through the next megabyte, or four, of releases. An SQL input
/// frees some 0.2 to 0.6 MB and a database file some 1.5 MB, so a use after free within an input, or in the
/// input after it, is mostly still caught, and one further on may not be.
#define QUILLFERN_TEXT_OF(inNumber) #inNumber
#define QUILLFERN_NUMBER_TEXT(inNumber) QUILLFERN_TEXT_OF(inNumber)

extern "C" const char* __asan_default_options() {
#if defined(QUILLFERN_QUARANTINE_MB)
    return "max_uar_stack_size_log=16:malloc_context_size=2:quarantine_size_mb=" QUILLFERN_NUMBER_TEXT(
        QUILLFERN_QUARANTINE_MB);
#else
    return "max_uar_stack_size_log=16";
#endif
}
