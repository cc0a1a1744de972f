// Writes the demo's video clips into a folder: a 320x240 colour test pattern
// with a frame counter, a clip of odd display size, a greyscale alpha
// companion of the test pattern, the pattern's sound track, and the totem
// bar's clips with their alpha companions.
// Usage: videogen <output folder>
#include "art.h"
#include "ogg_theora_encoder.h"
#include "ogg_vorbis_encoder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kFrames = 50;
constexpr uint32_t kFps = 25;

// The eight bars of a colour test pattern as Y'CbCr (BT.601 studio range):
// white, yellow, cyan, green, magenta, red, blue, black.
const uint8_t kBars[8][3] = {
    {235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
    {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128},
};

// Seven-segment digits: bits a..g.
const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void drawDigit(KXTest::TheoraFrame& frame, int digit, int x, int y) {
    const int s = 4;  // segment thickness
    const int l = 16; // segment length
    struct Box {
        int x, y, w, h;
    };
    const Box boxes[7] = {
        {s, 0, l, s}, {s + l, s, s, l}, {s + l, 2 * s + l, s, l}, {s, 2 * s + 2 * l, l, s},
        {0, 2 * s + l, s, l}, {0, s, s, l}, {s, s + l, l, s},
    };
    for (int i = 0; i < 7; ++i) {
        if (kSegments[digit] & (1 << i)) {
            const Box& b = boxes[i];
            frame.fill(x + b.x, y + b.y, b.w, b.h, 235, 128, 128);
        }
    }
}

void paintPattern(int index, KXTest::TheoraFrame& frame) {
    const int barWidth = 40;
    for (int bar = 0; bar < 8; ++bar) {
        frame.fill(bar * barWidth, 0, barWidth, 160, kBars[bar][0], kBars[bar][1], kBars[bar][2]);
    }
    // A grey ramp under the bars, then the frame counter on black.
    for (int x = 0; x < 320; ++x) {
        for (int y = 160; y < 192; ++y) {
            frame.lumaAt(x, y) = uint8_t(16 + x * 219 / 319);
        }
    }
    frame.fill(0, 192, 320, 48, 16, 128, 128);
    drawDigit(frame, (index / 10) % 10, 128, 196);
    drawDigit(frame, index % 10, 164, 196);
}

// The alpha companion: opaque in the middle, fading to clear at the sides.
void paintAlpha(int, KXTest::TheoraFrame& frame) {
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            int distance = x < 160 ? 160 - x : x - 159;
            frame.lumaAt(x, y) = uint8_t(255 - distance * 255 / 160);
        }
    }
}

void paintOdd(int index, KXTest::TheoraFrame& frame) {
    // Green everywhere in the coded frame; the picture itself is a blue box
    // that moves one pixel a frame, so a player that shows the coded border
    // shows a green edge.
    frame.fill(0, 0, frame.width, frame.height, 145, 54, 34);
    frame.fill(2, 4, 250, 150, 41, 240, 110);
    frame.fill(2 + 100 + index, 4 + 60, 32, 32, 235, 128, 128);
}

// The totem bar's clips: the totem itself, drawn as its icon in the bar is,
// standing in a glow of its colour. The intro lights the glow up, the loop
// lets it breathe, the activation flashes the glow white and lets it burst;
// a higher upgrade level glows wider and brighter. Each alpha
// companion is the picture's coverage. The panel shows a clip at one and a
// half times its size over the icon: the totem is drawn at the icon's shown
// size divided by that.
constexpr int kTotemSize = 64;
constexpr int kTotemFigure = 38;  // 56 pixels shown, as the icon
const int kTotemFrames[3] = {10, 16, 12};

struct TotemLight {
    float glow;   // the glow's radius in pixels
    float power;  // its opacity at the centre
    float flash;  // 0 the glow in the totem's colour, 1 white
};

TotemLight totemLight(int level, int clip, int index) {
    const float frames = float(kTotemFrames[clip]);
    const float k = float(index) / (frames - 1.0f);
    const float reach = 22.0f + 2.0f * float(level);
    const float power = 0.55f + 0.1f * float(level);
    switch (clip) {
    case 0:
        return {reach * k, power * k, 0.0f};
    case 1:
        return {reach + 2.0f * std::sin(k * 6.2831853f), power, 0.0f};
    default: {
        const float flash = k < 0.5f ? k * 2.0f : 2.0f - k * 2.0f;
        return {reach + (32.0f - reach) * k, power * (1.0f - k * 0.8f), flash};
    }
    }
}

const Art::TokenStyle& totemStyle(const char* colour) {
    for (const Art::TokenStyle& style : Art::kTokens) {
        if (std::strcmp(style.name, colour) == 0) {
            return style;
        }
    }
    return Art::kTokens[0];
}

Art::Canvas paintTotemPicture(const char* colour, int level, int clip, int index) {
    const Art::TokenStyle& style = totemStyle(colour);
    const TotemLight light = totemLight(level, clip, index);
    const Art::Rgb white{1.0f, 1.0f, 1.0f};
    Art::Canvas picture(kTotemSize, kTotemSize);
    const float centre = float(kTotemSize) * 0.5f;
    const Art::Rgb glow = Art::mix(style.colour, white, 0.35f + 0.65f * light.flash);
    for (uint32_t y = 0; y < uint32_t(kTotemSize); ++y) {
        for (uint32_t x = 0; x < uint32_t(kTotemSize); ++x) {
            const float d = std::hypot(float(x) + 0.5f - centre, float(y) + 0.5f - centre);
            const float t = light.glow > 0.0f ? std::fmax(0.0f, 1.0f - d / light.glow) : 0.0f;
            picture.set(x, y, glow, light.power * t * (2.0f - t));
        }
    }
    Art::Canvas figure(kTotemFigure, kTotemFigure);
    Art::drawTotemIcon(figure, style);
    const uint32_t corner = uint32_t(kTotemSize - kTotemFigure) / 2;
    picture.overlay(figure, corner, corner);
    return picture;
}

void paintTotem(const Art::Canvas& picture, bool alpha, KXTest::TheoraFrame& frame) {
    // The mask's luma is the opacity itself, 0 clear to 255 opaque: a studio
    // black of 16 would leave the whole frame faintly drawn around the totem.
    frame.fill(0, 0, frame.width, frame.height, alpha ? 0 : 16, 128, 128);
    for (int y = 0; y < kTotemSize; ++y) {
        for (int x = 0; x < kTotemSize; ++x) {
            if (alpha) {
                frame.lumaAt(x, y) = uint8_t(std::lround(255.0f * picture.alpha(uint32_t(x), uint32_t(y))));
                continue;
            }
            // BT.601 studio range.
            const Art::Rgb c = picture.colour(uint32_t(x), uint32_t(y));
            frame.lumaAt(x, y) = uint8_t(std::lround(16.0f + 65.481f * c.r + 128.553f * c.g + 24.966f * c.b));
        }
    }
    if (alpha) {
        return;
    }
    // Chroma at half size: each sample the coverage-weighted mean of its
    // four pixels, so that the clear frame around the glow adds no dark rim.
    for (int y = 0; y < kTotemSize / 2; ++y) {
        for (int x = 0; x < kTotemSize / 2; ++x) {
            float r = 0.0f, g = 0.0f, b = 0.0f, weight = 0.0f;
            for (int i = 0; i < 4; ++i) {
                const uint32_t px = uint32_t(2 * x + i % 2);
                const uint32_t py = uint32_t(2 * y + i / 2);
                const float a = picture.alpha(px, py) + 1e-3f;
                const Art::Rgb c = picture.colour(px, py);
                r += c.r * a;
                g += c.g * a;
                b += c.b * a;
                weight += a;
            }
            r /= weight;
            g /= weight;
            b /= weight;
            frame.setChroma(x, y, uint8_t(std::lround(128.0f - 37.797f * r - 74.203f * g + 112.0f * b)),
                            uint8_t(std::lround(128.0f + 112.0f * r - 93.786f * g - 18.214f * b)));
        }
    }
}

bool write(const std::filesystem::path& path, const std::string& bytes);

bool writeTotemClips(const std::filesystem::path& root) {
    bool ok = true;
    for (const char* colour : {"green", "blue", "white", "yellow", "red", "orange", "purple"}) {
        for (int level = 1; level <= 4; ++level) {
            for (int clip = 0; clip < 3; ++clip) {
                for (bool alpha : {false, true}) {
                    KXTest::TheoraClip totem;
                    totem.pictureWidth = kTotemSize;
                    totem.pictureHeight = kTotemSize;
                    totem.fpsNumerator = kFps;
                    totem.frames = kTotemFrames[clip];
                    totem.quality = 40;
                    char name[64];
                    std::snprintf(name, sizeof(name), "%stotem_lvl%d_%02d%s.ogv", colour, level, clip + 1,
                                  alpha ? "_alpha" : "");
                    ok &= write(root / "videos" / "totems" / name,
                                KXTest::encodeOggTheora(totem, [&](int index, KXTest::TheoraFrame& frame) {
                                    paintTotem(paintTotemPicture(colour, level, clip, index), alpha, frame);
                                }));
                }
            }
        }
    }
    return ok;
}

bool write(const std::filesystem::path& path, const std::string& bytes) {
    if (bytes.empty()) {
        std::fprintf(stderr, "videogen: failed to encode %s\n", path.string().c_str());
        return false;
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: videogen <output folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    bool ok = true;

    KXTest::TheoraClip pattern;
    pattern.pictureWidth = 320;
    pattern.pictureHeight = 240;
    pattern.fpsNumerator = kFps;
    pattern.frames = kFrames;
    pattern.colorspace = 2;
    pattern.quality = 48;
    pattern.comments = {"TITLE=Glintmoor test pattern"};
    ok &= write(root / "videos" / "test_pattern.ogv", KXTest::encodeOggTheora(pattern, paintPattern));

    KXTest::TheoraClip alpha = pattern;
    alpha.comments = {"TITLE=Glintmoor test pattern alpha"};
    ok &= write(root / "videos" / "test_pattern_alpha.ogv", KXTest::encodeOggTheora(alpha, paintAlpha));

    KXTest::TheoraClip odd;
    odd.pictureWidth = 250;
    odd.pictureHeight = 150;
    odd.pictureX = 2;
    odd.pictureY = 4;
    odd.fpsNumerator = kFps;
    odd.frames = kFrames;
    odd.quality = 48;
    ok &= write(root / "videos" / "odd_size.ogv", KXTest::encodeOggTheora(odd, paintOdd));

    // The sound track: a tone stepping up every second, as long as the clip.
    const int rate = 22050;
    std::vector<float> track;
    for (int second = 0; second < kFrames / int(kFps); ++second) {
        std::vector<float> tone = KXTest::makeTone(rate, 1, rate, 440.0f * float(second + 1), 0.3f);
        track.insert(track.end(), tone.begin(), tone.end());
    }
    ok &= write(root / "sounds" / "test_pattern_track.ogg", KXTest::encodeOggVorbis(track, 1, rate));
    ok &= writeTotemClips(root);
    return ok ? 0 : 1;
}
