// The drawing side of the image generator: a plain RGBA canvas, the game's
// palette and the pictures drawn from it. Everything works in straight
// (not premultiplied) alpha; shapes get a one-pixel soft edge from their
// signed distance so they read cleanly at board size.
#pragma once

#include <cstdint>
#include <vector>

namespace Art {

struct Rgb {
    float r, g, b;
};

Rgb scale(Rgb c, float k);
Rgb mix(Rgb a, Rgb b, float t);

class Canvas {
public:
    Canvas(uint32_t width, uint32_t height);

    void set(uint32_t x, uint32_t y, Rgb c, float alpha);
    // Lays a colour of the given coverage over what the pixel holds.
    void over(uint32_t x, uint32_t y, Rgb c, float alpha);
    // Lays a whole canvas over this one, its top-left corner at (left, top).
    void overlay(const Canvas& top, uint32_t left, uint32_t topRow);
    Rgb colour(uint32_t x, uint32_t y) const;
    float alpha(uint32_t x, uint32_t y) const;

    uint32_t width() const { return mWidth; }
    uint32_t height() const { return mHeight; }
    const std::vector<uint8_t>& rgba() const { return mPixels; }
    std::vector<uint8_t> channel(int index) const;
    std::vector<uint8_t> rgb() const;

private:
    uint32_t mWidth;
    uint32_t mHeight;
    std::vector<uint8_t> mPixels;
};

// Seven token shapes: a player who cannot tell two colours apart still tells
// the tokens apart by their outline.
enum class Shape { Circle, Square, Diamond, Triangle, Star, Hexagon, Drop };

struct TokenStyle {
    const char* name;
    Rgb colour;
    Shape shape;
};

// In the atlas order: blue, green, orange, purple, red, white, yellow.
extern const TokenStyle kTokens[7];

// The colours everything else is drawn in, so that tokens, panels, buttons
// and backgrounds belong to one world: night-moor blues, warm gold trim,
// moss green and stone.
namespace Palette {
constexpr Rgb Night = {0.05f, 0.07f, 0.15f};
constexpr Rgb Dusk = {0.16f, 0.19f, 0.34f};
constexpr Rgb Ink = {0.04f, 0.03f, 0.07f};
constexpr Rgb Gold = {0.98f, 0.80f, 0.38f};
constexpr Rgb PaleGold = {1.0f, 0.93f, 0.72f};
constexpr Rgb Moss = {0.22f, 0.62f, 0.30f};
constexpr Rgb Sky = {0.22f, 0.42f, 0.85f};
constexpr Rgb Stone = {0.66f, 0.64f, 0.62f};
constexpr Rgb Wood = {0.52f, 0.33f, 0.16f};
constexpr Rgb Earth = {0.46f, 0.31f, 0.17f};
constexpr Rgb Glass = {0.86f, 0.93f, 1.0f};
} // namespace Palette

// Signed distance to a shape's outline in the -1..1 box it fills: negative
// inside, in units of half the box.
float shapeDistance(Shape shape, float x, float y);

// A faceted token of the given style in a size x size box at (left, top):
// a dark outline, a bevel lit from the top left and a flat table.
void drawToken(Canvas& canvas, uint32_t left, uint32_t top, uint32_t size, const TokenStyle& style);
// A shape as a flat light emblem (for labels on bottles and balls), scaled
// into a box of the given half size around (cx, cy).
void drawEmblem(Canvas& canvas, float cx, float cy, float half, Shape shape, Rgb colour);

enum class PanelStyle {
    Window, // a framed panel: gold trim, darker outline, lit from above
    Field,  // sunk into its panel: dark, shadowed along its top
    Bar,    // a thin framed strip
};
// Fills the whole canvas with a rounded panel; the frame is `border` pixels.
void drawPanel(Canvas& canvas, PanelStyle style, Rgb face, Rgb trim, uint32_t border);
// A raised, rounded button over the whole canvas: a glossy face with a
// darker lip below and a gold rim, so that it looks pressable.
void drawButton(Canvas& canvas, Rgb face);

// The mode pictures, each over a whole square canvas.
void drawBottle(Canvas& canvas, const TokenStyle& style);
// A ball of coloured glass with no emblem.
void drawGlassBall(Canvas& canvas, Rgb colour);
void drawQueueBall(Canvas& canvas, Rgb colour, Shape emblem);
void drawFirefly(Canvas& canvas);
void drawCreature(Canvas& canvas);
void drawPathStone(Canvas& canvas);
void drawDoor(Canvas& canvas);
void drawFloorTile(Canvas& canvas);
void drawEarth(Canvas& canvas);
void drawGold(Canvas& canvas);
void drawKey(Canvas& canvas);
void drawTemple(Canvas& canvas, Rgb roof, Rgb gem);
void drawFigure(Canvas& canvas);
void drawLevelIcon(Canvas& canvas, bool open);
void drawArrow(Canvas& canvas);
// A round badge of the given colour with a gold rim: the ground of icons.
void drawBadge(Canvas& canvas, Rgb colour);
// The boosters' icons, in the profile's booster order: frenzy, more
// crystals, points per crystal, time, bombs, frenzy at once, crystal magnet.
void drawBoosterIcon(Canvas& canvas, int kind);
// A carved totem crowned with the token of its colour.
void drawTotemIcon(Canvas& canvas, const TokenStyle& style);
// A round button with an arrow to the right or to the left.
void drawPageArrow(Canvas& canvas, bool right);
// A round red button with a cross: closes its window.
void drawCloseButton(Canvas& canvas);

// The slot machine's symbols over a whole square canvas: 0, 1 and 2 are
// one, two and three crystals (what they pay grows with them), 3 a gaming
// chip, 4 a mask; each is a picture of its own, none looks like a token.
void drawSlotSymbol(Canvas& canvas, int symbol);
// The hole a lesson cuts round a level icon: clear in a circle with a gold
// ring, darkening towards the square's edge to `shadeAlpha`, the darkness
// the shade around it reaches, so the square's edge does not show.
void drawLevelHole(Canvas& canvas, float shadeAlpha);
// Clears the outermost texels of a rectangle of an atlas, so that a picture
// drawn filtered never picks up its neighbour's edge.
void clearRing(Canvas& canvas, uint32_t left, uint32_t top, uint32_t width, uint32_t height);

} // namespace Art
