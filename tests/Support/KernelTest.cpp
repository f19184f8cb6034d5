#include "tests/Support/KernelTest.h"

#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Kernel/ORK_Startup.h"

namespace ork::test {

StartedKernel::StartedKernel(std::uint32_t inCacheSize) {
    QuillfernInit(inCacheSize);
}

StartedKernel::~StartedKernel() {
    ClearCurrentClientContext();
    EXPECT_NO_THROW(QuillfernShutDown());
    InitQueryOptions(nullptr, nullptr, nullptr);
    gWarningsMode.put(0);
    gTunesMode.put(0);
    gReportsMode.put(0);
    gKernelInServerMode = false;
}

KernelTest::KernelTest(std::uint32_t inCacheSize) : mKernel(inCacheSize) {
    SetLogFolder(mFolder.PathOf("zlogs"));
}

}  // namespace ork::test
