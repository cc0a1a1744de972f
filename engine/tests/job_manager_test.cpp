/*
 * Tests the job manager: jobs are added idle, each start() runs the job's callable on its own
 * thread, finished jobs are removed from the list in order, and stopAll() waits for running
 * callables before clearing the list. Gate holds a job body inside its callable until the test
 * opens it, which pins down when a job counts as running. A replaceable thread creator lets one
 * test make thread start-up fail.
 */
#include "function.h"
#include "job_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A job body that runs until the test opens its gate.
struct Gate {
    // One mutex and condition variable cover both directions: the body signals that it has
    // entered, and the test signals that the gate is open.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool entered = false;
    std::thread::id thread;
    int calls = 0;

    // Records its thread and call count under the lock, wakes any waiter, then blocks until
    // release() sets open.
    void body() {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        thread = std::this_thread::get_id();
        ++calls;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void waitEntered() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// Wraps the gate's body as a job callable; the gate must outlive the job.
KX::IFunction* bodyOf(Gate& gate) { return new KX::Function<Gate>(&gate, &Gate::body); }

// Waits until the job manager's count drops to the expected value.
void waitForCount(KX::JobManager& jobs, int expected) {
    // Spins without a timeout, so a count that never reaches the expected value hangs the test.
    while (jobs.countRunningJobs() != expected) {
        std::this_thread::yield();
    }
}

TEST(JobManager, JobsRunOnTheirOwnThreadsAndAreReapedInOrder) {
    KX::JobManager jobs;
    Gate first;
    Gate second;
    KX::Job* a = jobs.addJob(bodyOf(first));
    // A second job on the same gate is added but never started; it shows that unstarted jobs stay
    // in the list.
    KX::Job* idle = jobs.addJob(bodyOf(first));
    KX::Job* b = jobs.addJob(bodyOf(second));
    EXPECT_EQ(jobs.countRunningJobs(), 0) << "added jobs do not run";
    EXPECT_EQ(a->start(), 0);
    EXPECT_EQ(b->start(), 0);
    first.waitEntered();
    second.waitEntered();
    EXPECT_NE(first.thread, std::this_thread::get_id());
    EXPECT_NE(first.thread, second.thread);
    // A second start() on a job that is still running returns 1 and starts no new thread.
    EXPECT_EQ(a->start(), 1) << "starting a running job changes nothing";
    EXPECT_EQ(jobs.countRunningJobs(), 2);

    first.release();
    waitForCount(jobs, 1);
    // Once a finished job is reaped, the jobs left keep their order and the unstarted one is kept.
    ASSERT_EQ(jobs.jobs().size(), 2u) << "the finished job is gone, the unstarted one stays";
    EXPECT_EQ(jobs.jobs()[0], idle);
    EXPECT_EQ(jobs.jobs()[1], b);
    EXPECT_EQ(first.calls, 1);

    second.release();
    waitForCount(jobs, 0);
    ASSERT_EQ(jobs.jobs().size(), 1u);
    EXPECT_FALSE(jobs.jobs()[0]->isStarted());
    jobs.stopAll();
    EXPECT_TRUE(jobs.jobs().empty());
}

TEST(JobManager, StopAllWaitsForARunningCallable) {
    Gate gate;
    std::atomic<bool> stopped{false};
    KX::JobManager* jobs = new KX::JobManager;
    jobs->addJob(bodyOf(gate))->start();
    gate.waitEntered();
    // stopAll() runs on its own thread because it blocks until the held body returns.
    std::thread stopper([&] {
        jobs->stopAll();
        stopped = true;
    });
    // The stopper cannot finish while the body is held at its gate.
    EXPECT_FALSE(stopped.load());
    gate.release();
    stopper.join();
    EXPECT_TRUE(stopped.load());
    EXPECT_EQ(gate.calls, 1);
    delete jobs;
}

TEST(JobManager, AFinishedJobStartedAgainRunsAgain) {
    KX::JobManager jobs;
    std::atomic<int> calls{0};
    // A local counter type serves as a callable target, with an atomic count read from the test
    // thread.
    struct Counter {
        std::atomic<int>* calls;
        void run() { ++*calls; }
    } counter{&calls};
    KX::Job* job = jobs.addJob(new KX::Function<Counter>(&counter, &Counter::run));
    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(job->start(), 0);
        // Polls isFinished() before restarting, so each round runs on a job that has already
        // ended.
        while (!job->isFinished()) {
            std::this_thread::yield();
        }
        EXPECT_EQ(calls.load(), round);
    }
}

// Matches the thread-creator signature and always refuses with EAGAIN, so no thread is made.
int refuseThread(std::thread*, void* (*)(void*), void*) { return EAGAIN; }

TEST(JobManager, AJobWhoseThreadCannotStartEndsAsFailed) {
    KX::JobManager jobs;
    Gate gate;
    KX::Job* job = jobs.addJob(bodyOf(gate));
    KX::setJobThreadCreator(refuseThread);
    int result = job->start();
    // The creator is cleared right after start(), before any check runs, so the refusing hook
    // cannot reach later tests.
    KX::setJobThreadCreator(nullptr);
    EXPECT_EQ(result, EAGAIN);
    EXPECT_TRUE(job->hasFailed());
    EXPECT_FALSE(job->isRunning());
    // A job that failed to start is dropped from the list and never counted as running.
    EXPECT_EQ(jobs.countRunningJobs(), 0) << "the loading screen does not wait for it";
    EXPECT_TRUE(jobs.jobs().empty());
    EXPECT_EQ(gate.calls, 0);
}

} // namespace
