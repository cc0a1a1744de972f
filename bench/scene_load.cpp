// Scene file loading: a 500-object scene read by name, parsed and built into
// nodes with their keys and markers (the deletion is not timed). The textures it names are
// held by a warm-up copy, so that no image is decoded inside the timing.
//   Mixed:    sprites from textures and from sprite tables (with frame
//             tables), texts, plain groups, particles, sounds and a camera.
//   Textures: sprites from textures only, with plain groups and texts.
#include "bench_engine.h"
#include "file_system.h"
#include "render_system_dx8.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "test_support.h"

#include "kx_platform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

const char* const kTextures[] = {"token_blue_png", "token_green_png", "token_red_png", "token_yellow_png"};

std::string keys(const char* extra) {
    std::string out = "<frames loop=\"1\">";
    for (int frame : {0, 12, 24}) {
        out += "<frame StartFrame=\"" + std::to_string(frame) + "\"><Attributes X=\"" + std::to_string(frame) +
               "\" Y=\"10\" Z=\"1\" angle=\"" + std::to_string(frame * 5) +
               "\" scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" B=\"1\" A=\"1\" " + extra + "/></frame>";
    }
    return out + "</frames>";
}

const char* const kParameters =
    "<Parameters X=\"10\" Y=\"20\" Z=\"1\" angle=\"0\" scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" B=\"1\" A=\"1\" "
    "Enable=\"1\"/>";

// One object of the given kind; kinds cycle through the scene's mix.
std::string object(int index, bool mixed) {
    std::string name = "n" + std::to_string(index);
    int kind = mixed ? index % 10 : index % 5;
    if (!mixed && kind >= 3) {
        kind = 0;
    }
    switch (kind) {
    case 0:
    case 1:
    case 2:
        return "<Object type=\"Sprite\" name=\"" + name + "\" filename=\"" + kTextures[index % 4] +
               "\" tablename=\"default\">" + kParameters + keys("BlendMode=\"0\" frameIndex=\"0\"") + "</Object>";
    case 3:
        return "<Object type=\"Text\" name=\"" + name + "\" filename=\"font2_fnt\"><Parameters X=\"1\" Y=\"2\" "
               "scaleX=\"1\" scaleY=\"1\" A=\"1\" Enable=\"1\" Text=\"SCORE\" TextAreaX=\"100\" TextAreaY=\"30\"/>" +
               keys("TextAreaX=\"100\" TextAreaY=\"30\" HAlign=\"1\"") + "</Object>";
    case 4:
        return "<Object type=\"Group\" name=\"" + name + "\">" + kParameters + keys("") + "</Object>";
    case 5:
    case 6:
        return "<Object type=\"Sprite\" name=\"" + name +
               "\" filename=\"scene_sprites_lua\" tablename=\"GemCycle\">" + kParameters +
               keys("frameIndex=\"2\" animFrameIndex=\"1\"") + "</Object>";
    case 7:
        return "<Object type=\"ParticleFX\" name=\"" + name + "\" filename=\"sparkles_fx\"><Parameters X=\"5\" "
               "Enable=\"1\" emitCoef=\"1\"/>" + keys("emitCoef=\"1\" play=\"1\"") + "</Object>";
    case 8:
        return "<Object type=\"Sound\" name=\"" + name + "\" filename=\"button_clicked_sound\"><Parameters "
               "R=\"1\" G=\"1\" B=\"1\" A=\"1\" Enable=\"1\" Volume=\"1\"/>" + keys("playSound=\"1\" Volume=\"1\"") +
               "</Object>";
    default:
        return "<Object type=\"Group\" name=\"" + name + "\">" + kParameters + keys("") + "</Object>";
    }
}

// count objects, nested ten to a group, with a marker naming every group.
std::string sceneText(int count, bool mixed) {
    std::string text = "<Scene>";
    std::string playList;
    for (int group = 0; group * 10 < count; ++group) {
        std::string name = "g" + std::to_string(group);
        text += "<Object type=\"Group\" name=\"" + name + "\">" + std::string(kParameters) + keys("") + "<Childs>";
        for (int i = group * 10 + 1; i < std::min(count, group * 10 + 10); ++i) {
            text += object(i, mixed);
        }
        text += "</Childs></Object>";
        playList += "<entry name=\"" + name + "\" from=\"0\" to=\"24\" recursive=\"1\"/>";
    }
    return text + "<markers><marker name=\"play\"><playList>" + playList + "</playList></marker></markers></Scene>";
}

void load(benchmark::State& state, bool mixed) {
    if (!Bench::haveDisplay(state)) {
        return;
    }
    Bench::Engine engine(640, 480, false);
    const int count = int(state.range(0));
    const std::string name = std::string("bench_scene_") + (mixed ? "mixed" : "textures");
    // The scene file lives in the built content for this run only.
    struct RemovedAtEnd {
        std::string folder;
        ~RemovedAtEnd() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } written{KX::contentDirectory + "bench"};
    std::filesystem::create_directories(written.folder);
    std::ofstream(KX::contentDirectory + "bench/" + name + ".xml") << sceneText(count, mixed);
    KX::FileSystem::checkInstance()->registerFile("default", name, "/bench/" + name + ".xml");

    std::unique_ptr<AE::ISceneNode> warm(AE::loadScene(name));
    if (!warm) {
        state.SkipWithError("the scene did not load");
        return;
    }
    size_t nodes = warm->collectDescendants().size();
    for (auto _ : state) {
        std::unique_ptr<AE::ISceneNode> root(AE::loadScene(name));
        benchmark::DoNotOptimize(root.get());
        // Deleting the tree is not part of loading it.
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = double(nodes);
}

void Mixed(benchmark::State& state) { load(state, true); }
void Textures(benchmark::State& state) { load(state, false); }

BENCHMARK(Mixed)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(Textures)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
