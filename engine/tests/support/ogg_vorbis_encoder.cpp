/*
 * Encodes interleaved float samples to an Ogg Vorbis file in memory with libvorbis at VBR quality
 * 0.3. The three header packets are flushed onto pages of their own first, then audio is fed in
 * chunks of 1024 frames. After each chunk the `drain` lambda takes the encoder's blocks through
 * analysis and bitrate management into Ogg pages. makeTone generates the sine input.
 */
#include "ogg_vorbis_encoder.h"

#include <vorbis/vorbisenc.h>

#include <cmath>

namespace KXTest {

namespace {

void appendPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
}

} // namespace

std::string encodeOggVorbis(const std::vector<float>& samples, int channels, int sampleRate, int serial) {
    std::string out;
    vorbis_info info;
    vorbis_info_init(&info);
    // If libvorbis rejects the channel count or rate, the function returns an empty string with
    // only `info` cleared, since nothing else has been initialised yet.
    if (vorbis_encode_init_vbr(&info, channels, sampleRate, 0.3f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // Flushing here ends the header pages, so audio data always begins on a new page.
    while (ogg_stream_flush(&stream, &page) != 0) {
        appendPage(out, page);
    }

    // Pulls every block that is ready and pages its packets. pageout emits only full pages, so a
    // tail can stay buffered until the final flush.
    auto drain = [&]() {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage(out, page);
                }
            }
        }
    };
    // Trailing samples that do not make a whole frame are ignored. A channel count of 0 yields no
    // audio, but the end of stream is still marked.
    const int frames = channels > 0 ? int(samples.size()) / channels : 0;
    const int step = 1024;
    for (int at = 0; at < frames; at += step) {
        // The last chunk holds whatever remains. For example, 2500 frames are fed as 1024, 1024
        // and 452.
        int count = frames - at < step ? frames - at : step;
        float** buffer = vorbis_analysis_buffer(&dsp, count);
        // Interleaved input is split into libvorbis's per-channel buffers: sample (frame i,
        // channel c) goes to buffer[c][i].
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c) {
                buffer[c][i] = samples[size_t((at + i) * channels + c)];
            }
        }
        vorbis_analysis_wrote(&dsp, count);
        drain();
    }
    // A zero count tells the encoder the stream has ended.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) {
        appendPage(out, page);
    }

    // Teardown runs in the reverse order of setup.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<float> makeTone(int frames, int channels, int sampleRate, float frequency, float amplitude) {
    std::vector<float> samples(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i) {
        // The constant is 2π. At 8000 Hz and 1000 Hz one period is 8 frames, and frame 2 reaches
        // the full amplitude.
        float value = amplitude * std::sin(6.2831853f * frequency * float(i) / float(sampleRate));
        for (int c = 0; c < channels; ++c) {
            samples[size_t(i * channels + c)] = value;
        }
    }
    return samples;
}

} // namespace KXTest
