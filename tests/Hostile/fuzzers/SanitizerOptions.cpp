// What the sanitizers of the fuzzers' programs do unless ASAN_OPTIONS says otherwise.

/// Each error that the engine throws makes ASan look over every frame that it keeps apart for the locals of
/// functions, to catch a use of one after its function returned. With the most room for them, a megabyte for
/// each size of frame, that took a tenth of each input's time; with the least, 64 KiB for each size, the
/// locals of a function go on the stack unwatched once the frames of their size fill it: beyond a thousand of
/// the smallest frames, or sixteen of 4 KiB.
extern "C" const char* __asan_default_options() {
    return "max_uar_stack_size_log=16";
}
