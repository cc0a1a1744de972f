/*
 * Checks that a mask built from inclusive cell boxes covers exactly their union inside the bounds
 * that BitField::boundsOf reports. It also checks storage size, deep copying, resizing and
 * clearing. The helper build must resize the field before it sets any bit, because setBit ignores
 * cells outside the bounds. The helper cells reads the set bits back as row-ordered text, which
 * each case compares as one string.
 */
#include "game/core/bit_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using M3::BitField;
using M3::ElementBox;

// Box corners are inclusive, so {0,0,1,0} sets (0,0) and (1,0). The resize comes first because any
// bit set outside the current bounds is dropped.
BitField build(const std::vector<ElementBox>& boxes) {
    BitField field;
    field.resize(BitField::boundsOf(boxes));
    for (const ElementBox& b : boxes) {
        for (int y = b.y0; y <= b.y1; ++y) {
            for (int x = b.x0; x <= b.x1; ++x) {
                field.setBit(x, y, true);
            }
        }
    }
    return field;
}

// The set cells of a mask as "x,y;" in row order.
std::string cells(const BitField& f) {
    std::string out;
    for (int y = f.bounds().y0; y <= f.bounds().y1; ++y) {
        for (int x = f.bounds().x0; x <= f.bounds().x1; ++x) {
            if (f.testBit(x, y)) {
                out += std::to_string(x) + "," + std::to_string(y) + ";";
            }
        }
    }
    return out;
}

TEST(BitField, BoxListsBecomeMasks) {
    struct Case {
        std::vector<ElementBox> boxes;
        ElementBox bounds;
        std::string cells;
    };
    // Three edge cases are listed here. A box whose x0 exceeds x1, such as {3,3,1,1}, sets nothing
    // and does not widen the bounds. An empty list gives inverted bounds, so cells never enters
    // its loops. A box at -128 is expected to come back with bounds at -127 and no set cell.
    const Case cases[] = {
        {{{-1, 0, 1, 0}}, {-1, 0, 1, 0}, "-1,0;0,0;1,0;"},
        {{{0, 0, 1, 0}, {1, 0, 1, 1}}, {0, 0, 1, 1}, "0,0;1,0;1,1;"},
        {{{0, 0, 0, 0}, {3, 3, 1, 1}}, {0, 0, 1, 1}, "0,0;"},
        {{}, {127, 127, -127, -127}, ""},
        {{{-128, 0, -128, 0}}, {-127, 0, -127, 0}, ""},
    };
    for (const Case& c : cases) {
        BitField f = build(c.boxes);
        SCOPED_TRACE(c.cells);
        EXPECT_EQ(f.bounds().x0, c.bounds.x0);
        EXPECT_EQ(f.bounds().y0, c.bounds.y0);
        EXPECT_EQ(f.bounds().x1, c.bounds.x1);
        EXPECT_EQ(f.bounds().y1, c.bounds.y1);
        EXPECT_EQ(cells(f), c.cells);
    }
    // An empty mask allocates nothing, and testBit stays false even at the far corner of its
    // inverted bounds.
    BitField empty = build({});
    EXPECT_FALSE(empty.usesHeap());
    EXPECT_FALSE(empty.testBit(0, 0));
    EXPECT_FALSE(empty.testBit(127, 127));
}

TEST(BitField, StorageResizeAndCopy) {
    // A 4x8 box is 32 bits and stays inline. A 6x6 box is 36 bits, which rounds up to 5 bytes and
    // goes to the heap.
    BitField inlineMask = build({{0, 0, 3, 7}});
    EXPECT_EQ(inlineMask.bitCount(), 32);
    EXPECT_FALSE(inlineMask.usesHeap());
    BitField heapMask = build({{0, 0, 5, 5}});
    EXPECT_EQ(heapMask.byteCount(), 5);
    EXPECT_TRUE(heapMask.usesHeap());
    EXPECT_TRUE(heapMask.testBit(5, 5));

    // Clearing the bit in the original after the copy shows that the copy owns separate storage.
    BitField copy(heapMask);
    heapMask.setBit(5, 5, false);
    EXPECT_TRUE(copy.testBit(5, 5)) << "deep copy";
    EXPECT_FALSE(heapMask.testBit(5, 5));

    // Growing keeps the bits inside both bounds; shrinking drops the rest.
    BitField grow = build({{0, 0, 1, 0}});
    // Growing to {-2,-2,4,4} keeps both set cells. Shrinking to the single cell (1,0) then keeps
    // only that one.
    grow.resize({-2, -2, 4, 4});
    EXPECT_EQ(cells(grow), "0,0;1,0;");
    grow.resize({1, 0, 1, 0});
    EXPECT_EQ(cells(grow), "1,0;");
    grow.setBit(7, 7, true);
    EXPECT_EQ(cells(grow), "1,0;") << "outside the bounds is ignored";
    grow.clear();
    EXPECT_EQ(cells(grow), "");
}

} // namespace
