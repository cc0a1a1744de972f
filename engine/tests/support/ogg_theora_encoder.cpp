/*
 * Produces Ogg Theora files in memory from frames painted by a callback. encodeOggTheora
 * configures libtheora from a TheoraClip, writes the header packets into one logical stream, then
 * resets a TheoraFrame for each frame, hands it to `paint` and encodes it. Encoded packets are
 * paged into the output string. When asked, an OtherStream sends one non-video packet per frame
 * interleaved with the video. TheoraFrame::fill paints a rectangle in luma units and maps it onto
 * the subsampled chroma planes.
 */
#include "ogg_theora_encoder.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstring>

namespace KXTest {

// Luma writes are clipped to the frame size, so a rectangle that runs past the edge is cut off
// rather than wrapping.
void TheoraFrame::fill(int x, int row, int w, int h, uint8_t luma, uint8_t blue, uint8_t red) {
    for (int j = row; j < row + h && j < height; ++j) {
        for (int i = x; i < x + w && i < width; ++i) {
            lumaAt(i, j) = luma;
        }
    }
    // The subsampling factors follow from the plane sizes: 2 and 2 for 4:2:0, 2 and 1 for 4:2:2,
    // and 1 and 1 for 4:4:4.
    const int sx = width / chromaWidth;
    const int sy = height / chromaHeight;
    // The chroma range rounds outwards so any partly covered chroma sample is set. For example, in
    // 4:2:0 a fill with x = 3, w = 4 covers chroma columns 1..3, which is luma 2..7.
    for (int j = row / sy; j < (row + h + sy - 1) / sy && j < chromaHeight; ++j) {
        for (int i = x / sx; i < (x + w + sx - 1) / sx && i < chromaWidth; ++i) {
            setChroma(i, j, blue, red);
        }
    }
}

namespace {

void appendPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
}

void writeBigEndian32(unsigned char* at, uint32_t value) {
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// A stand-in for a sound track: a logical stream whose packets no video
// decoder accepts, so readers must skip it.
struct OtherStream {
    ogg_stream_state state;
    int64_t packetNumber = 0;

    OtherStream() { ogg_stream_init(&state, 0x50D); }
    ~OtherStream() { ogg_stream_clear(&state); }

    // Each packet goes out on its own page, because the flush loop empties the stream after every
    // packet. A packet holds 32 bytes that begin with the 6-byte tag, and its granule position
    // equals its packet number.
    void packet(std::string& out, bool first) {
        unsigned char bytes[32];
        std::memset(bytes, 0x5A, sizeof(bytes));
        std::memcpy(bytes, "\x01other", 6);
        ogg_packet op = {};
        op.packet = bytes;
        op.bytes = sizeof(bytes);
        op.b_o_s = first ? 1 : 0;
        op.granulepos = packetNumber;
        op.packetno = packetNumber++;
        ogg_stream_packetin(&state, &op);
        ogg_page page;
        while (ogg_stream_flush(&state, &page) != 0) {
            appendPage(out, page);
        }
    }
};

} // namespace

std::string encodeOggTheora(const TheoraClip& clip, const std::function<void(int, TheoraFrame&)>& paint) {
    th_info info;
    th_info_init(&info);
    // The coded size is the picture's far edge rounded up to 16. For example, pictureX 0 with
    // width 70 gives 80, and width 64 stays 64.
    const int codedWidth = (clip.pictureX + clip.pictureWidth + 15) & ~15;
    const int codedHeight = (clip.pictureY + clip.pictureHeight + 15) & ~15;
    info.frame_width = uint32_t(codedWidth);
    info.frame_height = uint32_t(codedHeight);
    info.pic_width = uint32_t(clip.pictureWidth);
    info.pic_height = uint32_t(clip.pictureHeight);
    info.pic_x = uint32_t(clip.pictureX);
    info.pic_y = uint32_t(clip.pictureY);
    info.fps_numerator = clip.fpsNumerator;
    info.fps_denominator = clip.fpsDenominator;
    info.colorspace = th_colorspace(clip.colorspace);
    info.pixel_fmt = th_pixel_fmt(clip.pixelFormat);
    info.quality = clip.quality;
    info.target_bitrate = 0;
    // A shift of 6 keeps 6 low granule bits for the frame count since the last keyframe.
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    // If the encoder rejects the settings, for example an fps denominator of 0, the function
    // returns an empty string.
    if (!encoder) {
        return {};
    }

    std::string out;
    OtherStream other;
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x7E0);
    th_comment comment;
    th_comment_init(&comment);
    std::vector<std::string> comments = clip.comments; // th_comment_add wants writable strings
    for (std::string& text : comments) {
        th_comment_add(&comment, text.data());
    }

    // The identification header sits alone on the first page, as every
    // beginning-of-stream page of a multiplexed file must.
    ogg_packet packet;
    // Only the first header is flushed straight away. When the other stream is requested, its
    // beginning page therefore follows the video's first page, so all beginning pages come before
    // any other page.
    bool first = true;
    ogg_page page;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        // Patches the denominator at byte 26 of the identification header, big-endian, after the
        // encoder has built the packet. Packets shorter than 30 bytes are left alone.
        if (first && clip.overrideFpsDenominator && packet.bytes >= 30) {
            writeBigEndian32(packet.packet + 26, clip.writtenFpsDenominator);
        }
        ogg_stream_packetin(&stream, &packet);
        if (first) {
            while (ogg_stream_flush(&stream, &page) != 0) {
                appendPage(out, page);
            }
            if (clip.withOtherStream) {
                other.packet(out, true);
            }
            first = false;
        }
    }
    // The comment and setup headers written during the loop are flushed here, so the first frame
    // starts on a new page.
    while (ogg_stream_flush(&stream, &page) != 0) {
        appendPage(out, page);
    }
    th_comment_clear(&comment);

    TheoraFrame frame;
    frame.width = codedWidth;
    frame.height = codedHeight;
    // 4:4:4 keeps full-width chroma, 4:2:2 halves only the width and 4:2:0 halves both sides.
    frame.chromaWidth = clip.pixelFormat == TH_PF_444 ? codedWidth : codedWidth / 2;
    frame.chromaHeight = clip.pixelFormat == TH_PF_420 ? codedHeight / 2 : codedHeight;
    for (int i = 0; i < clip.frames; ++i) {
        // Each frame starts black (luma 16, chroma 128) before `paint` runs, so nothing carries
        // over from the previous frame.
        frame.y.assign(size_t(codedWidth) * size_t(codedHeight), 16);
        frame.cb.assign(size_t(frame.chromaWidth) * size_t(frame.chromaHeight), 128);
        frame.cr.assign(frame.cb.size(), 128);
        paint(i, frame);
        th_ycbcr_buffer buffer;
        buffer[0] = {codedWidth, codedHeight, codedWidth, frame.y.data()};
        buffer[1] = {frame.chromaWidth, frame.chromaHeight, frame.chromaWidth, frame.cb.data()};
        buffer[2] = {frame.chromaWidth, frame.chromaHeight, frame.chromaWidth, frame.cr.data()};
        // On an encode error the output written so far is cleared and no further frames are fed.
        if (th_encode_ycbcr_in(encoder, buffer) != 0) {
            out.clear();
            break;
        }
        // The last frame passes a nonzero flag so the encoder marks the end of the stream. pageout
        // emits only full pages; the flush after the loop writes out the remainder.
        while (th_encode_packetout(encoder, i == clip.frames - 1, &packet) > 0) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page) != 0) {
                appendPage(out, page);
            }
        }
        // Each frame's video pages are followed by one packet of the other stream.
        if (clip.withOtherStream) {
            other.packet(out, false);
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) {
        appendPage(out, page);
    }
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    return out;
}

} // namespace KXTest
