// Prototypes by key and their idle copies: the effects of a level hand out
// prepared copies instead of loading or building anything during play. A
// pool grows only when more copies of one key run at once than it prepared,
// and keeps what it grew for later. T needs an int mKey and a copy() that
// returns a new T (null when it cannot be made).
#pragma once

#include <cstddef>
#include <vector>

namespace M3 {

template <class T>
class KeyedPool {
public:
    KeyedPool() = default;
    ~KeyedPool() { clear(); }
    KeyedPool(const KeyedPool&) = delete;
    KeyedPool& operator=(const KeyedPool&) = delete;

    // Takes ownership; null is ignored.
    void addPrototype(T* prototype) {
        if (prototype) {
            mPrototypes.push_back(prototype);
        }
    }

    void fill(int copiesPerPrototype) {
        for (T* prototype : mPrototypes) {
            for (int i = 0; i < copiesPerPrototype; ++i) {
                if (T* copy = prototype->copy()) {
                    mIdle.push_back(copy);
                }
            }
        }
    }

    // The first idle copy of the key, else a new copy of its prototype; null
    // when the key has no prototype.
    T* acquire(int key) {
        for (std::size_t i = 0; i < mIdle.size(); ++i) {
            if (mIdle[i]->mKey == key) {
                T* object = mIdle[i];
                mIdle.erase(mIdle.begin() + static_cast<std::ptrdiff_t>(i));
                ++mHandedOut;
                return object;
            }
        }
        for (T* prototype : mPrototypes) {
            if (prototype->mKey == key) {
                T* copy = prototype->copy();
                if (copy) {
                    ++mHandedOut;
                }
                return copy;
            }
        }
        return nullptr;
    }

    void release(T* object) {
        if (!object) {
            return;
        }
        mIdle.push_back(object);
        --mHandedOut;
    }

    // Copies still handed out are their users' to release first.
    void clear() {
        for (T* object : mIdle) {
            delete object;
        }
        mIdle.clear();
        for (T* object : mPrototypes) {
            delete object;
        }
        mPrototypes.clear();
    }

    bool hasPrototype(int key) const {
        for (const T* prototype : mPrototypes) {
            if (prototype->mKey == key) {
                return true;
            }
        }
        return false;
    }

    std::vector<T*> mPrototypes;
    std::vector<T*> mIdle;
    int mHandedOut = 0;
};

} // namespace M3
