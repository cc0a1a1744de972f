#include "game/shell/app_state.h"

#include "function.h"
#include "engine_allocators.h"
#include "job_manager.h"
#include "kx_platform.h"
#include "log_system.h"

#include <cstdint>

namespace M3 {

void IAppState::activate() {
    if (isLoaded()) {
        onActivate();
        return;
    }
    KX::writeLog("void IAppState::activate()");
    if (mLoadInThread) {
        KX::Job* job = KX::JobManager::checkInstance()->addJob(
            new KX::Function<IAppState>(this, &IAppState::loadingThreadFunc));
        job->start();
        return;
    }
    loadingThreadFunc();
}

void IAppState::loadingThreadFunc() {
    load();
    // The state before was unloaded and loading freed its decoded pictures:
    // without this the heap keeps those pages for good.
    KXP::releaseFreedMemory();
    KX::releaseFreeArenaPages();
    // The main loop leaves the state alone until the job has ended, so the
    // flag may go up before the activation.
    setLoaded(true);
    onActivate();
    KX::writeLog("IAppState::loadingThreadFunc, IAppState: %llx, loading done",
                 static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
}

} // namespace M3
