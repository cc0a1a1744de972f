/*
 * Stores a rectangular bit mask in row-major order, with x varying fastest, keeping the bytes
 * inline up to kInlineBytes and on the heap beyond that. Copies duplicate the heap block, and
 * resize builds a fresh mask and takes over its storage.
 */
#include "game/core/bit_field.h"

#include "fatal_error.h"

#include <algorithm>
#include <cstring>

namespace M3 {

namespace {

// -128 becomes -127, so the empty bounds from boundsOf turn into the same empty bounds a default
// mask has.
int8_t clampBound(int8_t v) { return v == -128 ? static_cast<int8_t>(-127) : v; }

} // namespace

BitField::BitField(const BitField& other) : mBounds(other.mBounds) {
    std::memcpy(mInline, other.mInline, sizeof(mInline));
    if (other.mHeap) {
        mHeap = new uint8_t[other.byteCount()];
        std::memcpy(mHeap, other.mHeap, static_cast<size_t>(other.byteCount()));
    }
}

// Copy and swap: the old heap block is freed when the local copy goes out of scope.
BitField& BitField::operator=(const BitField& other) {
    if (this != &other) {
        BitField copy(other);
        std::swap(mBounds, copy.mBounds);
        std::swap(mInline, copy.mInline);
        std::swap(mHeap, copy.mHeap);
    }
    return *this;
}

BitField::~BitField() { delete[] mHeap; }

int BitField::bitCount() const {
    int w = width();
    int h = height();
    // Inverted bounds, as in an empty mask, give zero bits rather than a negative count.
    return (w > 0 && h > 0) ? w * h : 0;
}

ElementBox BitField::boundsOf(const std::vector<ElementBox>& boxes) {
    ElementBox b = {127, 127, -128, -128};
    for (const ElementBox& box : boxes) {
        b.x0 = std::min(b.x0, box.x0);
        b.y0 = std::min(b.y0, box.y0);
        b.x1 = std::max(b.x1, box.x1);
        b.y1 = std::max(b.y1, box.y1);
    }
    return b;
}

void BitField::resize(ElementBox bounds) {
    BitField next;
    next.mBounds = {clampBound(bounds.x0), clampBound(bounds.y0), clampBound(bounds.x1), clampBound(bounds.y1)};
    int bytesNeeded = next.byteCount();
    // Bounds 0..3 by 0..3 need 16 bits, or 2 bytes, and stay inline; bounds 0..5 by 0..5 need 36
    // bits, or 5 bytes, and go to a zeroed heap block.
    if (bytesNeeded > kInlineBytes) {
        next.mHeap = new uint8_t[bytesNeeded]();
    }
    // Only bits inside the new bounds survive, since setBit ignores offsets outside them.
    for (int y = mBounds.y0; y <= mBounds.y1; ++y) {
        for (int x = mBounds.x0; x <= mBounds.x1; ++x) {
            if (testBit(x, y)) {
                next.setBit(x, y, true);
            }
        }
    }
    delete[] mHeap;
    mHeap = next.mHeap;
    // Cleared so that next's destructor does not free the block that is now owned here.
    next.mHeap = nullptr;
    mBounds = next.mBounds;
    std::memcpy(mInline, next.mInline, sizeof(mInline));
}

void BitField::setBit(int x, int y, bool value) {
    if (!contains(x, y)) {
        return;
    }
    // With bounds -1..1 both ways, width is 3, and offset (0, 0) gives index 1 + 1 * 3 = 4, which
    // is bit 4 of byte 0.
    int index = (x - mBounds.x0) + (y - mBounds.y0) * width();
    if (index >= bitCount()) {
        KX::assertFailed("KX", "bit index out of range", "bit_field", 117);
        KX::breakpointTrap();
    }
    uint8_t mask = static_cast<uint8_t>(1u << (index % 8));
    if (value) {
        bytes()[index / 8] |= mask;
    } else {
        bytes()[index / 8] &= static_cast<uint8_t>(~mask);
    }
}

bool BitField::testBit(int x, int y) const {
    if (!contains(x, y)) {
        return false;
    }
    int index = (x - mBounds.x0) + (y - mBounds.y0) * width();
    if (index >= bitCount()) {
        KX::assertFailed("KX", "bit index out of range", "bit_field", 135);
        KX::breakpointTrap();
    }
    return (bytes()[index / 8] >> (index % 8)) & 1u;
}

void BitField::clear() {
    int n = byteCount();
    std::memset(bytes(), 0, static_cast<size_t>(n));
}

} // namespace M3
