#include "linear_allocator.h"

#include <new>

namespace KX {

LinearAllocator::LinearAllocator()
    : mBase(static_cast<uint8_t*>(::operator new[](kCapacity, std::align_val_t(kAlignment)))) {}

LinearAllocator::~LinearAllocator() { ::operator delete[](mBase, std::align_val_t(kAlignment)); }

void* LinearAllocator::allocate(size_t size) {
    const size_t start = (mOffset + kAlignment - 1) & ~(kAlignment - 1);
    if (start > mCapacity || mCapacity - start < size) {
        return nullptr;
    }
    mOffset = start + size;
    return mBase + start;
}

void LinearAllocator::release(size_t mark) {
    if (mark <= mOffset) {
        mOffset = mark;
    }
}

} // namespace KX
