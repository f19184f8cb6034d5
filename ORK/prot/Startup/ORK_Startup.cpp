#include "ORK/publ/Kernel/ORK_Startup.h"

#include <unicode/putil.h>

#include <algorithm>
#include <clocale>
#include <limits>

#include "ORK/prot/Features/Dump/ORK_XmlDumpEntries.h"
#include "ORK/prot/Kernel/Context/ORK_KernelThread.h"
#include "ORK/prot/Kernel/Errors/ORK_MessageCatalog.h"
#include "ORK/prot/Kernel/Logs/ORK_LogFile.h"
#include "ORK/prot/Kernel/Tasks/ORK_Task_Manager_own.h"
#include "ORK/prot/LowLevel/Cache/ORK_Cache.h"
#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/prot/Startup/ORK_StandardFunctions.h"
#include "ORK/publ/Dump/ORK_I_Exporter.h"
#include "ORK/publ/Dump/ORK_I_Importer.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZSQL/Engine/ZSQL_LocalConnection.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Routines.h"
#include "ZSQL/Nodes/Quillfern_nodes/Triggers/ZSQL_Trigger.h"
#include "ZShared/Files/DatabaseFileNames.h"
#include "ZShared/Managers/DatabaseManager.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Threads/ThreadPool.h"
#include "ZShared/Unicode/I_Converter.h"

namespace ork {
namespace {

constexpr char16_t kDefaultLogFolder[] = u"zlogs";
constexpr unsigned kPoolThreadsPerProcessor = 4;

bool IsStarted() {
    return static_cast<bool>(GetProcessCaches().data);
}

std::uint32_t GetMainCacheSize() {
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
    return IsStarted()
               ? static_cast<std::uint32_t>(std::min(GetProcessCaches().data->get_ByteSize(), kLargest))
               : 0;
}

smart_ptr<I_Location> FindComponentsPath() {
    smart_ptr<I_Location> appFolder = I_Disk_Location::GetAppLocation();
    if (appFolder->get_Child(kResourcesFolderName)->get_Exists()) {
        return appFolder;
    }
    return CreateDiskLocation(FindComponentsFolder());
}

void LoadResources() {
    if (!gComponentsPath) {
        gComponentsPath = FindComponentsPath();
    }
    u_setDataDirectory(gComponentsPath->get_Path().toUtf8().c_str());
    MessageCatalog::Get().LoadErrorMessages();
}

void LogAmbiguousEncoding(const char* inEncoding) {
    LogWarning("ICU ambiguous alias warning for encoding: ", inEncoding);
}

void StartThreadServices() {
    pQuillfernThreadInitEx = KernelThreadInit;
    pQuillfernThread_Synch_GTLS_Vars = KernelThreadSynchGTLSVars;
    pQuillfernThreadShutDownEx = KernelThreadShutDown;
    if (!gpThreadPool) {
        gpThreadPool = std::make_unique<ThreadPool>(kPoolThreadsPerProcessor * GetProcessorCount());
    }
    gTaskManager = MakeRef<Task_Manager_own>();
}

void StopThreadServices() {
    // Tasks that are still running may queue others through the global.
    if (const auto manager = DynamicCast<Task_Manager_own>(gTaskManager)) {
        manager->WaitUntilIdle();
    }
    gTaskManager.reset();
    gpThreadPool.reset();
}

void StartKernel(std::uint32_t inCacheSize) {
    if (IsStarted()) {
        throw xQuillfernError(ERR_QUILLFERN_ALREADY_INITIALIZED);
    }
    LoadResources();
    CreateProcessCaches(inCacheSize);
    SetDefaultExtentions();
    gFunctionMap.FillAtFirstUse(RegisterStandardFunctions);
    zsql::InstallRoutineHooks();
    pCreateTriggerFactory = zsql::CreateSqlTrigger;
    gpOnAmbiguousEncoding = LogAmbiguousEncoding;
    InstallXmlDumps();
    RegisterExporterFactories();
    RegisterImporterFactories();
    StartThreadServices();
}

/// All that comes after the databases are closed.
void ReleaseKernel() {
    zsql::ZSQL_OnQuillfernShutDown();
    ClearGlobalVariables();
    SetCurrentDb(nullptr);
    gFunctionMap.Clear();
    DestroyProcessCaches();
    MessageCatalog::Get().FreeErrorMessages();
    gComponentsPath.reset();
    I_Disk_Location::SetAppLocation(nullptr);
    gpOnAmbiguousEncoding = nullptr;
    UninstallXmlDumps();
    UnregisterExporterFactories();
    UnregisterImporterFactories();
    ShutDownLogs();
}

}  // namespace

std::uint32_t QuillfernInit_imp(std::uint32_t inCacheSize, const char*, const char*, const char*) {
    if (inCacheSize != 0) {
        StartKernel(inCacheSize);
    }
    std::setlocale(LC_NUMERIC, "C");
    return GetMainCacheSize();
}

std::uint32_t QuillfernInit(std::uint32_t inCacheSize, const char*, const char*, const char*) {
    const std::uint32_t cacheSize = QuillfernInit_imp(inCacheSize);
    gKernelInServerMode = false;
    if (inCacheSize != 0) {
        SetLogFolder(kDefaultLogFolder);
    }
    return cacheSize;
}

std::uint32_t QuillfernInitL(std::uint32_t inCacheSize, const char*, const char*) {
    return QuillfernInit(inCacheSize);
}

void QuillfernShutDown() {
    if (!IsStarted()) {
        return;
    }
    StopThreadServices();
    const StOnExit release(ReleaseKernel);
    DatabaseManager::get_DatabaseManager()->Destroy_Databases();
}

void QuillfernShutDownL() {
    QuillfernShutDown();
}

const char* GetKernelVersionString() {
    return QUILLFERN_VERSION;
}

}  // namespace ork
