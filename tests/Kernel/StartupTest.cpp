/*
 * Starts and stops the kernel repeatedly and checks what holds in between: the cache size granted,
 * the globals set and cleared, the source of error texts, and a shutdown during which databases
 * fail to close.
 */
#include "ORK/publ/Quillfern.h"
#include "ZShared/Managers/DatabaseManager.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {
namespace {

TEST(StartupTest, StartsOnceAndAgainAfterShutdown) {
    // Begins from a stopped kernel, whatever ran earlier in the process.
    QuillfernShutDown();
    // Sizes come out as multiples of 4096: 10,000,000 is rounded up to 2442 * 4096 = 10,002,432,
    // and a request for 1 is raised to 257 * 4096.
    for (const auto& [requested, actual] : {std::pair(1u, 1'052'672u), {10'000'000u, 10'002'432u}}) {
        // Asking for 0 starts nothing; it returns the present size, which is 0 while the kernel is
        // stopped.
        EXPECT_EQ(QuillfernInit(0), 0u);
        EXPECT_EQ(QuillfernInit(requested), actual);
        EXPECT_ERROR(ERR_QUILLFERN_ALREADY_INITIALIZED, QuillfernInit(requested * 2));
        EXPECT_EQ(QuillfernInit(0), actual);
        EXPECT_EQ(gTaskManager->get_ThreadCount(), 0u);
        EXPECT_EQ(xDBError(ERR_DB_READ_ONLY).get_ErrorString(), "The database is read-only.");
        QuillfernShutDown();
        EXPECT_FALSE(gTaskManager);
        EXPECT_FALSE(gComponentsPath);
    }
}

TEST(StartupTest, PrefersTheApplicationsResourcesAndSurvivesBrokenOnes) {
    const TempFolder folder;
    folder.WriteFile("zresources/en/kernel_errors.xml", "<broken");
    // Has to precede the kernel's start, which settles the components path.
    I_Disk_Location::SetAppLocation(folder.LocationOf());
    const StartedKernel kernel;
    EXPECT_EQ(gComponentsPath->get_Path(), String(folder.PathOf()));
    // The text file cannot be parsed, so the message falls back to the error's name and its
    // argument.
    EXPECT_EQ(xTableError(ERR_TABLE_NOT_FOUND, "T").get_ErrorString(), "ERR_TABLE_NOT_FOUND: T");
}

struct StubbornDatabase final : I_ManagedDatabase {
    String get_RegisteredName() const override { return "Sales.zdb"; }

    void CloseAtShutdown() override {
        // Noted before the throw, so the test can tell that the second database was asked although
        // the first had failed.
        wasAskedToClose = true;
        throw xOSFileError(ERR_INSUFFICIENT_DISKSPACE);
    }

    bool wasAskedToClose = false;
};

TEST(StartupTest, ADatabaseThatFailsToCloseIsReportedAndStopsNothing) {
    QuillfernInit(1);
    DatabaseManager& manager = *DatabaseManager::get_DatabaseManager();
    const auto first = MakeRef<StubbornDatabase>();
    const auto second = MakeRef<StubbornDatabase>();
    manager.RegisterDatabase(*first);
    manager.RegisterDatabase(*second);
    // The name is matched without its extension and in any case, and of two equal names the first
    // registered wins.
    EXPECT_EQ(manager.get_Database("sales"), first.get());

    EXPECT_ERROR(ERR_INSUFFICIENT_DISKSPACE, QuillfernShutDown());
    EXPECT_TRUE(first->wasAskedToClose && second->wasAskedToClose);
    EXPECT_EQ(manager.get_DatabaseCount(), 0u);
    EXPECT_EQ(QuillfernInit(0), 0u);
}

}  // namespace
}  // namespace ork::test
