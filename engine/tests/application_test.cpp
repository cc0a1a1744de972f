/*
 * Drives Application start-up and shut-down against the real engine singletons and checks what
 * each leaves behind. Start-up is judged from captured log lines: the "Init" lines must follow the
 * fixed order of kStartupOrder, and every service in kServices must exist and have logged its
 * line. Shut-down order is judged by probes that the file system and the log system own and
 * delete, each taking a snapshot of which singletons still exist at that moment. Other tests cover
 * suspend and resume events, skipped frames while inactive, the loading frame-rate text and the
 * start's need for a system font.
 */
#include "application.h"
#include "config_manager.h"
#include "engine_allocators.h"
#include "engine_notification_dispatcher.h"
#include "file.h"
#include "file_system.h"
#include "font.h"
#include "font_fixtures.h"
#include "input_manager.h"
#include "job_manager.h"
#include "log_system.h"
#include "object_factory.h"
#include "render_system_dx8.h"
#include "sound_system/sound_manager.h"
#include "test_support.h"
#include "texture_manager.h"
#include "timer_manager.h"
#include "ui/text_manager.h"
#include "ui/ui_font_manager.h"
#include "xml_cached_files_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

struct CountingApp : Application {
    int updates = 0;
    int renders = 0;
    int releases = 0;
    void update() override { ++updates; }
    void render() override { ++renders; }
    void release() override {
        ++releases;
        // Release has to run while the engine is still up; a null timer here would mean the
        // services went first.
        EXPECT_NE(KX::TimerManager::instance(), nullptr) << "the game releases before the engine goes";
    }
};

struct FontApp : Application {
    // Reads the mSystemFont member that start-up fills in, so the font test can inspect it.
    const KX::Font* systemFont() const { return mSystemFont; }
};

struct EventLog : KX::NotificationListenerInterface {
    std::vector<int> codes;
    void notify(const KX::EngineEvent* event) override { codes.push_back(event->code); }
};

// Engine lines in start-up order; services that exist log theirs.
const char* const kStartupOrder[] = {
    "Init EngineAllocators ...", "Init LexBindedFunctionManager...", "Init JobManager...",
    "Init TimerManager...",      "Init FileSystem...",                "Init TextManager...",
    "Init ConfigManager...",     "Init RenderSystem...",              "Init SoundManager...",
    "Init ParticleSystem...",    "Init InputManager...",              "Init SpriteManager...",
    "Init TextureManager...",    "Init UIManager...",                 "Init UIFontManager...",
    "Init VideoSurfaceStreame...", "Init VideoPlayer...",
};

// The services that exist, each with its start-up line.
struct Service {
    const char* line;
    // Returns whether the service's singleton is live, through exists<T> below.
    bool (*exists)();
};
template <class T>
bool exists() {
    // A service counts as existing exactly while its instance() is non-null, which shut-down
    // clears.
    return T::instance() != nullptr;
}
const Service kServices[] = {
    {"Init EngineAllocators ...", exists<KX::EngineAllocators>},
    {"Init JobManager...", exists<KX::JobManager>},
    {"Init TimerManager...", exists<KX::TimerManager>},
    {"Init FileSystem...", exists<KX::FileSystem>},
    {"Init TextManager...", exists<KX::TextManager>},
    {"Init ConfigManager...", exists<KX::ConfigManager>},
    {"Init RenderSystem...", exists<KX::RenderSystem>},
    {"Init SoundManager...", exists<KX::SoundManager>},
    {"Init InputManager...", exists<KX::InputManager>},
    {"Init TextureManager...", exists<KX::TextureManager>},
    {"Init UIFontManager...", exists<KX::UIFontManager>},
};

TEST(Application, StartsServicesInOrderAndStopsThemAll) {
    auto lines = std::make_shared<KXTest::CapturedLines>();
    // Attached before the app is built, because building it starts the engine and logs the Init
    // lines this test reads.
    KX::LogSystem::attachOnCreate(new KXTest::CaptureLogSink(lines));
    CountingApp* app = new CountingApp;

    // Every start-up line logged is a known one, in the fixed order.
    std::vector<std::string> logged;
    // Only lines starting with "Init " count; rfind at position 0 is a prefix test.
    for (const std::string& line : lines->lines()) {
        if (line.rfind("Init ", 0) == 0) {
            logged.push_back(line);
        }
    }
    // kStartupOrder filtered down to the lines actually seen. Equality then rejects unknown or
    // repeated lines and wrong order: a log of JobManager then EngineAllocators gives the expected
    // list EngineAllocators, JobManager, and the two differ.
    std::vector<std::string> expectedOrder;
    for (const char* line : kStartupOrder) {
        if (std::find(logged.begin(), logged.end(), line) != logged.end()) {
            expectedOrder.push_back(line);
        }
    }
    EXPECT_EQ(logged, expectedOrder);
    // Each service that exists announced itself.
    for (const Service& service : kServices) {
        EXPECT_TRUE(service.exists()) << service.line;
        EXPECT_TRUE(lines->contains(service.line)) << service.line;
    }
    // The index is built after every service has started.
    int rebuilt = -1;
    // Keeps the last index-build line, so rebuilt ends as its latest position, or -1 if it never
    // appears, which fails the check below.
    for (size_t i = 0; i < lines->lines().size(); ++i) {
        if (lines->lines()[i].rfind("Filesystem:: load files location info in ", 0) == 0) {
            rebuilt = int(i);
        }
    }
    EXPECT_GT(rebuilt, lines->indexOf("Init TextureManager..."));
    EXPECT_TRUE(app->isInitialised());
    EXPECT_TRUE(app->isActive());
    EXPECT_NE(KX::LogSystem::instance(), nullptr);
    EXPECT_NE(KX::EngineNotificationDispatcher::instance(), nullptr);

    // Calls release once and clears the singletons; the app object itself is deleted separately
    // afterwards.
    app->shutdownEngine();
    EXPECT_EQ(app->releases, 1);
    EXPECT_FALSE(app->isInitialised());
    EXPECT_EQ(KX::TimerManager::instance(), nullptr);
    EXPECT_EQ(KX::LogSystem::instance(), nullptr);
    EXPECT_EQ(KX::EngineNotificationDispatcher::instance(), nullptr);
    delete app;
}

// Which engine singletons still exist at the moment a probe is deleted.
struct Survivors {
    // One flag per singleton, filled by survivors() in the order listed here.
    bool texture, sound, render, input, config, files, texts, timer, jobs, objects, log, xml, allocators,
        dispatcher;
};
Survivors survivors() {
    return Survivors{exists<KX::TextureManager>(), exists<KX::SoundManager>(),     exists<KX::RenderSystem>(),
                     exists<KX::InputManager>(),   exists<KX::ConfigManager>(),    exists<KX::FileSystem>(),
                     exists<KX::TextManager>(),    exists<KX::TimerManager>(),     exists<KX::JobManager>(),
                     exists<KX::ObjectFactory>(),  exists<KX::LogSystem>(),        exists<KX::XmlCachedFilesManager>(),
                     exists<KX::EngineAllocators>(), exists<KX::EngineNotificationDispatcher>()};
}

// Deleted with the file system, which owns its readers.
struct ReaderProbe : KX::FileReader {
    explicit ReaderProbe(Survivors* seen) : mSeen(seen) {}
    // The snapshot is taken in the destructor, so it records the engine as it stands at the moment
    // its owner deletes the probe.
    ~ReaderProbe() override { *mSeen = survivors(); }
    KX::File* open(const std::string&) override { return nullptr; }
    Survivors* mSeen;
};

// Deleted with the log system, which owns its sinks.
struct LogProbe : KX::ILogSink {
    explicit LogProbe(Survivors* seen) : mSeen(seen) {}
    ~LogProbe() override { *mSeen = survivors(); }
    void write(const std::string&) override {}
    Survivors* mSeen;
};

TEST(Application, ShutDownDeletesTheServicesInTheirFixedOrder) {
    // Zero-initialised, so a probe that never runs leaves every flag false, which the all-true
    // checks below would catch.
    Survivors atFiles = {};
    Survivors atLog = {};
    CountingApp* app = new CountingApp;
    KX::FileSystem::checkInstance()->addReader(new ReaderProbe(&atFiles));
    KX::LogSystem::checkInstance()->addSink(new LogProbe(&atLog));
    app->shutdownEngine();

    // Texture, sound, render, input and configuration go before the file
    // system; texts, timer, jobs, object factory, log, XML cache, allocators
    // and the dispatcher after it.
    EXPECT_FALSE(atFiles.texture || atFiles.sound || atFiles.render || atFiles.input || atFiles.config);
    EXPECT_TRUE(atFiles.texts && atFiles.timer && atFiles.jobs && atFiles.objects && atFiles.log && atFiles.xml &&
                atFiles.allocators && atFiles.dispatcher);
    // The log system goes after texts, timer, jobs and the object factory,
    // and before the XML cache, the allocators and, last, the dispatcher.
    EXPECT_FALSE(atLog.files || atLog.texts || atLog.timer || atLog.jobs || atLog.objects);
    EXPECT_TRUE(atLog.xml && atLog.allocators && atLog.dispatcher);
    // After shut-down the dispatcher is gone too, making it the last of the listed singletons to
    // go.
    EXPECT_FALSE(survivors().dispatcher);
    delete app;
}

TEST(Application, SuspendAndResumeSendOneEventPerChange) {
    CountingApp app;
    EventLog events;
    KX::EngineNotificationDispatcher::checkInstance()->subscribe(&events);
    // Resuming while already active, or suspending twice, sends nothing; only real changes count,
    // so the five calls give one suspend event, code 3, then one resume event, code 2.
    app.resume();  // already active after start-up
    app.suspend();
    app.suspend();
    app.resume();
    app.resume();
    EXPECT_EQ(events.codes, (std::vector<int>{3, 2}));
    KX::EngineNotificationDispatcher::checkInstance()->unsubscribe(&events);
    app.shutdownEngine();
}

TEST(Application, InactiveFramesDoNothing) {
    KXTest::TestClockScope clock;
    CountingApp app;
    app.idle();
    app.draw();
    EXPECT_EQ(app.updates, 1);
    EXPECT_EQ(app.renders, 1);
    app.suspend();
    // While suspended, idle and draw return without calling the game, so both counts stay at 1.
    app.idle();
    app.draw();
    EXPECT_EQ(app.updates, 1);
    EXPECT_EQ(app.renders, 1);
    app.shutdownEngine();
}

TEST(Application, LoadingFrameRate) {
    // Frame times are capped at 0.1 s: 0.5 and 3.0 both read as 10 frames per second, 0.05 gives
    // 20, and zero divides to inf.
    EXPECT_EQ(Application::loadingFrameRateText(0.5f), "FPS 10.000000");
    EXPECT_EQ(Application::loadingFrameRateText(0.05f), "FPS 20.000000");
    EXPECT_EQ(Application::loadingFrameRateText(0.0f), "FPS inf");
    EXPECT_EQ(Application::loadingFrameRateText(3.0f), "FPS 10.000000") << "a long frame counts as 0.1 s";
}

// The loading frame cannot go without its font: content that lacks it, or
// has a broken one, stops the start, and one that has it starts.
TEST(Application, StartsOnlyWithItsSystemFont) {
    // Two bad contents: a file list with no package script, so no system font is indexed, and one
    // that also lists broken.lua, whose system_font_fnt entry names a malformed .fnt.
    const char* const fileLists[] = {
        "directories = { common = { } }\n",
        "directories = { common = { { \"/start/fonts.lua\" }, { \"/broken.lua\" } } }\n",
    };
    for (const char* fileList : fileLists) {
        SCOPED_TRACE(fileList);
        KXTest::TempDir content;
        // Points the engine's content directory at the temporary folder for this round only.
        KXTest::ContentFolderScope scope(content.path().string() + "/");
        KXTest::writeEngineContent(content, 64, 48);
        content.write("broken.lua", "name = \"default\"\nfilelist = {\n"
                                    "  { name = \"system_font_fnt\", filename = \"/broken.fnt\" } }\n");
        content.write("broken.fnt", "Image = \"x\"\nCharList = 5\n");
        content.write("filelist.lua", fileList);
        // Runs in a child process; the environment variable makes the fatal path exit with 255,
        // and the report must name the font source, while reaching exit(0) would mean the start
        // succeeded.
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                new Application;
                exit(0);
            },
            ::testing::ExitedWithCode(255), "File:\n  font\n");
    }
    KXTest::TempDir content;
    KXTest::ContentFolderScope scope(content.path().string() + "/");
    KXTest::writeEngineContent(content, 64, 48);
    FontApp* app = new FontApp;
    ASSERT_NE(app->systemFont(), nullptr);
    EXPECT_EQ(app->systemFont()->getFirstCode(), 32) << "the fixture's glyphs, space first";
    app->shutdownEngine();
    delete app;
}

} // namespace
