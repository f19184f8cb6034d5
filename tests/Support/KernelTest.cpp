#include "tests/Support/KernelTest.h"

#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Kernel/ORK_Startup.h"
#include "tests/Support/FailingDisk.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "ZShared/Platform/Machine.h"

namespace ork::test {

namespace {

/// A storage that a test cuts off without closing, as a power cut does, leaves its temporary volume behind.
/// Each test program therefore keeps its temporary files in a folder of its own, made before the program's
/// threads start and removed with all it holds when the program ends (not when a child it forked ends).
class OwnTemporaryFolder {
public:
    OwnTemporaryFolder() : mPath(FindTempFolder() + "/quillfern-tests-XXXXXX"), mOwner(::getpid()) {
        if (::mkdtemp(mPath.data()) == nullptr || ::setenv("TMPDIR", mPath.c_str(), 1) != 0) {
            mPath.clear();
        }
    }

    ~OwnTemporaryFolder() {
        if (!mPath.empty() && ::getpid() == mOwner) {
            std::error_code error;
            std::filesystem::remove_all(mPath, error);
        }
    }

private:
    std::string mPath;
    pid_t mOwner;
};

const OwnTemporaryFolder gOwnTemporaryFolder;

}  // namespace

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
