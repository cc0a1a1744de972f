// Prototypes and idle copies of board objects (token components, their
// scenes, game elements, bonuses, totem effects), so that nothing is loaded
// or built while a level is played. The cache owns its prototypes and the
// idle objects; objects handed out belong to their user until they come
// back, except those the user puts in the in-use list, which the cache
// advances, takes back when they finish and deletes at the end.
#pragma once

#include <cstddef>
#include <vector>

namespace M3 {

template <class T>
class RecycleCache {
public:
    static constexpr int kFillCopies = 8;

    RecycleCache() = default;
    ~RecycleCache() { release(); }
    RecycleCache(const RecycleCache&) = delete;
    RecycleCache& operator=(const RecycleCache&) = delete;

    void clearPrototypes() {
        for (T* object : mPrototypes) {
            delete object;
        }
        mPrototypes.clear();
    }

    void clearCache() {
        for (T* object : mReleased) {
            delete object;
        }
        mReleased.clear();
    }

    // Eight clones of every prototype into the idle list; null clones are skipped.
    void fill() {
        for (T* prototype : mPrototypes) {
            for (int i = 0; i < kFillCopies; ++i) {
                T* copy = prototype->clone();
                if (copy) {
                    mReleased.push_back(copy);
                }
            }
        }
    }

    // Takes the first idle object that satisfies the predicate out of the
    // idle list; null when none does. The last idle object takes its place:
    // after a large board is cleared the list holds thousands of objects,
    // and closing the gap would move them all for every take.
    template <class Pred>
    T* takeReleased(Pred pred) {
        for (size_t i = 0; i < mReleased.size(); ++i) {
            if (pred(mReleased[i])) {
                T* object = mReleased[i];
                mReleased[i] = mReleased.back();
                mReleased.pop_back();
                return object;
            }
        }
        return nullptr;
    }

    template <class Pred>
    T* findPrototype(Pred pred) const {
        for (T* object : mPrototypes) {
            if (pred(object)) {
                return object;
            }
        }
        return nullptr;
    }

    // The first idle object that satisfies the predicate, else a clone of
    // the first such prototype, else null; a handed-out object is counted.
    template <class Pred>
    T* acquire(Pred pred) {
        T* object = takeReleased(pred);
        if (!object) {
            const T* prototype = findPrototype(pred);
            object = prototype ? prototype->clone() : nullptr;
        }
        if (object) {
            ++mAcquired;
        }
        return object;
    }

    // Advances every object in use, then takes back those that finished,
    // the others keeping their order.
    void updateInUse(float dt) {
        for (T* object : mInUse) {
            object->update(dt);
        }
        size_t kept = 0;
        for (T* object : mInUse) {
            if (object->isFinished()) {
                mReleased.push_back(object);
                --mAcquired;
            } else {
                mInUse[kept++] = object;
            }
        }
        mInUse.resize(kept);
    }

    // Every object in use back to idle, then all of them and the
    // prototypes deleted.
    void release() {
        for (T* object : mInUse) {
            mReleased.push_back(object);
            --mAcquired;
        }
        mInUse.clear();
        mInUse.shrink_to_fit();
        clearPrototypes();
        clearCache();
    }

    std::vector<T*> mPrototypes;
    std::vector<T*> mReleased;
    int mAcquired = 0;
    std::vector<T*> mInUse;
};

} // namespace M3
