/*
 * Hands out bytes from one fixed buffer by moving an offset forward; release moves it back, and
 * Scope pairs that rewind with a held turn lock.
 */
#include "linear_allocator.h"

namespace KX {

LinearAllocator::LinearAllocator()
    : mBase(new uint8_t[kCapacity]) {}

LinearAllocator::~LinearAllocator() { delete[] mBase; }

void* LinearAllocator::allocate(size_t size) {
    // Written as a subtraction so that a huge size cannot overflow the check.
    if (mCapacity - mOffset < size) {
        return nullptr;
    }
    void* block = mBase + mOffset;
    mOffset += size;
    return block;
}

void LinearAllocator::release(size_t mark) {
    if (mark <= mOffset) {
        mOffset = mark;
    }
}

LinearAllocator::Scope::Scope(LinearAllocator& allocator)
    : mAllocator(allocator), mTurn(allocator.mTurnLock), mMark(allocator.mark()) {}

LinearAllocator::Scope::~Scope() { mAllocator.release(mMark); }

} // namespace KX
