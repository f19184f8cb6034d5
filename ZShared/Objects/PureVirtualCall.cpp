// A slot of a pure virtual function in a table of virtual functions points here. The C++ run-time library has
// this function too, but tens of thousands of slots bound to a symbol of another library are as many
// relocations that the system resolves whenever a process starts; bound to a hidden function of the library
// itself they need none of that. So each of our libraries compiles this file, and does what the run-time
// library does.

#include <cstdio>
#include <exception>

extern "C" __attribute__((visibility("hidden"))) void __cxa_pure_virtual() {
    std::fputs("pure virtual method called\n", stderr);
    std::terminate();
}
