// A rectangular mask of bits over cell offsets (the shapes and zones of game
// elements). Masks of up to 32 cells keep their bits inline.
#pragma once

#include <cstdint>
#include <vector>

namespace M3 {

// A rectangle of cell offsets with inclusive bounds.
struct ElementBox {
    int8_t x0 = 0;
    int8_t y0 = 0;
    int8_t x1 = 0;
    int8_t y1 = 0;
};

class BitField {
public:
    static constexpr int kInlineBytes = 4;

    BitField() = default;
    BitField(const BitField& other);
    BitField& operator=(const BitField& other);
    ~BitField();

    // The bounds of a box list; an empty list gives the inverted bounds
    // (127, 127, -128, -128) that cover nothing.
    static ElementBox boundsOf(const std::vector<ElementBox>& boxes);

    // Takes new bounds, keeping every bit that lies inside both.
    void resize(ElementBox bounds);
    void setBit(int x, int y, bool value);
    bool testBit(int x, int y) const;
    void clear();

    const ElementBox& bounds() const { return mBounds; }
    int width() const { return mBounds.x1 - mBounds.x0 + 1; }
    int height() const { return mBounds.y1 - mBounds.y0 + 1; }
    int bitCount() const;
    int byteCount() const { return (bitCount() + 7) / 8; }
    bool usesHeap() const { return mHeap != nullptr; }
    bool contains(int x, int y) const {
        return x >= mBounds.x0 && x <= mBounds.x1 && y >= mBounds.y0 && y <= mBounds.y1;
    }

private:
    uint8_t* bytes() { return mHeap ? mHeap : mInline; }
    const uint8_t* bytes() const { return mHeap ? mHeap : mInline; }

    // Empty: no offset passes the bounds test.
    ElementBox mBounds = {127, 127, -127, -127};
    uint8_t mInline[kInlineBytes] = {};
    uint8_t* mHeap = nullptr;
};

} // namespace M3
