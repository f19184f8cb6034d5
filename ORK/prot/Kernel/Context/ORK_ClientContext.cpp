#include "ORK/publ/Kernel/ORK_ClientContext.h"

#include <atomic>
#include <mutex>

namespace ork {
namespace {

/// Guards the pointer below and the transaction of the context that it points to.
/// No reference is released under it, since that may run any code of the host.
std::mutex gSourceMutex;
const ClientContext* gTransactionSourceContext = nullptr;

std::atomic<I_Database*> gCurrentDb = nullptr;

struct ThreadContext : ClientContext {
    ~ThreadContext() {
        const std::lock_guard lock(gSourceMutex);
        if (gTransactionSourceContext == this) {
            gTransactionSourceContext = nullptr;
        }
    }
};

}  // namespace

EDumpSortOrder gDumpSortOrder = EDumpSortOrder::kNone;
bool gLazySQLCompilation = false;
bool gKernelInServerMode = false;

void ClientContext::CloneFrom(const ClientContext* inSource) {
    if (inSource) {
        *this = *inSource;
    }
}

ClientContext* GetClientContext() {
    // A statement asks for its context many times for each record. The pointer lies in the thread's static
    // block, which is found without a call; the context itself is made on the thread's first call.
    [[gnu::tls_model("initial-exec")]] static thread_local constinit ClientContext* tContext = nullptr;
    if (!tContext) [[unlikely]] {
        thread_local ThreadContext sContext;
        tContext = &sContext;
    }
    return tContext;
}

I_ClientHandler* GetClientHandler() {
    return GetClientContext()->mClientHandler;
}

void ClearCurrentClientContext() {
    {
        const std::lock_guard lock(gSourceMutex);
        gTransactionSourceContext = nullptr;
    }
    ClientContext& context = *GetClientContext();
    ClientContext empty;
    empty.mHostFlag = context.mHostFlag;
    context = empty;
}

smart_ptr<I_Transaction> GetCurrentTransaction() {
    return GetClientContext()->mTransaction;
}

void SetCurrentTransaction(smart_ptr<I_Transaction> inTransaction) {
    ClientContext* context = GetClientContext();
    const std::lock_guard lock(gSourceMutex);
    context->mTransaction.swap(inTransaction);
    gTransactionSourceContext = context;
}

void SetClientContext_ForInternal_zKernel_Threads() {
    ClientContext& context = *GetClientContext();
    const ClientContext keptUntilUnlocked = context;
    const std::lock_guard lock(gSourceMutex);
    context.CloneFrom(gTransactionSourceContext);
}

I_Database* GetCurrentDb() {
    return gCurrentDb.load(std::memory_order_relaxed);
}

void SetCurrentDb(I_Database* inDatabase) {
    gCurrentDb.store(inDatabase, std::memory_order_relaxed);
}

bool GetCurrentLazySQLCompilation() {
    const I_ClientHandler* handler = GetClientHandler();
    return handler ? handler->get_LazySQLCompilation() : gLazySQLCompilation;
}

EDumpSortOrder GetCurrentDumpSortOrder() {
    const I_ClientHandler* handler = GetClientHandler();
    return handler ? handler->get_DumpSortOrder() : gDumpSortOrder;
}

}  // namespace ork
