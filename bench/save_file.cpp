// A profile list of about 50 KB through the save-file container: the XML text
// written, encoded, decoded, parsed and read back into records; once in
// memory and once through the per-user folder (atomic write with its flush).
#include "game/shell/save_file_codec.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"
#include "game/shell/tolvaro_profile_system.h"

#include "file_system.h"
#include "log_system.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace {

// Gives the serializers the save and load pair that saveObject and loadObject call; both name the
// same list key, so what save writes is what load reads back.
struct ProfileList {
    std::vector<M3::Profile> profiles;
    int save(SaveGameOutputSerializer& out) { return out.saveList("TolvaroProfileSystem_mProfilesList", profiles); }
    int load(SaveGameInputSerializer& in) { return in.loadList("TolvaroProfileSystem_mProfilesList", profiles); }
};

// Profiles with progress until the text reaches 50 KB.
ProfileList makeList() {
    ProfileList list;
    // Each pass adds one profile and serializes the whole list again, so the result is the first
    // list whose XML reaches 51,200 bytes; this growth runs before any timing starts.
    for (int32_t id = 0;; ++id) {
        M3::Profile profile;
        profile.mName = L"Player " + std::to_wstring(id);
        profile.mID = id;
        profile.mGamePlayParams.mCrystalsCount = 1000 + id;
        profile.mGamePlayParams.mCompletedKeyLevelsList = {"level_01", "level_07", "level_12"};
        list.profiles.push_back(profile);
        SaveGameOutputSerializer out;
        out.saveObject("profileListSerializer", list);
        if (out.toXml().size() >= 50 * 1024) {
            return list;
        }
    }
}

class XmlText : public pugi::xml_writer {
public:
    // pugixml may call write several times for one document, so each piece is appended rather than
    // assigned.
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

void BM_SaveFileRoundTripInMemory(benchmark::State& state) {
    ProfileList list = makeList();
    size_t bytes = 0;
    for (auto _ : state) {
        SaveGameOutputSerializer out;
        out.saveObject("profileListSerializer", list);
        XmlText writer;
        out.mDocument->save(writer);
        // decode is given the same 11 that encode used; the disk variant below keeps that pairing
        // too.
        const std::string file = SaveFileCodec::encode(writer.text, 11);
        std::string plain;
        SaveFileCodec::decode(file, 11, plain);
        SaveGameInputSerializer in;
        in.parse(plain.data(), plain.size());
        ProfileList back;
        in.loadObject("profileListSerializer", back);
        benchmark::DoNotOptimize(back.profiles.data());
        // Only the last iteration's encoded size survives the loop and is reported.
        bytes = file.size();
    }
    state.counters["file_bytes"] = double(bytes);
    state.counters["profiles"] = double(list.profiles.size());
}
BENCHMARK(BM_SaveFileRoundTripInMemory)->Unit(benchmark::kMillisecond);

// The same round trip, with saveFile and loadFile going through the per-user folder that the
// scopes above provide; each iteration writes and then reads the same file name.
void BM_SaveFileRoundTripThroughTheDisk(benchmark::State& state) {
    KXTest::LogCapture log;
    KXTest::UserDataScope data;
    KX::FileSystem fs;
    ProfileList list = makeList();
    for (auto _ : state) {
        SaveGameOutputSerializer out;
        out.saveObject("profileListSerializer", list);
        out.saveFile("bench_list.dat", 11);
        SaveGameInputSerializer in;
        in.loadFile("bench_list.dat", 11);
        // A fresh list each iteration, so the records are loaded into an empty vector.
        ProfileList back;
        in.loadObject("profileListSerializer", back);
        benchmark::DoNotOptimize(back.profiles.data());
    }
}
BENCHMARK(BM_SaveFileRoundTripThroughTheDisk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
