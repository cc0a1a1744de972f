// The board's delayed work: tasks counting down in board time, run by the
// board owner's update once their countdown is over. Tasks come from a fixed
// pool allocated once; when it is exhausted they go on the heap.
#pragma once

#include "game/core/game_task.h"
#include "game/core/shake_token_task.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace M3 {

class Match3GameBase;

class GameTaskQueue {
public:
    static constexpr int kPoolSlots = 512;
    // Every task kind must fit a slot.
    static constexpr size_t kSlotSize = 64;

    explicit GameTaskQueue(Match3GameBase* owner);
    // Pending tasks are released without running.
    ~GameTaskQueue();
    GameTaskQueue(const GameTaskQueue&) = delete;
    GameTaskQueue& operator=(const GameTaskQueue&) = delete;

    DestroyTokenCompletelyTask* addDestroyTokenCompletelyTask(float delay) {
        return add<DestroyTokenCompletelyTask>(delay);
    }
    DestroyTokenTopComponentTask* addDestroyTokenTopComponentTask(float delay) {
        return add<DestroyTokenTopComponentTask>(delay);
    }
    // A task that starts a token's destruction; its handle and reason are
    // cleared for the caller to fill in.
    DestroyTokenTask* acquireDestroyTokenTask(float delay) { return add<DestroyTokenTask>(delay); }
    DestroyGameElementTask* addDestroyGameElementTask(float delay) { return add<DestroyGameElementTask>(delay); }
    ShakeTokenTask* addShakeTokenTask(float delay) { return add<ShakeTokenTask>(delay); }

    // A new task of any kind, counting down from the delay, appended to the
    // active list; the caller fills in its own fields.
    template <class Task>
    Task* add(float delay) {
        static_assert(std::is_base_of_v<IGameTask, Task>, "tasks derive from IGameTask");
        static_assert(sizeof(Task) <= kSlotSize && alignof(Task) <= alignof(std::max_align_t),
                      "a task kind must fit a pool slot");
        if (mActiveCount >= mActiveCapacity - 1) {
            growActiveList();
        }
        Task* task = nullptr;
        if (void* slot = takeSlot()) {
            task = new (slot) Task();
            task->mPooled = 1;
        } else {
            task = new Task();
            task->mPooled = 0;
        }
        task->mCountdown = delay;
        mActive[mActiveCount++] = task;
        return task;
    }

    void update(float dt);
    // Releases every task without running it.
    void clear();

    int getActiveCount() const { return mActiveCount; }
    int getActiveCapacity() const { return mActiveCapacity; }
    int getFreeCount() const { return mFreeCount; }
    IGameTask* getActive(int index) const { return mActive[index]; }

private:
    struct alignas(std::max_align_t) Slot {
        unsigned char bytes[kSlotSize];
    };

    void* takeSlot();
    void release(IGameTask* task);
    void growActiveList();
    int32_t& nextFree(int index) { return *reinterpret_cast<int32_t*>(mPool[index].bytes); }

    Match3GameBase* mOwner;
    Slot* mPool;
    int32_t mFreeHead = 0;
    int32_t mFreeCount = kPoolSlots;
    IGameTask** mActive;
    int32_t mActiveCount = 0;
    int32_t mActiveCapacity = kPoolSlots;
    IGameTask* mRunning = nullptr;
    bool mClearedWhileRunning = false;
};

} // namespace M3
