#include "job_manager.h"

#include "function.h"

#include <system_error>

namespace KX {

namespace {

void runJob(void* job) { static_cast<Job*>(job)->run(); }

JobThreadCreator gThreadCreator = nullptr;

int createThread(std::thread* thread, void* (*routine)(void*), void* argument) {
    if (gThreadCreator) {
        return gThreadCreator(thread, routine, argument);
    }
    try {
        *thread = std::thread(routine, argument);
    } catch (const std::system_error& error) {
        return error.code().value();
    }
    return 0;
}

} // namespace

void setJobThreadCreator(JobThreadCreator creator) { gThreadCreator = creator; }

void* threadMain(void* entry) {
    const ThreadEntry* self = static_cast<const ThreadEntry*>(entry);
    self->mEntry(self->mEntryArgument);
    return nullptr;
}

Job::Job(IFunction* callable) : mThreadEntry{runJob, this}, mCallable(callable) {}

Job::~Job() { delete mCallable; }

int Job::start() {
    if (isRunning()) {
        return 1;
    }
    mFinished.store(false, std::memory_order_release);
    mRunning.store(true, std::memory_order_release);
    mStarted = true;
    // A job started again after it finished would otherwise be marked running
    // with no thread left to run it: reap the old worker and start a new one.
    join();
    int result = createThread(&mThread, threadMain, &mThreadEntry);
    if (result == 0) {
        mThreadCreated = true;
        return 0;
    }
    // Nothing would ever clear the running mark and the loading frame would
    // stay up for ever: end the job here as failed instead.
    mFailed = true;
    mRunning.store(false, std::memory_order_release);
    mFinished.store(true, std::memory_order_release);
    return result;
}

void Job::run() {
    if (mCallable) {
        (*mCallable)();
    }
    // The callable's effects are published before the main thread can see the
    // job as done.
    mRunning.store(false, std::memory_order_release);
    mFinished.store(true, std::memory_order_release);
}

void Job::join() {
    if (mThreadCreated) {
        mThread.join();
        mThreadCreated = false;
    }
}

JobManager::~JobManager() { stopAll(); }

Job* JobManager::addJob(IFunction* callable) {
    Job* job = new Job(callable);
    mJobs.push_back(job);
    return job;
}

int JobManager::countRunningJobs() {
    int running = 0;
    size_t i = 0;
    while (i < mJobs.size()) {
        Job* job = mJobs[i];
        if (job->isRunning()) {
            ++running;
            ++i;
        } else if (job->isStarted()) {
            job->join();
            delete job;
            mJobs.erase(mJobs.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    return running;
}

void JobManager::stopAll() {
    for (Job* job : mJobs) {
        job->join();
        delete job;
    }
    mJobs.clear();
}

} // namespace KX
