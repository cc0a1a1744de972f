// Every sound the generator writes, decoded as the game decodes it: it starts
// and ends near silence, and no two neighbouring samples jump by a quarter of
// full scale, which the ear hears as a click.
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One channel's samples in [-1, 1]; empty when the file does not decode.
std::vector<std::vector<float>> decode(const fs::path& file) {
    OggVorbis_File vf;
    if (ov_fopen(file.c_str(), &vf) != 0) {
        return {};
    }
    const int channels = ov_info(&vf, -1)->channels;
    std::vector<std::vector<float>> out(static_cast<size_t>(channels));
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        const long count = ov_read_float(&vf, &pcm, 4096, &section);
        if (count <= 0) {
            break;
        }
        for (int c = 0; c < channels; ++c) {
            out[size_t(c)].insert(out[size_t(c)].end(), pcm[c], pcm[c] + count);
        }
    }
    ov_clear(&vf);
    return out;
}

class GeneratedSounds : public testing::Test {
protected:
    void SetUp() override {
        mFolder = fs::temp_directory_path() / ("soundgen-test-" + std::to_string(::getpid()));
        const std::string command = std::string(SOUNDGEN_PATH) + " '" + mFolder.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(mFolder, error);
    }
    fs::path mFolder;
};

TEST_F(GeneratedSounds, StartAndEndInSilenceWithoutClicks) {
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(mFolder)) {
        if (entry.path().extension() != ".ogg") {
            continue;
        }
        ++files;
        const std::string name = entry.path().filename().string();
        const std::vector<std::vector<float>> channels = decode(entry.path());
        ASSERT_FALSE(channels.empty()) << name;
        for (const std::vector<float>& samples : channels) {
            ASSERT_GT(samples.size(), 100u) << name;
            EXPECT_LT(std::fabs(samples.front()), 0.05f) << name << " starts away from silence";
            EXPECT_LT(std::fabs(samples.back()), 0.05f) << name << " ends away from silence";
            float worst = 0.0f;
            size_t at = 0;
            for (size_t i = 1; i < samples.size(); ++i) {
                const float jump = std::fabs(samples[i] - samples[i - 1]);
                if (jump > worst) {
                    worst = jump;
                    at = i;
                }
            }
            EXPECT_LT(worst, 0.25f) << name << " jumps at sample " << at;
        }
    }
    EXPECT_GT(files, 20);
}

// The music loops: a track of a few seconds is heard coming round again and
// again, so each lasts over a minute.
TEST_F(GeneratedSounds, MusicTracksLastOverAMinute) {
    for (const char* name : {"music_main.ogg", "music_map.ogg", "music_game1.ogg", "music_game2.ogg"}) {
        OggVorbis_File vf;
        ASSERT_EQ(ov_fopen((mFolder / name).c_str(), &vf), 0) << name;
        EXPECT_GE(ov_time_total(&vf, -1), 60.0) << name;
        ov_clear(&vf);
    }
}

} // namespace
