/*
 * Draws game art procedurally into an RGBA canvas of 8-bit straight-alpha pixels, stored row by
 * row at four bytes each. Each picture is built from signed distance functions that give, for each
 * pixel centre, how far it lies outside a shape. The `fill` and `paintRounded` helpers turn that
 * distance into a one-pixel anti-aliased coverage. They ask a paint function for the colour from
 * the position and the depth inside the shape. Most `draw…` functions stack several fills with
 * `Canvas::over`, so a later call lands on top of an earlier one. `dome` and `lit` share one fixed
 * light direction, so the images are shaded alike.
 */
#include "art.h"

#include <algorithm>
#include <cmath>

namespace Art {

namespace {

// Used for the trim ridge in `drawPanel`. `drawSlotSymbol` writes the same value out literally.
constexpr float kPi = 3.14159265f;

// Clamps to [0, 1]. Every colour and alpha passes through here before it becomes a byte.
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Rounds to the nearest byte after clamping, so 0.5 gives 127.5 + 0.5 = 128. Values above 1 from
// `add` or `scale` saturate at 255.
uint8_t toByte(float value) { return uint8_t(clamp01(value) * 255.0f + 0.5f); }

// How much of a pixel a shape covers, from its signed distance in pixels.
float coverage(float distancePixels) { return clamp01(0.5f - distancePixels); }

// Returns the Euclidean length sqrt(x² + y²), not its square.
float length2(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distance to a rounded box centred on the origin.
float roundedBox(float x, float y, float halfW, float halfH, float radius) {
    // qx is how far the point lies beyond the straight part of the box, which ends `radius` short
    // of the half width. For halfW = 10, radius = 3 and x = 12, qx = 12 − 7 = 5.
    const float qx = std::fabs(x) - (halfW - radius);
    const float qy = std::fabs(y) - (halfH - radius);
    // The outside part plus the (non-positive) inside part, minus the radius. For halfW = halfH =
    // 10, r = 3 and the point (12, 0): qx = 5 and qy = −7, so 5 + 0 − 3 = 2 pixels outside. The
    // centre gives 0 − 7 − 3 = −10. `radius` must not exceed either half size.
    return length2(std::fmax(qx, 0.0f), std::fmax(qy, 0.0f)) + std::fmin(std::fmax(qx, qy), 0.0f) - radius;
}

float ellipse(float x, float y, float rx, float ry) {
    // Not exact, but close enough near the outline for a one-pixel edge.
    const float k = length2(x / rx, y / ry);
    // Scales by the smaller radius. For rx = 8, ry = 14 the point (16, 0) gets k = 2 and d = 8,
    // which is exact. The point (0, 28) also gets d = 8 though it lies 14 outside, so the edge is
    // softer along the long axis.
    return (k - 1.0f) * std::fmin(rx, ry);
}

// Distance from p to the closed segment a–b. The projection t is clamped to [0, 1], so points past
// an end measure to that end. For a = (0, 0), b = (10, 0) and p = (15, 3), t clamps to 1 and the
// result is √(25 + 9) ≈ 5.83. Callers subtract a half thickness to get a capsule.
float segment(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax;
    const float dy = by - ay;
    // The denominator is the squared segment length, so a and b must differ.
    const float t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
    return length2(px - (ax + t * dx), py - (ay + t * dy));
}

// The light comes from the top left, a little in front.
struct Vec3 {
    // x to the right, y downward as on the canvas, z toward the viewer.
    float x, y, z;
};
// Divides by the length. Every call in this file passes a nonzero vector: dome's z is 1 when u and
// v are both 0, and drawToken's z is 1.
Vec3 normalise(Vec3 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}
// Negative x and y put the light at the upper left, since y grows downward, and positive z puts it
// in front. The length is about 1.016, so kLight ≈ (−0.492, −0.640, 0.591).
const Vec3 kLight = normalise({-0.5f, -0.65f, 0.6f});
// Lambert term: the cosine between the normal and the light, 0 for surfaces facing away.
float lit(Vec3 n) { return std::fmax(0.0f, n.x * kLight.x + n.y * kLight.y + n.z * kLight.z); }

// Adds the same amount to all three channels. Results above 1 are only clamped when `set` writes
// bytes.
Rgb add(Rgb c, float white) { return {c.r + white, c.g + white, c.b + white}; }

// Shades a sphere-like dome of radius 1 at (u, v): lighting and a glint.
Rgb dome(Rgb colour, float u, float v) {
    // Height of a unit sphere at (u, v). Outside the unit disc it is 0, so the normal lies flat
    // and faces outward.
    const float z = std::sqrt(std::fmax(0.0f, 1.0f - u * u - v * v));
    // At the centre the normal is (0, 0, 1), so diffuse ≈ 0.59 and the colour is scaled by 0.28 +
    // 0.85 · 0.59 ≈ 0.78.
    const float diffuse = lit(normalise({u, v, z}));
    // The high power keeps the glint to a small spot. Where the normal equals the light, about
    // (−0.49, −0.64), diffuse is 1 and 0.7 white is added.
    const float glint = std::pow(diffuse, 24.0f) * 0.7f;
    return add(scale(colour, 0.28f + 0.85f * diffuse), glint);
}

// Paints a filled area given its signed distance (in pixels) at each pixel,
// with a dark outline `outline` pixels wide just inside the edge.
template <typename Distance, typename Paint>
void fill(Canvas& canvas, Distance distance, Paint paint, float outline, Rgb outlineColour) {
    // Visits every pixel of the canvas, so the cost is width × height calls to `distance`,
    // whatever the shape's size.
    for (uint32_t y = 0; y < canvas.height(); ++y) {
        for (uint32_t x = 0; x < canvas.width(); ++x) {
            // Samples at pixel centres, so pixel 0 is measured at 0.5.
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            const float d = distance(px, py);
            // Coverage is 0.5 − d clamped: d = 0 gives 0.5, d = −0.5 or deeper gives 1, and d =
            // 0.5 or farther gives 0. The edge is blended across one pixel.
            const float a = coverage(d);
            // Pixels the shape does not touch are left exactly as they were, so fills can be
            // stacked.
            if (a <= 0.0f) {
                continue;
            }
            // paint gets the depth inside the edge in pixels, positive inside.
            Rgb c = paint(px, py, -d);
            if (outline > 0.0f) {
                // The outline weight is outline + 0.5 + d. For outline 1.5 it is 0 at d = −2, 0.5
                // at d = −1.5 and full from d = −1 outward. An outline of 0 skips this step.
                c = mix(c, outlineColour, clamp01(outline + 0.5f + d));
            }
            // Composites instead of replacing, so the fill keeps whatever lies under its soft
            // edge.
            canvas.over(x, y, c, a);
        }
    }
}

// A square tile inset from the canvas's edges, rounded at its corners, with
// a thin outline.
template <typename Paint>
void fillTile(Canvas& canvas, float inset, float radius, Paint paint, Rgb outlineColour) {
    // Takes the centre and size from the width alone, so the tile is square and centred only on a
    // square canvas.
    const float half = canvas.width() * 0.5f;
    fill(
        canvas, [&](float px, float py) { return roundedBox(px - half, py - half, half - inset, half - inset, radius); },
        paint, 1.5f, outlineColour);
}

// Paints a rounded box that fills the whole canvas: paint(px, py, in) gives
// each pixel's colour from how deep inside the outline it lies, in pixels.
template <typename Paint>
void paintRounded(Canvas& canvas, float radius, Paint paint) {
    // Unlike `fill`, this writes every pixel with `set`. The whole canvas is replaced, and pixels
    // outside the corners keep their paint colour with alpha 0.
    const float w = float(canvas.width());
    const float h = float(canvas.height());
    for (uint32_t y = 0; y < canvas.height(); ++y) {
        for (uint32_t x = 0; x < canvas.width(); ++x) {
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            // The box spans the full canvas. A pixel centre on a straight border measures d =
            // −0.5, so it gets full coverage with in = 0.5, and only the rounded corners fade.
            const float d = roundedBox(px - w * 0.5f, py - h * 0.5f, w * 0.5f, h * 0.5f, radius);
            canvas.set(x, y, paint(px, py, -d), coverage(d));
        }
    }
}

} // namespace

// Multiplies each channel without clamping.
Rgb scale(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }

// Linear blend: t = 0 gives a and t = 1 gives b. t is not clamped.
Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Four zeroed bytes per pixel, so a new canvas is transparent black. The size is computed in
// size_t, so width × height is not formed in 32 bits.
Canvas::Canvas(uint32_t width, uint32_t height) : mWidth(width), mHeight(height), mPixels(size_t(width) * height * 4) {}

// x must be below the width and y below the height. Stores the straight colour and alpha as bytes,
// replacing what was there.
void Canvas::set(uint32_t x, uint32_t y, Rgb c, float alpha) {
    uint8_t* p = &mPixels[(size_t(y) * mWidth + x) * 4];
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    p[3] = toByte(alpha);
}

void Canvas::over(uint32_t x, uint32_t y, Rgb c, float alpha) {
    // The value underneath is read back from bytes, so repeated compositing works on quantised
    // values.
    const float below = this->alpha(x, y);
    const float out = alpha + below * (1.0f - alpha);
    // With alpha in [0, 1], out is 0 only when both layers are transparent. The pixel then takes
    // the new colour at alpha 0, which also avoids dividing by out.
    if (out <= 0.0f) {
        set(x, y, c, 0.0f);
        return;
    }
    const Rgb b = colour(x, y);
    const float wb = below * (1.0f - alpha) / out;
    const float wc = alpha / out;
    set(x, y, {c.r * wc + b.r * wb, c.g * wc + b.g * wb, c.b * wc + b.b * wb}, out);
}

// Composites all of `top` at (left, topRow) of this canvas. The loops stop at this canvas's right
// and bottom edges, so overhanging parts are dropped. The offsets are unsigned and cannot place
// `top` above or left of the origin.
void Canvas::overlay(const Canvas& top, uint32_t left, uint32_t topRow) {
    for (uint32_t y = 0; y < top.height() && topRow + y < mHeight; ++y) {
        for (uint32_t x = 0; x < top.width() && left + x < mWidth; ++x) {
            over(left + x, topRow + y, top.colour(x, y), top.alpha(x, y));
        }
    }
}

// Inverse of `set`'s byte conversion, without the alpha.
Rgb Canvas::colour(uint32_t x, uint32_t y) const {
    const uint8_t* p = &mPixels[(size_t(y) * mWidth + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

float Canvas::alpha(uint32_t x, uint32_t y) const { return mPixels[(size_t(y) * mWidth + x) * 4 + 3] / 255.0f; }

// index 0 to 3 picks the R, G, B or A byte of each pixel. The result has one byte per pixel in row
// order.
std::vector<uint8_t> Canvas::channel(int index) const {
    std::vector<uint8_t> out;
    for (size_t i = size_t(index); i < mPixels.size(); i += 4) {
        out.push_back(mPixels[i]);
    }
    return out;
}

// Packs three bytes per pixel in row order and drops alpha.
std::vector<uint8_t> Canvas::rgb() const {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < mPixels.size(); i += 4) {
        out.insert(out.end(), {mPixels[i], mPixels[i + 1], mPixels[i + 2]});
    }
    return out;
}

// Seven token styles, each pairing a name, a base colour and a distinct Shape. Other code picks
// entries by index: 4 for the figure's cloak and 5 for the crystal.
const TokenStyle kTokens[7] = {
    {"blue", {0.18f, 0.42f, 1.0f}, Shape::Drop},     {"green", {0.16f, 0.78f, 0.30f}, Shape::Square},
    {"orange", {1.0f, 0.55f, 0.12f}, Shape::Hexagon}, {"purple", {0.66f, 0.28f, 0.95f}, Shape::Triangle},
    {"red", {0.95f, 0.16f, 0.18f}, Shape::Circle},    {"white", {0.92f, 0.93f, 0.97f}, Shape::Diamond},
    {"yellow", {1.0f, 0.86f, 0.16f}, Shape::Star},
};

// Distances are in unit space, with shapes sized to fit roughly within [−1, 1] and y growing
// downward. Callers multiply the result by their half size to get pixels.
float shapeDistance(Shape shape, float x, float y) {
    switch (shape) {
    case Shape::Circle:
        // A circle of radius 0.74.
        return length2(x, y) - 0.74f;
    case Shape::Square:
        // A square with half size 0.7 and corner radius 0.16.
        return roundedBox(x, y, 0.7f, 0.7f, 0.16f);
    case Shape::Diamond: {
        // A rhombus taller than it is wide.
        const float bx = 0.74f;
        // bx and by are the half width and half height of the rhombus.
        const float by = 0.92f;
        const float qx = std::fabs(x);
        const float qy = std::fabs(y);
        // h places the nearest point along the edge from (bx, 0) to (0, by), clamped to the edge's
        // ends.
        const float h = std::fmax(-1.0f, std::fmin(1.0f, (-2.0f * (qx * bx - qy * by) + (bx * bx - by * by)) /
                                                             (bx * bx + by * by)));
        const float d = length2(qx - 0.5f * bx * (1.0f - h), qy - 0.5f * by * (1.0f + h));
        // The sign comes from which side of the edge line qx·by + qy·bx = bx·by the point lies on.
        // The centre gives −bx·by < 0, which is inside. Subtracting 0.03 grows the shape and
        // rounds its corners.
        return (qx * by + qy * bx - bx * by < 0.0f ? -d : d) - 0.03f;
    }
    case Shape::Triangle: {
        // Pointing up, its box centred; the corners slightly rounded.
        const float k = std::sqrt(3.0f);
        const float r = 0.84f;
        // Folds across the vertical axis, so only the right half needs handling. The y axis is
        // flipped so the triangle points up.
        float px = std::fabs(x) - r;
        float py = -y + 0.289f * r + r / k;
        // Points past the slanted edge are reflected back across it, so the nearest edge becomes
        // the base.
        if (px + k * py > 0.0f) {
            const float nx = (px - k * py) * 0.5f;
            const float ny = (-k * px - py) * 0.5f;
            px = nx;
            py = ny;
        }
        // Clamps along the base so distance is measured to its nearest point, ends included.
        px -= std::fmax(-2.0f * r, std::fmin(px, 0.0f));
        const float d = py < 0.0f ? length2(px, py) : -length2(px, py);
        // Subtracting 0.09 grows the triangle and rounds its corners.
        return d - 0.09f;
    }
    case Shape::Star: {
        const float k1x = 0.809016994f;
        const float k1y = -0.587785252f;
        const float r = 0.9f;
        const float rf = 0.5f;
        float px = std::fabs(x);
        float py = -y + 0.0955f * r;
        // Two mirror reflections fold every point into a single point's sector of the star. After
        // them only one edge needs testing.
        float t = std::fmax(k1x * px + k1y * py, 0.0f);
        px -= 2.0f * t * k1x;
        py -= 2.0f * t * k1y;
        t = std::fmax(-k1x * px + k1y * py, 0.0f);
        px -= 2.0f * t * -k1x;
        py -= 2.0f * t * k1y;
        px = std::fabs(px);
        py -= r;
        const float bax = rf * -k1y;
        const float bay = rf * k1x - 1.0f;
        // h is the projection onto that edge, clamped to [0, r].
        const float h = std::fmax(0.0f, std::fmin((px * bax + py * bay) / (bax * bax + bay * bay), r));
        const float d = length2(px - bax * h, py - bay * h);
        // The sign of the cross product gives inside or outside. Subtracting 0.05 rounds the tips
        // and notches.
        return (py * bax - px * bay < 0.0f ? -d : d) - 0.05f;
    }
    case Shape::Hexagon: {
        const float kx = -0.866025404f;
        const float ky = 0.5f;
        const float kz = 0.577350269f;
        const float r = 0.8f;
        // x and y swap roles before folding, which turns the hexagon a quarter turn.
        float px = std::fabs(y); // points to the left and right
        float py = std::fabs(x);
        // Reflects points across the slanted edge, so all lie beside one flat edge.
        const float t = 2.0f * std::fmin(kx * px + ky * py, 0.0f);
        px -= t * kx;
        py -= t * ky;
        // Clamps along that edge, which spans ±kz·r. r = 0.8 is the distance from the centre to
        // each flat edge.
        px -= std::fmax(-kz * r, std::fmin(px, kz * r));
        py -= r;
        const float d = length2(px, py);
        return (py < 0.0f ? -d : d) - 0.04f;
    }
    case Shape::Drop: {
        // A round body below, narrowing to a point at the top.
        const float r1 = 0.6f;
        const float r2 = 0.05f;
        const float h = 1.1f;
        const float px = std::fabs(x);
        // The body circle is centred at y = 0.3, below the middle since y grows downward. The
        // small tip circle sits h = 1.1 above it, at y = −0.8.
        const float py = -y + 0.3f;
        // b = 0.55 / 1.1 = 0.5 and a ≈ 0.866. These set the slope of the straight sides joining
        // the two circles.
        const float b = (r1 - r2) / h;
        const float a = std::sqrt(1.0f - b * b);
        // k is the position along the side direction. Below 0 the nearest feature is the body
        // circle, above a·h it is the tip circle, and between them it is the straight side. The
        // shape spans y from −0.85 at the tip to 0.9 at the bottom.
        const float k = -b * px + a * py;
        if (k < 0.0f) {
            return length2(px, py) - r1;
        }
        if (k > a * h) {
            return length2(px, py - h) - r2;
        }
        return a * px + b * py - r1;
    }
    }
    // A value outside the enum measures as outside everywhere, so nothing is drawn.
    return 1.0f;
}

// Writes a size × size square at (left, top) with `set`, replacing every pixel there. Callers
// composite it elsewhere by drawing into a separate canvas and overlaying that.
void drawToken(Canvas& canvas, uint32_t left, uint32_t top, uint32_t size, const TokenStyle& style) {
    const float half = size * 0.5f;
    const float bevel = 0.26f;
    // Half a pixel in unit space, used as the finite-difference step. For size 64, half = 32 and e
    // ≈ 0.0156.
    const float e = 0.5f / half;
    const Rgb dark = scale(style.colour, 0.22f);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            const float u = (x + 0.5f - half) / half;
            const float v = (y + 0.5f - half) / half;
            const float d = shapeDistance(style.shape, u, v);
            // Multiplying by half turns the unit distance into pixels before computing coverage.
            const float a = coverage(d * half);
            if (a <= 0.0f) {
                // Transparent texels keep the token's colour, so filtering
                // does not draw a dark fringe around it.
                canvas.set(left + x, top + y, style.colour, 0.0f);
                continue;
            }
            // Central differences give the outward direction of the shape's surface. A zero
            // gradient leaves a flat normal.
            float gx = shapeDistance(style.shape, u + e, v) - shapeDistance(style.shape, u - e, v);
            float gy = shapeDistance(style.shape, u, v + e) - shapeDistance(style.shape, u, v - e);
            const float gl = length2(gx, gy);
            gx = gl > 0.0f ? gx / gl : 0.0f;
            gy = gl > 0.0f ? gy / gl : 0.0f;
            // The bevel slopes down to the outline; the table inside is flat.
            const float depth = clamp01(-d / bevel);
            const float tilt = (1.0f - depth) * 1.4f;
            // The normal leans outward by up to 1.4 at the edge. On a left edge it becomes about
            // (−0.81, 0, 0.58), lit ≈ 0.74. On a right edge lit falls to 0, so the bevel is bright
            // at the upper left and dark at the lower right.
            const float diffuse = lit(normalise({gx * tilt, gy * tilt, 1.0f}));
            Rgb c = scale(style.colour, 0.25f + 0.9f * diffuse);
            if (depth >= 1.0f) {
                // The flat table darkens toward the lower right: the factor is 0.88 at u = v = 1
                // and 1.12 at u = v = −1.
                c = scale(c, 1.0f - 0.12f * (u + v) * 0.5f);
            }
            // The glint appears only on the bevel, the shine only on the table, which is why they
            // are weighted by 1 − depth and by depth.
            const float glint = std::pow(diffuse, 14.0f) * 0.55f * (1.0f - depth);
            // A soft spot centred at (−0.25, −0.32), falling to about e⁻¹ at 0.25 units from it.
            const float shine = std::exp(-((u + 0.25f) * (u + 0.25f) + (v + 0.32f) * (v + 0.32f)) * 16.0f) * 0.5f;
            c = add(c, glint + shine * depth);
            // A dark line around the outline keeps the shape clear on any ground.
            const float edge = clamp01(2.2f + d * half);
            c = mix(c, dark, edge * 0.9f);
            canvas.set(left + x, top + y, c, a);
        }
    }
}

// half converts between unit shape space and pixels. The emblem is drawn over the whole canvas
// around (cx, cy).
void drawEmblem(Canvas& canvas, float cx, float cy, float half, Shape shape, Rgb colour) {
    for (uint32_t y = 0; y < canvas.height(); ++y) {
        for (uint32_t x = 0; x < canvas.width(); ++x) {
            const float d = shapeDistance(shape, (x + 0.5f - cx) / half, (y + 0.5f - cy) / half) * half;
            const float a = coverage(d);
            if (a > 0.0f) {
                // Scaling by the alpha already there keeps the emblem within what is painted: a
                // transparent pixel gets nothing and a half-covered edge gets half.
                canvas.over(x, y, colour, a * canvas.alpha(x, y));
            }
        }
    }
}

void drawPanel(Canvas& canvas, PanelStyle style, Rgb face, Rgb trim, uint32_t border) {
    const float h = float(canvas.height());
    // The corner radius is at most 10 and at most a quarter of the shorter side. A 200 × 32 panel
    // gets min(10, 8) = 8.
    const float radius = std::fmin(10.0f, std::fmin(float(canvas.width()), h) * 0.25f);
    const float b = float(border);
    paintRounded(canvas, radius, [&](float, float py, float in) {
        const float vt = py / h;
        if (style == PanelStyle::Field) {
            // Sunk into what holds it: a shadow under its top edge and a
            // light lip along the bottom. The rim turns from dark to light
            // down the sides without a step, which would read as two pieces.
            if (in < 2.5f) {
                // A smoothstep from a quarter to three quarters of the height, so the rim goes
                // from ink at the top to trim at the bottom.
                const float t = clamp01((vt - 0.25f) / 0.5f);
                return mix(Palette::Ink, scale(trim, 0.85f), t * t * (3.0f - 2.0f * t));
            }
            // Shadow is 1 at y = 1.5 and falls by a factor of e every 5 pixels down.
            const float shadow = std::exp(-(py - 1.5f) / 5.0f);
            return scale(face, (0.85f + 0.15f * vt) * (1.0f - 0.55f * shadow));
        }
        // Bands by depth. With border 4: ink to 1.5, trim to 5.5, a dark groove to 6.5, then the
        // face. With border 0 the trim branch is never reached, because in < 1.5 has already
        // returned, so t never divides by zero.
        if (in < 1.5f) {
            return Palette::Ink;
        }
        if (in < 1.5f + b) {
            // The trim: a rounded ridge, brighter at the top.
            const float t = (in - 1.5f) / b;
            // sin(π·t) peaks in the middle of the trim, so it reads as a ridge.
            return scale(trim, (0.7f + 0.35f * std::sin(kPi * t)) * (1.1f - 0.35f * vt));
        }
        if (in < 2.5f + b) {
            return scale(face, 0.35f);
        }
        const float inner = in - 2.5f - b;
        // The face darkens toward the bottom and has an inner shadow, 30% at the groove, fading
        // over about 4 pixels.
        return scale(face, (1.06f - 0.16f * vt) * (1.0f - 0.3f * std::exp(-inner / 4.0f)));
    });
}

void drawButton(Canvas& canvas, Rgb face) {
    const float w = float(canvas.width());
    const float h = float(canvas.height());
    // The lip is 10% of the height, but at least 2 pixels.
    const float lip = std::fmax(2.0f, h * 0.1f);
    paintRounded(canvas, h * 0.3f, [&](float px, float py, float in) {
        // The face stands above a darker lip: the button's side, seen below it.
        const float faceD = roundedBox(px - w * 0.5f, py - (h - lip) * 0.5f, w * 0.5f - 3.0f, (h - lip) * 0.5f - 3.0f,
                                       h * 0.3f - 2.0f);
        // vt is 0 at the top of the face and 1 at its bottom. For h = 40 the lip is 4 and the face
        // spans y = 3 to 33, so vt = (py − 3) / 28.
        const float vt = (py - 3.0f) / (h - lip - 6.0f);
        if (in < 1.2f) {
            return Palette::Ink;
        }
        // Pixels inside the outline but outside the raised face form the button's side. Within 3.2
        // pixels of the edge they are a gold rim, then the dark lip in the lower half and gold in
        // the upper.
        if (faceD > 0.0f) {
            if (in < 3.2f) {
                return scale(Palette::Gold, 1.1f - 0.5f * py / h);
            }
            return py > h * 0.5f ? scale(face, 0.45f) : scale(Palette::Gold, 1.05f - 0.3f * py / h);
        }
        const Rgb c = scale(face, 1.2f - 0.5f * clamp01(vt));
        // The top 45% of the face gets up to 0.25 extra white, fading to none at vt = 0.45.
        return vt < 0.45f ? add(c, 0.25f * (1.0f - vt / 0.45f)) : c;
    });
}

void drawBottle(Canvas& canvas, const TokenStyle& style) {
    // Coordinates are laid out on a 64-unit grid scaled by s, so the image scales with the canvas
    // width.
    const float s = canvas.width() / 64.0f;
    auto body = [&](float px, float py) { return roundedBox(px - 32 * s, py - 41 * s, 18 * s, 20 * s, 9 * s); };
    auto neck = [&](float px, float py) { return roundedBox(px - 32 * s, py - 16 * s, 7 * s, 9 * s, 2 * s); };
    // The union of body and neck, so one outline runs around both.
    auto glass = [&](float px, float py) { return std::fmin(body(px, py), neck(px, py)); };
    const Rgb liquidTop = mix(style.colour, {1, 1, 1}, 0.25f);
    fill(
        canvas, glass,
        [&](float px, float py, float) {
            const float u = (px - 32 * s) / (18 * s);
            // Below y = 29 units is liquid, and the band from 29 to 31 is blended toward the
            // lighter top colour for a meniscus. Above it is glass.
            if (py > 29 * s) {
                // The liquid, rounded like the body it fills.
                return mix(dome(style.colour, u * 0.9f, (py - 43 * s) / (22 * s)), liquidTop, py < 31 * s ? 0.6f : 0.0f);
            }
            return scale(Palette::Glass, 0.75f + 0.2f * (1.0f - std::fabs(u)));
        },
        1.6f * s, scale(style.colour, 0.2f));
    // The cork, and a highlight down the glass's left side.
    fill(
        canvas, [&](float px, float py) { return roundedBox(px - 32 * s, py - 6 * s, 8 * s, 5 * s, 2 * s); },
        [&](float, float py, float) { return scale(Palette::Wood, 1.3f - 0.5f * py / (11 * s)); }, 1.2f * s,
        Palette::Ink);
    // An outline of 0 draws a plain white capsule, 2.2 units thick, down the left side.
    fill(
        canvas, [&](float px, float py) { return segment(px, py, 20 * s, 32 * s, 20 * s, 50 * s) - 2.2f * s; },
        [&](float, float, float) { return Rgb{1, 1, 1}; }, 0.0f, {});
    // The label carries the token's shape, so a bottle reads like its tokens.
    drawEmblem(canvas, 33 * s, 44 * s, 9 * s, style.shape, mix(style.colour, {1, 1, 1}, 0.8f));
}

void drawGlassBall(Canvas& canvas, Rgb colour) {
    // The radius is one pixel short of the half width, so the soft edge stays inside the canvas.
    const float c = canvas.width() * 0.5f;
    const float r = c - 1.0f;
    fill(
        canvas, [&](float px, float py) { return length2(px - c, py - c) - r; },
        [&](float px, float py, float) { return dome(colour, (px - c) / r, (py - c) / r); }, 1.6f,
        scale(colour, 0.2f));
}

void drawQueueBall(Canvas& canvas, Rgb colour, Shape emblem) {
    drawGlassBall(canvas, colour);
    const float c = canvas.width() * 0.5f;
    // Centred one pixel below the ball's centre, at 42% of its radius, and tinted 85% toward
    // white. drawEmblem clips it to the ball.
    drawEmblem(canvas, c, c + 1.0f, (c - 1.0f) * 0.42f, emblem, mix(colour, {1, 1, 1}, 0.85f));
}

void drawFirefly(Canvas& canvas) {
    const float s = canvas.width() / 64.0f;
    const Rgb glowColour = {0.85f, 1.0f, 0.35f};
    // A halo around the lit tail.
    for (uint32_t y = 0; y < canvas.height(); ++y) {
        for (uint32_t x = 0; x < canvas.width(); ++x) {
            // Distance in units of 18·s from the tail's centre.
            const float d = length2(x + 0.5f - 32 * s, y + 0.5f - 45 * s) / (18 * s);
            // Composites over every pixel. Alpha is 0.6 at the centre and about 0.05 at d = 1.
            canvas.over(x, y, glowColour, 0.6f * std::exp(-d * d * 2.5f));
        }
    }
    // Two wings, spread from the back.
    for (float side : {-1.0f, 1.0f}) {
        // Each wing is an ellipse turned by ±0.6 radians about its own centre and placed 12 units
        // to its side.
        fill(
            canvas,
            [&](float px, float py) {
                const float dx = px - (32 + side * 12) * s;
                const float dy = py - 22 * s;
                const float ca = std::cos(side * 0.6f);
                const float sa = std::sin(side * 0.6f);
                return ellipse(dx * ca + dy * sa, -dx * sa + dy * ca, 8 * s, 14 * s);
            },
            [&](float, float, float) { return Palette::Glass; }, 1.0f * s, {0.3f, 0.4f, 0.55f});
    }
    // The dark body with its head, and the glowing tail.
    fill(
        canvas, [&](float px, float py) { return ellipse(px - 32 * s, py - 27 * s, 7 * s, 14 * s); },
        [&](float px, float py, float) { return dome({0.35f, 0.26f, 0.2f}, (px - 32 * s) / (7 * s), (py - 27 * s) / (14 * s)); },
        1.2f * s, Palette::Ink);
    fill(
        canvas, [&](float px, float py) { return length2(px - 32 * s, py - 12 * s) - 6 * s; },
        [&](float px, float py, float) { return dome({0.25f, 0.2f, 0.18f}, (px - 32 * s) / (6 * s), (py - 12 * s) / (6 * s)); },
        1.2f * s, Palette::Ink);
    fill(
        canvas, [&](float px, float py) { return ellipse(px - 32 * s, py - 45 * s, 8 * s, 10 * s); },
        [&](float px, float py, float) {
            return add(glowColour, 0.3f * (1.0f - length2(px - 32 * s, py - 45 * s) / (10 * s)));
        },
        1.0f * s, {0.45f, 0.55f, 0.1f});
}

void drawCreature(Canvas& canvas) {
    const float s = canvas.width() / 64.0f;
    const Rgb slime = {0.35f, 0.85f, 0.35f};
    // A slime blob, flat where it sits, its top domed.
    auto blob = [&](float px, float py) {
        // The ellipse reaches y = 62. The fmax with the half plane below y = 58 cuts it flat
        // there.
        return std::fmax(ellipse(px - 32 * s, py - 38 * s, 28 * s, 24 * s), py - 58 * s);
    };
    fill(
        canvas, blob,
        [&](float px, float py, float) { return dome(slime, (px - 32 * s) / (30 * s), (py - 40 * s) / (26 * s)); },
        1.8f * s, {0.05f, 0.22f, 0.08f});
    for (float side : {-1.0f, 1.0f}) {
        // Eye centre for this side. The pupil below is offset 1.5 units right and 1 down.
        const float ex = (32 + side * 9) * s;
        fill(
            canvas, [&](float px, float py) { return length2(px - ex, py - 32 * s) - 7 * s; },
            [&](float, float, float) { return Rgb{1, 1, 1}; }, 1.0f * s, Palette::Ink);
        fill(
            canvas, [&](float px, float py) { return length2(px - ex - 1.5f * s, py - 33 * s) - 3.5f * s; },
            [&](float, float, float) { return Palette::Ink; }, 0.0f, {});
    }
    // A smile under the eyes.
    fill(
        canvas,
        [&](float px, float py) {
            // A ring of radius 9 and thickness 2.8 around (32, 40).
            const float d = std::fabs(length2(px - 32 * s, py - 40 * s) - 9 * s) - 1.4f * s;
            // Above y = 44 the fmax with 44·s − py removes the ring, leaving only its lower arc.
            return py < 44 * s ? std::fmax(d, 44 * s - py) : d;
        },
        [&](float, float, float) { return Rgb{0.05f, 0.2f, 0.07f}; }, 0.0f, {});
}

void drawPathStone(Canvas& canvas) {
    const float w = float(canvas.width());
    const Rgb sand = {0.86f, 0.74f, 0.50f};
    fillTile(
        canvas, 2.0f, w * 0.18f,
        [&](float px, float py, float in) {
            const float grain = 0.06f * std::sin(px * 0.9f + py * 0.4f) * std::cos(py * 1.3f - px * 0.2f);
            // Within 5 pixels of the edge: brighter toward the upper left and darker toward the
            // lower right. For w = 64 this ranges from +0.17 at (2, 2) to −0.17 at (62, 62).
            const float bevel = in < 5.0f ? 0.18f * ((w - px - py) / w) : 0.0f;
            // A crack across the flagstone.
            const float crack = segment(px, py, w * 0.25f, w * 0.35f, w * 0.55f, w * 0.6f) < 1.0f ? -0.25f : 0.0f;
            return scale(sand, 0.95f + grain + bevel + crack);
        },
        {0.35f, 0.26f, 0.14f});
}

void drawDoor(Canvas& canvas) {
    const float s = canvas.width() / 64.0f;
    // An arched wooden door of vertical planks with two iron bands and a ring.
    auto door = [&](float px, float py) {
        // The box spans x 8 to 56 and y 14 to 62 units.
        const float box = roundedBox(px - 32 * s, py - 38 * s, 24 * s, 24 * s, 1 * s);
        const float arch = length2(px - 32 * s, py - 26 * s) - 24 * s;
        // Above y = 26 the box is intersected with a circle of radius 24, which cuts the top into
        // an arch.
        return py < 26 * s ? std::fmax(box, arch) : box;
    };
    fill(
        canvas, door,
        [&](float px, float py, float) {
            // Planks are 12 units wide, starting at the door's left edge. The first 1.5 units of
            // each is a darker seam.
            const float plank = std::fmod(px - 8 * s, 12 * s);
            const float seam = plank < 1.5f * s ? 0.55f : 1.0f;
            const float grain = 0.08f * std::sin(py * 0.5f / s + px * 0.1f);
            Rgb c = scale(Palette::Wood, (1.15f - 0.3f * py / (64 * s) + grain) * seam);
            // Two iron bands, 6 units tall, centred at y = 24 and y = 52.
            if (std::fabs(py - 24 * s) < 3 * s || std::fabs(py - 52 * s) < 3 * s) {
                c = {0.3f, 0.3f, 0.34f};
            }
            return c;
        },
        2.0f * s, Palette::Ink);
    fill(
        canvas, [&](float px, float py) { return std::fabs(length2(px - 47 * s, py - 39 * s) - 4 * s) - 1.4f * s; },
        [&](float, float, float) { return Palette::Gold; }, 0.8f * s, Palette::Ink);
}

void drawFloorTile(Canvas& canvas) {
    const float w = float(canvas.width());
    const Rgb tile = {0.30f, 0.78f, 0.82f};
    fillTile(
        canvas, 1.5f, w * 0.08f,
        [&](float px, float py, float in) {
            const float u = std::fabs(px - w * 0.5f);
            const float v = std::fabs(py - w * 0.5f);
            // A lighter diamond inlay and a glaze that catches the light.
            const float inlay = u + v < w * 0.3f ? (u + v > w * 0.22f ? 0.2f : 0.1f) : 0.0f;
            // Within 4 pixels of the edge, the upper half is lighter and the lower half darker.
            const float rim = in < 4.0f ? 0.2f * (py < w * 0.5f ? 1.0f : -1.0f) : 0.0f;
            return add(scale(tile, 0.8f + 0.2f * (1.0f - py / w) + rim), inlay);
        },
        {0.05f, 0.25f, 0.3f});
}

void drawEarth(Canvas& canvas) {
    const float w = float(canvas.width());
    for (uint32_t y = 0; y < canvas.height(); ++y) {
        for (uint32_t x = 0; x < canvas.width(); ++x) {
            const float grain = 0.1f * std::sin(x * 1.7f + y * 0.9f) * std::cos(y * 2.3f - x * 0.4f);
            const float clod = 0.08f * std::sin(x * 0.35f) * std::sin(y * 0.3f + 1.0f);
            // Every pixel is written opaque with `set`, replacing the canvas. The brightness stays
            // within 0.95 ± 0.18.
            canvas.set(x, y, scale(Palette::Earth, 0.95f + grain + clod), 1.0f);
        }
    }
    // Pebbles in the soil.
    const float pebbles[][3] = {{0.22f, 0.3f, 0.07f}, {0.7f, 0.2f, 0.05f}, {0.55f, 0.7f, 0.08f}, {0.2f, 0.78f, 0.05f}};
    for (const auto& p : pebbles) {
        fill(
            canvas, [&](float px, float py) { return ellipse(px - p[0] * w, py - p[1] * w, p[2] * w * 1.3f, p[2] * w); },
            [&](float px, float py, float) {
                return dome(Palette::Stone, (px - p[0] * w) / (p[2] * w * 1.3f), (py - p[1] * w) / (p[2] * w));
            },
            1.0f, {0.2f, 0.15f, 0.1f});
    }
}

void drawGold(Canvas& canvas) {
    // Starts from the earth picture and draws on top of it.
    drawEarth(canvas);
    const float w = float(canvas.width());
    const Rgb gold = {1.0f, 0.78f, 0.2f};
    // A lumpy nugget: three overlapping rounds.
    auto nugget = [&](float px, float py) {
        const float a = length2(px - 0.42f * w, py - 0.52f * w) - 0.22f * w;
        const float b = length2(px - 0.6f * w, py - 0.45f * w) - 0.18f * w;
        const float c = length2(px - 0.52f * w, py - 0.64f * w) - 0.16f * w;
        // The union of three circles, shaded as one dome spanning them.
        return std::fmin(a, std::fmin(b, c));
    };
    fill(
        canvas, nugget,
        [&](float px, float py, float) { return dome(gold, (px - 0.5f * w) / (0.36f * w), (py - 0.52f * w) / (0.3f * w)); },
        1.5f, {0.4f, 0.25f, 0.02f});
    // A glint on it.
    for (uint32_t y = 0; y < canvas.height(); ++y) {
        for (uint32_t x = 0; x < canvas.width(); ++x) {
            const float dx = (x + 0.5f - 0.4f * w) / (0.1f * w);
            const float dy = (y + 0.5f - 0.4f * w) / (0.1f * w);
            // Bright along the two axes through (0.4w, 0.4w), where dx·dy is near 0, and cut off
            // at 0.1w from that point. This gives a four-pointed sparkle.
            const float star = std::exp(-std::fabs(dx * dy) * 8.0f) * clamp01(1.0f - length2(dx, dy));
            canvas.over(x, y, {1, 1, 1}, star);
        }
    }
}

void drawKey(Canvas& canvas) {
    const float s = canvas.width() / 64.0f;
    const Rgb gold = Palette::Gold;
    auto key = [&](float px, float py) {
        // An annulus of radius 10 and thickness 8 at the bow.
        const float ring = std::fabs(length2(px - 18 * s, py - 32 * s) - 10 * s) - 4 * s;
        const float shaft = segment(px, py, 28 * s, 32 * s, 58 * s, 32 * s) - 3.5f * s;
        const float tooth1 = roundedBox(px - 50 * s, py - 39 * s, 3 * s, 6 * s, 1 * s);
        const float tooth2 = roundedBox(px - 57 * s, py - 38 * s, 2.5f * s, 5 * s, 1 * s);
        // The union of bow, shaft and the two teeth.
        return std::fmin(std::fmin(ring, shaft), std::fmin(tooth1, tooth2));
    };
    fill(
        canvas, key, [&](float, float py, float in) { return add(scale(gold, 1.05f - 0.4f * py / (64 * s)), in < 3 * s ? 0.1f : 0.0f); },
        1.8f * s, {0.35f, 0.2f, 0.02f});
}

void drawTemple(Canvas& canvas, Rgb roof, Rgb gem) {
    // This picture is laid out on a 96-unit grid.
    const float s = canvas.width() / 96.0f;
    const Rgb stone = Palette::Stone;
    // Steps, a dark doorway behind four columns, the roof's triangle and a
    // gem of the temple's colour in it.
    fill(
        canvas, [&](float px, float py) { return roundedBox(px - 48 * s, py - 86 * s, 42 * s, 7 * s, 1 * s); },
        [&](float, float py, float) { return scale(stone, 1.1f - 0.4f * (py - 79 * s) / (14 * s)); }, 1.4f * s, Palette::Ink);
    // The dark doorway has no outline. The columns drawn next stand in front of it.
    fill(
        canvas, [&](float px, float py) { return roundedBox(px - 48 * s, py - 60 * s, 30 * s, 20 * s, 1 * s); },
        [&](float, float py, float) { return scale(Palette::Dusk, 0.6f + 0.3f * (py - 40 * s) / (40 * s)); }, 0.0f, {});
    for (int i = 0; i < 4; ++i) {
        // Columns at x = 21, 39, 57 and 75 units.
        const float cx = (21 + i * 18) * s;
        fill(
            canvas, [&](float px, float py) { return roundedBox(px - cx, py - 60 * s, 5 * s, 20 * s, 1 * s); },
            [&](float px, float, float) { return dome(stone, (px - cx) / (6 * s), 0.0f); }, 1.2f * s, Palette::Ink);
    }
    fill(
        canvas,
        [&](float px, float py) {
            const float base = py - 42 * s;
            // The roof's slanted sides meet at y = 6. The factor 0.82 is about 1/√(1 + 0.7²),
            // turning the offset along y into a distance across the slope.
            const float slope = (std::fabs(px - 48 * s) * 0.7f - (py - 6 * s)) * 0.82f;
            // Intersects the region above y = 42 with the slopes and the limit |x − 48| < 46.
            return std::fmax(std::fmax(base, slope), std::fabs(px - 48 * s) - 46 * s);
        },
        [&](float, float py, float) { return scale(roof, 1.15f - 0.45f * (py - 6 * s) / (36 * s)); }, 1.6f * s, Palette::Ink);
    fill(
        canvas, [&](float px, float py) { return length2(px - 48 * s, py - 29 * s) - 11 * s; },
        [&](float px, float py, float) { return dome(gem, (px - 48 * s) / (11 * s), (py - 29 * s) / (11 * s)); }, 1.2f * s,
        scale(gem, 0.2f));
}

void drawFigure(Canvas& canvas) {
    const float s = canvas.width() / 64.0f;
    // Entry 4 of kTokens.
    const Rgb cloak = kTokens[4].colour;
    // A cloaked traveller standing on a round shadow.
    for (uint32_t y = 0; y < canvas.height(); ++y) {
        for (uint32_t x = 0; x < canvas.width(); ++x) {
            // An ellipse 22 units wide and 5 tall at y = 59. Its alpha is 0.5 at the centre,
            // falling linearly to 0 at its rim.
            const float d = length2((x + 0.5f - 32 * s) / (22 * s), (y + 0.5f - 59 * s) / (5 * s));
            canvas.over(x, y, Palette::Ink, 0.5f * clamp01(1.0f - d));
        }
    }
    fill(
        canvas,
        [&](float px, float py) {
            // A cone from y = 18, 4 units wide there and widening by 0.42 per unit down. The
            // factor 0.92 is about 1/√(1 + 0.42²).
            const float slope = (std::fabs(px - 32 * s) - (py - 18 * s) * 0.42f - 4 * s) * 0.92f;
            // Clipped to between y = 22 and y = 58.
            return std::fmax(std::fmax(slope, py - 58 * s), 22 * s - py);
        },
        [&](float px, float py, float) { return dome(cloak, (px - 32 * s) / (22 * s), (py - 40 * s) / (30 * s)); }, 1.8f * s,
        Palette::Ink);
    fill(
        canvas, [&](float px, float py) { return length2(px - 32 * s, py - 16 * s) - 10 * s; },
        [&](float px, float py, float) { return dome({0.98f, 0.8f, 0.62f}, (px - 32 * s) / (10 * s), (py - 16 * s) / (10 * s)); },
        1.6f * s, Palette::Ink);
}

void drawLevelIcon(Canvas& canvas, bool open) {
    const float c = canvas.width() * 0.5f;
    const float r = c - 1.0f;
    // Open icons use gold and moss, locked ones grey.
    const Rgb rim = open ? Palette::Gold : Rgb{0.55f, 0.55f, 0.58f};
    const Rgb inner = open ? Palette::Moss : Rgb{0.34f, 0.35f, 0.4f};
    fill(
        canvas, [&](float px, float py) { return length2(px - c, py - c) - r; },
        [&](float px, float py, float in) {
            const float u = (px - c) / r;
            const float v = (py - c) / r;
            // The outer 18% of the radius is a rim. The inside is a steeper dome (coordinates
            // ×1.2), dimmed to 90%.
            return in < r * 0.18f ? dome(rim, u, v) : scale(dome(inner, u * 1.2f, v * 1.2f), 0.9f);
        },
        1.6f, Palette::Ink);
    if (!open) {
        // A padlock on the stone.
        fill(
            canvas,
            [&](float px, float py) {
                const float body = roundedBox(px - c, py - c * 1.15f, c * 0.36f, c * 0.28f, 2.0f);
                const float shackle = std::fabs(length2(px - c, py - c * 0.85f) - c * 0.22f) - c * 0.07f;
                // Only the upper part of the shackle ring (above 0.9·c) is kept. 1e3 puts the rest
                // far outside.
                return std::fmin(body, py < c * 0.9f ? shackle : 1e3f);
            },
            [&](float, float, float) { return Rgb{0.8f, 0.78f, 0.7f}; }, 1.2f, Palette::Ink);
    }
}

void drawArrow(Canvas& canvas) {
    const float w = float(canvas.width());
    const float h = float(canvas.height());
    // A tall tab with a chevron each way: the same picture serves both edges.
    drawButton(canvas, Palette::Sky);
    // One chevron per side. Each is two capsules 0.12w thick, meeting at a tip 0.3w from the
    // centre.
    for (float side : {-1.0f, 1.0f}) {
        fill(
            canvas,
            [&](float px, float py) {
                const float tipX = w * 0.5f + side * w * 0.3f;
                const float backX = w * 0.5f + side * w * 0.05f;
                return std::fmin(segment(px, py, backX, h * 0.38f, tipX, h * 0.46f),
                                 segment(px, py, tipX, h * 0.46f, backX, h * 0.54f)) -
                       w * 0.06f;
            },
            [&](float, float, float) { return Palette::PaleGold; }, 1.0f, Palette::Ink);
    }
}

void drawBadge(Canvas& canvas, Rgb colour) {
    const float c = canvas.width() * 0.5f;
    const float r = c - 1.0f;
    fill(
        canvas, [&](float px, float py) { return length2(px - c, py - c) - r; },
        [&](float px, float py, float in) {
            const float u = (px - c) / r;
            const float v = (py - c) / r;
            // Gold rim on the outer 14% of the radius. The inner dome is flatter (coordinates
            // ×0.8) and dimmed to 85%.
            return in < r * 0.14f ? dome(Palette::Gold, u, v) : scale(dome(colour, u * 0.8f, v * 0.8f), 0.85f);
        },
        1.6f, Palette::Ink);
}

namespace {

// A flame standing on (cx, bottom), `height` tall: orange outside, yellow at its heart.
void drawFlame(Canvas& canvas, float cx, float bottom, float height) {
    // The outer layer is full height, orange, with an outline. The inner layer is 60% as tall,
    // yellow, with none. Both are anchored at the same bottom.
    for (const auto& layer : {std::pair<float, Rgb>{1.0f, {1.0f, 0.45f, 0.1f}}, std::pair<float, Rgb>{0.6f, {1.0f, 0.9f, 0.3f}}}) {
        const float half = height * 0.5f * layer.first;
        // The drop's body ends 0.9·half below its centre, so the flame stops 0.1·half above
        // `bottom`. For height 40 that is 2 pixels, and the tip is 37 pixels up.
        const float cy = bottom - half;
        fill(
            canvas, [&](float px, float py) { return shapeDistance(Shape::Drop, (px - cx) / half, (py - cy) / half) * half; },
            [&](float, float, float) { return layer.second; }, layer.first > 0.9f ? 1.2f : 0.0f, {0.45f, 0.1f, 0.02f});
    }
}

void drawCrystal(Canvas& canvas, uint32_t left, uint32_t top, uint32_t size) {
    // drawToken replaces pixels, so the crystal is drawn into its own canvas and then composited
    // onto the badge.
    Canvas gem(size, size);
    drawToken(gem, 0, 0, size, kTokens[5]);
    canvas.overlay(gem, left, top);
}

void drawClock(Canvas& canvas, float cx, float cy, float r) {
    fill(
        canvas, [&](float px, float py) { return length2(px - cx, py - cy) - r; },
        [&](float px, float py, float) { return dome({0.97f, 0.95f, 0.9f}, (px - cx) / r * 0.5f, (py - cy) / r * 0.5f); }, 2.0f,
        Palette::Ink);
    fill(
        canvas,
        [&](float px, float py) {
            // Two hands from the centre: 0.7r up and 0.5r to the right.
            return std::fmin(segment(px, py, cx, cy, cx, cy - r * 0.7f), segment(px, py, cx, cy, cx + r * 0.5f, cy)) -
                   r * 0.09f;
        },
        [&](float, float, float) { return Palette::Ink; }, 0.0f, {});
}

void drawPlus(Canvas& canvas, float cx, float cy, float r) {
    fill(
        canvas,
        [&](float px, float py) {
            // Two crossed rounded bars, each reaching r from the centre and 0.64r thick.
            return std::fmin(roundedBox(px - cx, py - cy, r, r * 0.32f, r * 0.15f),
                             roundedBox(px - cx, py - cy, r * 0.32f, r, r * 0.15f));
        },
        [&](float, float, float) { return Palette::PaleGold; }, 1.2f, Palette::Ink);
}

} // namespace

void drawBoosterIcon(Canvas& canvas, int kind) {
    const float s = canvas.width() / 64.0f;
    // One ground colour per kind. kind must be 0 to 6 because it indexes this array.
    const Rgb grounds[7] = {{0.75f, 0.2f, 0.15f}, {0.2f, 0.4f, 0.85f}, {0.5f, 0.25f, 0.75f}, {0.15f, 0.6f, 0.65f},
                            {0.85f, 0.5f, 0.15f}, {0.8f, 0.65f, 0.1f},  {0.2f, 0.6f, 0.3f}};
    drawBadge(canvas, grounds[kind]);
    switch (kind) {
    case 0: // frenzy: a flame
        drawFlame(canvas, 32 * s, 52 * s, 40 * s);
        break;
    case 1: // more crystals on the field: three of them
        // Positions and sizes are truncated to whole pixels for the canvas overload of
        // drawCrystal.
        drawCrystal(canvas, uint32_t(12 * s), uint32_t(26 * s), uint32_t(22 * s));
        drawCrystal(canvas, uint32_t(30 * s), uint32_t(26 * s), uint32_t(22 * s));
        drawCrystal(canvas, uint32_t(21 * s), uint32_t(10 * s), uint32_t(24 * s));
        break;
    case 2: // more points for each crystal: a crystal and a plus
        drawCrystal(canvas, uint32_t(10 * s), uint32_t(12 * s), uint32_t(34 * s));
        drawPlus(canvas, 44 * s, 42 * s, 10 * s);
        break;
    case 3: // more time: a clock
        drawClock(canvas, 32 * s, 32 * s, 19 * s);
        break;
    case 4: { // bombs: a black ball with a burning fuse
        fill(
            canvas, [&](float px, float py) { return length2(px - 29 * s, py - 37 * s) - 15 * s; },
            [&](float px, float py, float) { return dome({0.22f, 0.22f, 0.26f}, (px - 29 * s) / (15 * s), (py - 37 * s) / (15 * s)); },
            1.4f * s, Palette::Ink);
        fill(
            canvas, [&](float px, float py) { return segment(px, py, 37 * s, 25 * s, 45 * s, 16 * s) - 2.2f * s; },
            [&](float, float, float) { return Rgb{0.85f, 0.75f, 0.55f}; }, 0.8f * s, Palette::Ink);
        drawFlame(canvas, 47 * s, 18 * s, 12 * s);
        break;
    }
    case 5: // frenzy at once: a flame with a spark beside it
        drawFlame(canvas, 28 * s, 52 * s, 36 * s);
        drawEmblem(canvas, 46 * s, 20 * s, 9 * s, Shape::Star, {1.0f, 1.0f, 0.85f});
        break;
    default: { // the crystal magnet: a horseshoe magnet over a crystal
        fill(
            canvas,
            [&](float px, float py) {
                // The arc is a half ring above y = 24. The two boxes below it are the legs.
                const float arc = std::fabs(length2(px - 32 * s, py - 24 * s) - 12 * s) - 5 * s;
                const float legs = std::fmin(roundedBox(px - 20 * s, py - 31 * s, 5 * s, 7 * s, 1 * s),
                                             roundedBox(px - 44 * s, py - 31 * s, 5 * s, 7 * s, 1 * s));
                return std::fmin(py < 24 * s ? arc : 1e3f, legs);
            },
            [&](float, float py, float) { return py > 33 * s ? Palette::Stone : Rgb{0.9f, 0.2f, 0.2f}; }, 1.4f * s,
            Palette::Ink);
        // Drawn after the magnet, so the crystal overlaps its lower part.
        drawCrystal(canvas, uint32_t(22 * s), uint32_t(36 * s), uint32_t(20 * s));
        break;
    }
    }
}

void drawTotemIcon(Canvas& canvas, const TokenStyle& style) {
    const float s = canvas.width() / 64.0f;
    const Rgb wood = mix(Palette::Wood, style.colour, 0.35f);
    // A carved post with a face, on a base, crowned by its token.
    fill(
        canvas, [&](float px, float py) { return roundedBox(px - 32 * s, py - 58 * s, 16 * s, 4 * s, 1.5f * s); },
        [&](float, float, float) { return scale(Palette::Stone, 0.9f); }, 1.2f * s, Palette::Ink);
    fill(
        canvas, [&](float px, float py) { return roundedBox(px - 32 * s, py - 41 * s, 11 * s, 16 * s, 3 * s); },
        [&](float px, float py, float) { return dome(wood, (px - 32 * s) / (12 * s), (py - 38 * s) / (30 * s)); }, 1.4f * s,
        Palette::Ink);
    for (float side : {-1.0f, 1.0f}) {
        fill(
            canvas, [&](float px, float py) { return length2(px - (32 + side * 5) * s, py - 36 * s) - 2.6f * s; },
            [&](float, float, float) { return Rgb{1.0f, 0.95f, 0.8f}; }, 0.8f * s, Palette::Ink);
    }
    fill(
        canvas, [&](float px, float py) { return roundedBox(px - 32 * s, py - 47 * s, 5 * s, 1.5f * s, 1 * s); },
        [&](float, float, float) { return Palette::Ink; }, 0.0f, {});
    // The crown is 30 units square, placed at x = 17 so its centre sits at 32, the middle.
    Canvas crown(uint32_t(30 * s), uint32_t(30 * s));
    drawToken(crown, 0, 0, crown.width(), style);
    canvas.overlay(crown, uint32_t(17 * s), 0);
}

void drawPageArrow(Canvas& canvas, bool right) {
    const float c = canvas.width() * 0.5f;
    const float dir = right ? 1.0f : -1.0f;
    drawBadge(canvas, Palette::Sky);
    fill(
        canvas,
        [&](float px, float py) {
            // tip and back run along the centre line. dir = −1 mirrors them for a left arrow.
            const float tip = c + dir * c * 0.4f;
            const float back = c - dir * c * 0.3f;
            // A shaft from back to tip, plus two barbs from the tip back to (c, c ± 0.38c), all
            // 0.22c thick.
            return std::fmin(std::fmin(segment(px, py, back, c, tip, c), segment(px, py, tip, c, c, c - c * 0.38f)),
                             segment(px, py, tip, c, c, c + c * 0.38f)) -
                   c * 0.11f;
        },
        [&](float, float, float) { return Palette::PaleGold; }, 1.2f, Palette::Ink);
}

void drawCloseButton(Canvas& canvas) {
    const float c = canvas.width() * 0.5f;
    drawBadge(canvas, {0.85f, 0.2f, 0.18f});
    fill(
        canvas,
        [&](float px, float py) {
            // Two diagonal capsules crossing at the centre, each reaching k from it on both axes.
            const float k = c * 0.36f;
            return std::fmin(segment(px, py, c - k, c - k, c + k, c + k), segment(px, py, c - k, c + k, c + k, c - k)) -
                   c * 0.12f;
        },
        [&](float, float, float) { return Rgb{1.0f, 0.97f, 0.92f}; }, 1.2f, Palette::Ink);
}

} // namespace Art

namespace Art {

namespace {

// A cut crystal standing upright around (cx, cy): an elongated hexagon,
// points up and down, with a lit table and darker facets on its right.
void drawCrystal(Canvas& canvas, float cx, float cy, float halfW, float halfH) {
    // This overload takes float centre and half sizes. The other takes a pixel box, so calls pick
    // by argument count.
    fill(
        canvas,
        [&](float px, float py) {
            const float u = (px - cx) / halfW;
            const float v = (py - cy) / halfH;
            // The outline is max(|u|, 0.5|u| + |v|) = 1. The vertical sides lie at |u| = 1 for |v|
            // ≤ 0.5, and the points at v = ±1. The result is scaled by halfW only.
            return (std::fmax(std::fabs(u), 0.5f * std::fabs(u) + std::fabs(v)) - 1.0f) * halfW;
        },
        [&](float px, float py, float) {
            const float u = (px - cx) / halfW;
            const float v = (py - cy) / halfH;
            // The central table is lightest. The left facets are lighter than the right, and the
            // upper ones lighter than the lower.
            if (std::fabs(u) < 0.45f && std::fabs(v) < 0.55f - 0.5f * std::fabs(u)) {
                return Rgb{0.85f, 0.97f, 1.0f};
            }
            if (u < 0.0f) {
                return v < 0.0f ? Rgb{0.7f, 0.92f, 1.0f} : Rgb{0.4f, 0.7f, 0.95f};
            }
            return v < 0.0f ? Rgb{0.45f, 0.78f, 1.0f} : Rgb{0.25f, 0.5f, 0.85f};
        },
        1.4f, Rgb{0.08f, 0.2f, 0.4f});
}

} // namespace

void drawSlotSymbol(Canvas& canvas, int symbol) {
    const float s = canvas.width() / 64.0f;
    switch (symbol) {
    // Symbols 0, 1 and 2 show one, two and three crystals. 3 is the chip, and any other value is
    // the mask.
    case 0:
        drawCrystal(canvas, 32 * s, 32 * s, 15 * s, 25 * s);
        break;
    case 1:
        drawCrystal(canvas, 20 * s, 33 * s, 11 * s, 19 * s);
        drawCrystal(canvas, 44 * s, 31 * s, 11 * s, 19 * s);
        break;
    case 2:
        drawCrystal(canvas, 13 * s, 38 * s, 8 * s, 14 * s);
        drawCrystal(canvas, 32 * s, 24 * s, 8 * s, 14 * s);
        drawCrystal(canvas, 51 * s, 38 * s, 8 * s, 14 * s);
        break;
    case 3: {
        // A flat gaming chip seen from above: a red disc with six white
        // inlays round its rim and a gold inner ring.
        const float c = 32 * s;
        const float r = 28 * s;
        fill(
            canvas, [&](float px, float py) { return length2(px - c, py - c) - r; },
            [&](float px, float py, float in) {
                // r − in is the distance from the chip's centre.
                const float d = r - in;
                const float angle = std::atan2(py - c, px - c);
                // Adding 7π makes the angle positive, since fmod keeps its first argument's sign.
                // 7π is 21 steps of π/3, so the pattern keeps its phase. Six 0.3-radian wedges on
                // the outer 28% are the inlays.
                const bool inlay = d > r * 0.72f && std::fmod(angle + 7.0f * 3.14159265f, 3.14159265f / 3.0f) < 0.3f;
                if (inlay) {
                    return Rgb{0.96f, 0.94f, 0.9f};
                }
                // A gold ring centred at 0.6r, 0.14r wide.
                if (std::fabs(d - r * 0.6f) < r * 0.07f) {
                    return Palette::Gold;
                }
                const float shade = 1.0f - 0.25f * (py - c + px - c) / (2.0f * r);
                return scale(Rgb{0.78f, 0.12f, 0.14f}, shade);
            },
            1.4f, Palette::Ink);
        break;
    }
    default: {
        // A carnival mask: two rounded lobes joined over the nose, two eye
        // holes, gold trim.
        const float c = 32 * s;
        auto outline = [&](float px, float py) {
            const float left = ellipse(px - 19 * s, py - c, 15 * s, 12 * s);
            const float right = ellipse(px - 45 * s, py - c, 15 * s, 12 * s);
            const float bridge = roundedBox(px - c, py - (c - 4 * s), 10 * s, 6 * s, 3 * s);
            const float body = std::fmin(std::fmin(left, right), bridge);
            const float eyes = std::fmin(ellipse(px - 20 * s, py - (c - 1 * s), 6 * s, 4 * s),
                                         ellipse(px - 44 * s, py - (c - 1 * s), 6 * s, 4 * s));
            // fmax with the negated eyes subtracts them, cutting holes through the mask.
            return std::fmax(body, -eyes);
        };
        fill(
            canvas, outline,
            [&](float, float py, float in) {
                // `in` measures to the nearest edge, so the gold trim also rings the eye holes.
                if (in < 2.5f * s) {
                    return Palette::Gold;
                }
                const float shade = 1.0f - 0.3f * (py - c) / (12.0f * s);
                return scale(Rgb{0.55f, 0.2f, 0.75f}, shade);
            },
            1.2f, Palette::Ink);
        break;
    }
    }
}

void drawLevelHole(Canvas& canvas, float shadeAlpha) {
    const float c = canvas.width() * 0.5f;
    for (uint32_t y = 0; y < canvas.height(); ++y) {
        for (uint32_t x = 0; x < canvas.width(); ++x) {
            // Distance from the centre as a fraction of the half width. The corners reach about
            // 1.41.
            const float d = length2(x + 0.5f - c, y + 0.5f - c) / c;
            // Clear inside, darkening smoothly to the shade's own darkness
            // well before the square's edge, so no edge shows.
            const float dark = shadeAlpha * clamp01((d - 0.8f) / 0.15f);
            // A thin ring peaking at d = 0.8. It is below 1e-7 by d = 0.95.
            const float ring = std::exp(-std::pow((d - 0.8f) / 0.035f, 2.0f));
            const float a = std::fmax(dark, ring);
            // The colour goes from black to gold by the ring's share of alpha. At d = 0.8 it is
            // pure gold at alpha 1, and inside the ring the pixel is transparent. Every pixel is
            // replaced.
            canvas.set(x, y, mix(Rgb{0.0f, 0.0f, 0.0f}, Rgb{1.0f, 0.85f, 0.35f}, a > 0.0f ? ring / a : 0.0f), a);
        }
    }
}

// Makes the one-pixel border of the rectangle transparent black. The rectangle must lie inside the
// canvas, with width and height at least 1.
void clearRing(Canvas& canvas, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    for (uint32_t x = left; x < left + width; ++x) {
        canvas.set(x, top, {0.0f, 0.0f, 0.0f}, 0.0f);
        canvas.set(x, top + height - 1, {0.0f, 0.0f, 0.0f}, 0.0f);
    }
    for (uint32_t y = top; y < top + height; ++y) {
        canvas.set(left, y, {0.0f, 0.0f, 0.0f}, 0.0f);
        canvas.set(left + width - 1, y, {0.0f, 0.0f, 0.0f}, 0.0f);
    }
}

} // namespace Art
