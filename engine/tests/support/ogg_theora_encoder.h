// Encodes Y'CbCr frames to an Ogg Theora file in memory: the video fixtures
// of the tests (broken ones included) and the demo clips of the content generator.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KXTest {

// One frame as the encoder takes it: full coded-size planes, rows top down.
struct TheoraFrame {
    int width = 0;        // coded luma size, multiples of 16
    int height = 0;
    int chromaWidth = 0;  // chroma plane size for the clip's pixel format
    int chromaHeight = 0;
    std::vector<uint8_t> y;
    std::vector<uint8_t> cb;
    std::vector<uint8_t> cr;

    uint8_t& lumaAt(int x, int row) { return y[size_t(row) * size_t(width) + size_t(x)]; }
    void setChroma(int x, int row, uint8_t blue, uint8_t red) {
        cb[size_t(row) * size_t(chromaWidth) + size_t(x)] = blue;
        cr[size_t(row) * size_t(chromaWidth) + size_t(x)] = red;
    }
    // Fills the luma and chroma of the picture rectangle (luma units) with one colour.
    void fill(int x, int row, int w, int h, uint8_t luma, uint8_t blue, uint8_t red);
};

struct TheoraClip {
    int pictureWidth = 64;   // the displayed size; the coded size is rounded up to 16
    int pictureHeight = 48;
    int pictureX = 0;        // offset of the picture inside the coded frame, from the top left
    int pictureY = 0;
    uint32_t fpsNumerator = 25;
    uint32_t fpsDenominator = 1;
    int pixelFormat = 0;     // 0 4:2:0, 2 4:2:2, 3 4:4:4 (libtheora's numbering)
    int colorspace = 0;      // 0 unspecified, 1 Rec 470M, 2 Rec 470BG
    int quality = 63;        // 0..63
    int frames = 4;
    bool withOtherStream = false;         // a second logical stream (not Theora) beside the video
    std::vector<std::string> comments;    // "KEY=value" user comments
    // Writes a denominator into the identification header after encoding (the
    // encoder itself refuses 0).
    bool overrideFpsDenominator = false;
    uint32_t writtenFpsDenominator = 0;
};

// Encodes clip.frames frames, each filled by paint(frame index, frame). Empty on failure.
std::string encodeOggTheora(const TheoraClip& clip, const std::function<void(int, TheoraFrame&)>& paint);

} // namespace KXTest
