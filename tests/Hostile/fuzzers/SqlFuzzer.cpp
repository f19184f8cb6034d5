#include <memory>

#include "ORK/publ/Kernel/ORK_Startup.h"
#include "tests/Hostile/FuzzTargets.h"

namespace {

/// Made once the kernel has started. The process ends without shutting the kernel down.
std::unique_ptr<ork::test::HostileSqlRunner> gRunner;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ork::QuillfernInit(ork::test::kFuzzCacheSize);
    gRunner = std::make_unique<ork::test::HostileSqlRunner>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const char* inData, std::size_t inSize) {
    gRunner->Run({inData, inSize});
    return 0;
}
