#include "tests/Support/KernelTest.h"

#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Kernel/ORK_Startup.h"
#include "tests/Support/FailingDisk.h"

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

void KernelTest::ExpectEachFailedCallKeeps(const std::string& inFile, const std::string& inKept,
                                           const std::function<void()>& inWrite) {
    mFolder.WriteFile(inFile, inKept);
    for (std::size_t call = 1;; ++call) {
        FailingDisk disk;
        disk.FailFrom(call, {EDiskCall::kWrite, EDiskCall::kSync, EDiskCall::kRename},
                      ERR_INSUFFICIENT_DISKSPACE);
        try {
            inWrite();
        } catch (const xException& error) {
            EXPECT_EQ(error.get_ErrorCode(), ERR_INSUFFICIENT_DISKSPACE);
        }
        if (!disk.get_HasFailed()) {
            return;
        }
        disk.StopFailing();
        EXPECT_EQ(mFolder.ReadFile(inFile), inKept) << call;
    }
}

}  // namespace ork::test
