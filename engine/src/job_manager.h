// Long loads run as jobs, each on a thread of its own, while the main thread
// keeps drawing the loading frame. The main loop asks every frame how many
// jobs still run; that same query joins and deletes the finished ones.
#pragma once

#include "singleton.h"

#include <atomic>
#include <thread>
#include <vector>

namespace KX {

class IFunction;

// An entry routine and its argument: what a thread started on threadMain runs.
struct ThreadEntry {
    void (*mEntry)(void*) = nullptr;
    void* mEntryArgument = nullptr;
};

// The thread routine every engine thread starts in: runs its ThreadEntry.
void* threadMain(void* entry);

class Job {
public:
    explicit Job(IFunction* callable);
    ~Job();

    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // 1 when already running; otherwise the thread creation result (0 on
    // success). A finished job's old thread is joined first. When no thread
    // can be started the job ends at once as failed, so nobody waits for it.
    int start();

    // The worker's routine: calls the callable, then marks the job done.
    void run();

    bool isRunning() const { return mRunning.load(std::memory_order_acquire); }
    bool isFinished() const { return mFinished.load(std::memory_order_acquire); }
    bool isStarted() const { return mStarted; }
    bool hasFailed() const { return mFailed; }

    // Waits for the worker when one was created.
    void join();

private:
    std::thread mThread;
    ThreadEntry mThreadEntry;
    bool mThreadCreated = false;
    // Written by the worker, polled by the main thread.
    std::atomic<bool> mFinished{false};
    std::atomic<bool> mRunning{false};
    bool mStarted = false;
    bool mFailed = false;
    IFunction* mCallable = nullptr;
};

// Replaces the thread creation of job threads (null restores it), so that a
// system out of threads can be reproduced. Returns 0 or an errno value.
typedef int (*JobThreadCreator)(std::thread* thread, void* (*routine)(void*), void* argument);
void setJobThreadCreator(JobThreadCreator creator);

class JobManager : public Singleton<JobManager> {
public:
    JobManager() = default;
    ~JobManager() override;

    // Takes ownership of the callable; the job is not started.
    Job* addJob(IFunction* callable);

    // Counts running jobs and joins and deletes the finished ones, keeping the
    // order of the rest. Jobs never started neither count nor go.
    int countRunningJobs();

    // Joins every job (waiting for running ones), deletes all, empties the list.
    void stopAll();

    const std::vector<Job*>& jobs() const { return mJobs; }

private:
    std::vector<Job*> mJobs;
};

} // namespace KX
