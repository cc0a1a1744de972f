// The UI's CPU time per frame with 1,000 widgets in 10 windows (input routed
// through every window, then every tree updated), and the time to load and
// build a 300-widget layout.
#include "file_system.h"
#include "test_support.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_widget.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// A window of `rows` rows, each a button (with its caption) and a label, all
// with hover, press and idle states: 1 + 3 x rows widgets.
const char* const kLayout = R"(
local function change(target, value) return { target = target, property = "transparency", value = value, duration = 0.2 } end
local function states(name)
    return { { id = "onIdle", propertyChanges = { change(name, 1) } },
             { id = "onSelect", propertyChanges = { change(name, 0.9), { target = name, property = "offset", value = {0, -2}, duration = 0.1 } } },
             { id = "onPress", propertyChanges = { change(name, 0.7) } } }
end
function window(name, rows, x, y)
    local childs = {}
    for i = 1, rows do
        local id = name .. "_b" .. i
        childs[#childs + 1] = { id = id, class = "UIButton", position = { (i % 3) * 30, math.floor(i / 3) * 12 },
                                size = {28, 10}, text = "Button", states = states(id) }
        childs[#childs + 1] = { id = name .. "_l" .. i, class = "UILabel", position = { 100 + (i % 3) * 30, math.floor(i / 3) * 12 },
                                size = {28, 10}, text = "#LABEL", states = states(name .. "_l" .. i) }
    end
    return { id = name, class = "UIWidget", position = {x, y}, modal = 0, initialState = "onIdle",
             states = states(name), childs = childs }
end
)";

// Holds the file system, function manager and UI manager that both benchmarks build widgets
// through, plus a temporary content folder with two generated layout scripts. The log capture, the
// folder and its scope are declared first, so they outlive the three managers.
class UIScene {
public:
    // The managers are created before the scripts are written and registered. Both scripts go
    // through mFiles under the "default" group.
    UIScene() {
        mFiles = std::make_unique<KX::FileSystem>();
        mFunctions = std::make_unique<KX::LexBindedFunctionManager>();
        mUI = std::make_unique<KX::UIManager>();
        std::string script = kLayout;
        // Adds ten globals, w0 to w9, each made by window('wN', 33, N*10, N*5). At 1 + 3 x 33 =
        // 100 widgets a window, that is the 1,000 widgets BM_UIFrame checks for.
        for (int i = 0; i < 10; ++i) {
            script += "w" + std::to_string(i) + " = window('w" + std::to_string(i) + "', 33, " + std::to_string(i * 10) +
                      ", " + std::to_string(i * 5) + ")\n";
        }
        mContent.write("bench_ui.lua", script);
        mFiles->registerFile("default", "bench_ui", "/bench_ui.lua");
        // One window of 100 rows gives 1 + 3 x 100 = 301 widgets, the count BM_UILoadLayout
        // expects.
        mContent.write("bench_big_ui.lua", std::string(kLayout) + "big = window('big', 100, 0, 0)\n");
        mFiles->registerFile("default", "bench_big_ui", "/bench_big_ui.lua");
    }
    // Tears down the UI first, then the functions, then the file system, in the reverse of the
    // order they were created.
    ~UIScene() {
        mUI.reset();
        mFunctions.reset();
        mFiles.reset();
    }
    KX::UIManager& ui() { return *mUI; }

private:
    KXTest::LogCapture mLog;
    KXTest::TempDir mContent;
    // Built from mContent's path, so it must stay declared after mContent.
    KXTest::ContentFolderScope mContentFolder{mContent.path().string() + "/"};
    std::unique_ptr<KX::FileSystem> mFiles;
    std::unique_ptr<KX::LexBindedFunctionManager> mFunctions;
    std::unique_ptr<KX::UIManager> mUI;
};

// Counts the widget itself plus all its descendants, recursively: a leaf gives 1, and a window of
// 33 rows gives 100.
size_t countWidgets(const KX::UIWidget* widget) {
    size_t count = 1;
    for (const KX::UIWidget* child : widget->mChildren) {
        count += countWidgets(child);
    }
    return count;
}

// The ten windows are loaded once, before timing starts. Each loop iteration is then one frame:
// one input sample, then one update of every widget tree.
void BM_UIFrame(benchmark::State& state) {
    UIScene scene;
    size_t widgets = 0;
    for (int i = 0; i < 10; ++i) {
        widgets += countWidgets(scene.ui().loadUI("bench_ui", "w" + std::to_string(i), nullptr, "default"));
    }
    KX::UIPCController& controller = *scene.ui().getPCController();
    // The pointer sweeps across the windows with the button held every
    // fourth frame, so hover states change and buttons are pressed.
    int frame = 0;
    for (auto _ : state) {
        KX::UIInputSample sample;
        // x steps by 7 and wraps at 200; y steps by 3 and wraps at 150.
        sample.x = (frame * 7) % 200;
        sample.y = (frame * 3) % 150;
        // left is false for frames 0 to 3, true for 4 to 7, false for 8 to 11, and so on.
        sample.left = (frame / 4) % 2 == 1;
        // This is the previous frame's left. For frame 0, (0 - 1) / 4 truncates to 0, and the
        // frame > 0 test also keeps it false. Frame 4 is therefore a press edge and frame 8 a
        // release edge.
        sample.previousLeft = ((frame - 1) / 4) % 2 == 1 && frame > 0;
        controller.processInput(sample);
        // A fixed step of 1/60 s, so the 0.2 s transitions in the layout span about 12 frames.
        scene.ui().updateWidgets(1.0f / 60.0f);
        ++frame;
    }
    state.counters["widgets"] = double(widgets);
    // A wrong count marks the run as an error instead of silently timing a smaller scene.
    if (widgets != 1000) {
        state.SkipWithError("the windows did not build 1,000 widgets");
    }
}
BENCHMARK(BM_UIFrame)->Unit(benchmark::kMicrosecond);

// Only loadUI is timed. Counting and destroying run with timing paused, so every iteration loads
// into a UI without the big window. widgets keeps the count from the last iteration.
void BM_UILoadLayout(benchmark::State& state) {
    UIScene scene;
    size_t widgets = 0;
    for (auto _ : state) {
        KX::UIWidget* root = scene.ui().loadUI("bench_big_ui", "big", nullptr, "default");
        state.PauseTiming();
        widgets = countWidgets(root);
        scene.ui().destroyWidget(root);
        state.ResumeTiming();
    }
    state.counters["widgets"] = double(widgets);
    if (widgets != 301) {
        state.SkipWithError("the layout did not build 301 widgets");
    }
}
BENCHMARK(BM_UILoadLayout)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
