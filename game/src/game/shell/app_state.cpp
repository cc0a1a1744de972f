#include "game/shell/app_state.h"

#include "function.h"
#include "job_manager.h"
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
    // Published only once activation is done: the main thread starts updating
    // the state as soon as it sees the flag.
    onActivate();
    setLoaded(true);
    KX::writeLog("IAppState::loadingThreadFunc, IAppState: %llx, loading done",
                 static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
}

} // namespace M3
