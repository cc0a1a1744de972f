// The real game in a process of its own on the display in DISPLAY (Xvfb with
// Mesa llvmpipe here): the map (StartMapState) and the demo level
// (StartGameState), measured over a few hundred frames once loading is over.
// CPU time is the process's, summed over all its threads (the GL driver's
// rasterizer threads included), from /proc; frames, presents, fragments and
// the GL layer's own CPU come from the file the GL layer writes when
// GLINTMOOR_FRAME_STATS names one.
//
// Counters, per run (the aggregates give their medians):
//   cpu_ms_per_frame    CPU of all threads per frame
//   cores               CPU of all threads per second of wall time
//   game_ms_per_frame   the main thread's CPU outside drawing and presenting
//   fragments_per_pixel fragments shaded per drawn frame / the window's pixels
//   presents_per_s      frames drawn and shown per second
//   frames_per_s        frames the game ran per second (shown or not)
//   main_cores          of cores, the main thread's
//   raster_cores        of cores, the GL driver's rasterizer threads'
//   other_cores         of cores, every other thread's (jobs, streamer, sound)
//   start_cpu_s         CPU of all threads from start to 10 s
//   logo_cpu_s          CPU of all threads from start to 3 s (the game started with its logo)
//   logo_ms_per_present CPU of all threads per frame shown from the first frame to the main
//                       menu's load (the logos, their fades drawn whole): less bound to the
//                       machine's load than the seconds are
//   menu_cores          cores over the 2.5 s after the main menu's loading (its fade in, the
//   menu_presents_per_s name window), and presents per second over them
//   menu_s              from start to the main menu loaded
//   opening_cores       cores over the 2.5 s after loading (a level's tokens falling in)
//   opening_presents_per_s  presents per second over them
//   rss_mb              resident memory at the end
//   anon_mb, file_mb    of it, anonymous memory (heap, driver buffers,
//                       textures kept in memory) and mapped files
//   textures_mb         the anonymous memory's split, as the game's memory
//   targets_mb          ledger tells it: texture levels; render textures,
//   sound_mb            back buffer and depth-stencil surfaces; sound files
//   heap_mb             and decoded chunks; the rest of the C allocator's heap
//   unheaped_mb         (the program's and the drivers' other allocations);
//                       and anonymous memory outside the heap (the GL
//                       driver's code and relocations, thread stacks, freed
//                       heap pages still resident)
//   first_frame_s       from start to the first frame shown
//   input_s             from start to the first frame shown once the state's
//                       loading is over (the screen then takes input)
// The "whole" variants run this build with damage tracking off
// (GLINTMOOR_WHOLE_FRAMES=1): every frame drawn whole, as before it.
// GLINTMOOR_BENCH_BASELINE may name another glintmoor binary (with its media
// folder beside it): it runs as the "baseline" variants, side by side with this
// build's, for its CPU per second and memory (an older build may write no
// frame figures).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kLoadSeconds = 8.0;     // the map shows and takes input well before this
constexpr double kMeasureSeconds = 6.0;  // a few hundred frames at 60 a second
constexpr double kStartSeconds = 10.0;   // within the measured time: the CPU spent from start to here
constexpr double kOpeningSeconds = 2.5;  // measured from the end of loading
constexpr double kLogoSeconds = 3.0;     // the CPU spent from start to here: the logo, when the game starts with it
constexpr double kMenuLimitSeconds = 30.0;  // from the logo: how long the main menu is waited for

double monotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void sleepSeconds(double seconds) {
    timespec ts{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

std::string buildGame() {
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path = n > 0 ? std::string(self, size_t(n)) : std::string();
    path = path.substr(0, path.rfind('/'));  // bench/
    path = path.substr(0, path.rfind('/'));  // the build folder
    return path + "/glintmoor";
}

// utime + stime of a /proc stat line, in seconds.
double statCpuSeconds(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) {
        return 0.0;
    }
    size_t close = line.rfind(')');  // the command name may hold spaces
    if (close == std::string::npos) {
        return 0.0;
    }
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A field of /proc/<pid>/status in megabytes ("VmRSS", "RssAnon", "RssFile").
double statusMegabytes(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    const std::string key = std::string(field) + ":";
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stod(line.substr(key.size())) / 1024.0;
        }
    }
    return 0.0;
}

// CPU seconds of the process's threads by kind: the main thread, the GL
// driver's rasterizer threads (llvmpipe names them "llvmpipe-N") and the rest
// (jobs, the video streamer, the sound mixer, SDL's own).
struct ThreadCpu {
    double main = 0, raster = 0, other = 0;
};

ThreadCpu threadCpu(pid_t pid) {
    ThreadCpu cpu;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) {
        return cpu;
    }
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string task = tasks + "/" + entry->d_name;
        std::ifstream commFile(task + "/comm");
        std::string comm;
        std::getline(commFile, comm);
        const double seconds = statCpuSeconds(task + "/stat");
        if (std::to_string(pid) == entry->d_name) {
            cpu.main += seconds;
        } else if (comm.rfind("llvmpipe", 0) == 0) {
            cpu.raster += seconds;
        } else {
            cpu.other += seconds;
        }
    }
    closedir(dir);
    return cpu;
}

struct GlFigures {
    bool read = false;
    double frames = 0, presents = 0, fragments = 0, countedFrames = 0, glCpuSeconds = 0;
    double firstPresent = 0;  // CLOCK_MONOTONIC seconds; 0 when not told (an older build)
    int width = 0, height = 0;
    bool memoryRead = false;  // an older build tells no memory figures
    double textures = 0, targets = 0, sound = 0, heap = 0;  // bytes
};

GlFigures readFigures(const std::string& file) {
    GlFigures f;
    std::ifstream in(file);
    unsigned long long frames, presents, fragments, counted, glNs;
    if (in >> frames >> presents >> fragments >> counted >> glNs >> f.width >> f.height) {
        f.read = true;
        f.frames = double(frames);
        f.presents = double(presents);
        f.fragments = double(fragments);
        f.countedFrames = double(counted);
        f.glCpuSeconds = double(glNs) * 1e-9;
        long long firstNs = 0;
        if (in >> firstNs) {
            f.firstPresent = double(firstNs) * 1e-9;
        }
        unsigned long long textures, targets, sound, heap;
        if (in >> textures >> targets >> sound >> heap) {
            f.memoryRead = true;
            f.textures = double(textures);
            f.targets = double(targets);
            f.sound = double(sound);
            f.heap = double(heap);
        }
    }
    return f;
}

struct Sample {
    double wall, processCpu, mainCpu;
    GlFigures gl;
    ThreadCpu threads;
};

class GameProcess {
public:
    GameProcess(const std::string& game, const char* state, bool wholeFrames) {
        char pattern[] = "/tmp/bench_game_frame.XXXXXX";
        const char* made = mkdtemp(pattern);
        mFolder = made ? made : "";
        mFigures = mFolder + "/figures";
        mLog = mFolder + "/log";
        for (const char* sub : {"/home", "/data", "/runtime"}) {
            mkdir((mFolder + sub).c_str(), 0700);
        }
        mStarted = monotonicSeconds();
        mPid = fork();
        if (mPid == 0) {
            std::string dir = game.substr(0, game.rfind('/'));
            if (chdir(dir.c_str()) != 0) {
                _exit(127);
            }
            setenv("HOME", (mFolder + "/home").c_str(), 1);
            setenv("XDG_DATA_HOME", (mFolder + "/data").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (mFolder + "/runtime").c_str(), 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("GLINTMOOR_FRAME_STATS", mFigures.c_str(), 1);
            setenv("GLINTMOOR_LOG", "stderr", 1);
            if (wholeFrames) {
                setenv("GLINTMOOR_WHOLE_FRAMES", "1", 1);
            }
            FILE* log = freopen(mLog.c_str(), "w", stderr);
            (void)log;
            // No state named: the game starts as a player starts it, with its logos.
            execl(game.c_str(), game.c_str(), *state ? state : static_cast<char*>(nullptr),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~GameProcess() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        std::string command = "rm -rf '" + mFolder + "'";
        if (!mFolder.empty() && system(command.c_str()) != 0) {
            fprintf(stderr, "could not remove %s\n", mFolder.c_str());
        }
    }
    bool running() const { return mPid > 0 && waitpid(mPid, nullptr, WNOHANG) == 0; }
    Sample sample() const {
        std::string proc = "/proc/" + std::to_string(mPid);
        return {monotonicSeconds(), statCpuSeconds(proc + "/stat"),
                statCpuSeconds(proc + "/task/" + std::to_string(mPid) + "/stat"), readFigures(mFigures),
                threadCpu(mPid)};
    }
    struct Start {
        double firstFrame = -1.0;  // seconds from start, or negative when none came
        double takesInput = -1.0;
    };
    // Waits for the first frame and for the end of the state's loading.
    Start waitForStart(double limit) const {
        Start start;
        double loaded = -1.0;
        while (monotonicSeconds() - mStarted < limit && running() && (start.firstFrame < 0 || loaded < 0)) {
            double now = monotonicSeconds() - mStarted;
            GlFigures f = readFigures(mFigures);
            if (start.firstFrame < 0 && f.read && f.presents > 0) {
                // The GL layer tells when it showed the frame; an older one only
                // that it has, within its 0.2 s of writing.
                start.firstFrame = f.firstPresent > 0 ? f.firstPresent - mStarted : now;
            }
            if (loaded < 0 && logHas("loading done")) {
                loaded = now;
            }
            sleepSeconds(0.005);
        }
        if (start.firstFrame >= 0 && loaded >= 0) {
            start.takesInput = std::max(start.firstFrame, loaded);
        }
        return start;
    }
    int logCount(const char* text) const {
        std::ifstream in(mLog);
        std::string line;
        int count = 0;
        while (std::getline(in, line)) {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }
    double started() const { return mStarted; }
    pid_t pid() const { return mPid; }

private:
    std::string mFolder;
    bool logHas(const char* text) const {
        std::ifstream in(mLog);
        std::string line;
        while (std::getline(in, line)) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::string mFigures;
    std::string mLog;
    double mStarted = 0;
    pid_t mPid = -1;
};

void BM_GameFrame(benchmark::State& state, const char* startState, bool baseline, bool wholeFrames = false) {
    if (!getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run under Xvfb");
        return;
    }
    const char* baselineGame = getenv("GLINTMOOR_BENCH_BASELINE");
    if (baseline && !baselineGame) {
        state.SkipWithError("GLINTMOOR_BENCH_BASELINE names no baseline build");
        return;
    }
    std::string game = baseline ? baselineGame : buildGame();
    if (access(game.c_str(), X_OK) != 0) {
        state.SkipWithError(("no game at " + game).c_str());
        return;
    }
    for (auto _ : state) {
        GameProcess process(game, startState, wholeFrames);
        GameProcess::Start start = process.waitForStart(kLoadSeconds);
        // From here on the figures are read as the run reaches them: a
        // level's opening once it is loaded (its tokens fall in, a cascade
        // down the whole board, then its start animation plays); from the
        // logo, its first seconds and the main menu's first seconds once the
        // menu is loaded; what the first seconds cost; and the rest after
        // loading, measured for kMeasureSeconds.
        const Sample opened = process.sample();
        Sample opening{}, a{}, menuOpened{}, menuOpening{};
        double logoCpu = -1.0, startCpu = -1.0;
        bool openingRead = false, aRead = false, menuRead = false;
        const bool fromLogo = !*startState;
        for (;;) {
            if (!process.running()) {
                state.SkipWithError("the game stopped");
                return;
            }
            const double now = monotonicSeconds();
            const double since = now - process.started();
            if (logoCpu < 0 && since >= kLogoSeconds) {
                logoCpu = process.sample().processCpu;
            }
            if (startCpu < 0 && since >= kStartSeconds) {
                startCpu = process.sample().processCpu;
            }
            if (!openingRead && now - opened.wall >= kOpeningSeconds) {
                opening = process.sample();
                openingRead = true;
            }
            if (!aRead && since >= kLoadSeconds) {
                a = process.sample();
                aRead = true;
            }
            // The menu is the second state loaded after the logo's.
            if (fromLogo && menuOpened.wall == 0 && process.logCount("loading done") >= 2) {
                menuOpened = process.sample();
            }
            if (fromLogo && menuOpened.wall > 0 && !menuRead && now - menuOpened.wall >= kOpeningSeconds) {
                menuOpening = process.sample();
                menuRead = true;
            }
            const bool menuWaited = !fromLogo || menuRead || since >= kMenuLimitSeconds;
            if (aRead && startCpu >= 0 && openingRead && logoCpu >= 0 && menuWaited &&
                now - a.wall >= kMeasureSeconds) {
                break;
            }
            sleepSeconds(0.01);
        }
        Sample b = process.sample();
        double wall = b.wall - a.wall;
        double cpu = b.processCpu - a.processCpu;
        double frames = b.gl.frames - a.gl.frames;
        state.counters["cores"] = cpu / wall;
        state.counters["main_cores"] = (b.threads.main - a.threads.main) / wall;
        state.counters["raster_cores"] = (b.threads.raster - a.threads.raster) / wall;
        state.counters["other_cores"] = (b.threads.other - a.threads.other) / wall;
        state.counters["start_cpu_s"] = startCpu;
        if (*startState) {
            state.counters["opening_cores"] = (opening.processCpu - opened.processCpu) / (opening.wall - opened.wall);
            state.counters["opening_presents_per_s"] =
                (opening.gl.presents - opened.gl.presents) / (opening.wall - opened.wall);
        } else {
            state.counters["logo_cpu_s"] = logoCpu;
            if (menuRead) {
                const double menuWall = menuOpening.wall - menuOpened.wall;
                state.counters["menu_cores"] = (menuOpening.processCpu - menuOpened.processCpu) / menuWall;
                state.counters["menu_presents_per_s"] = (menuOpening.gl.presents - menuOpened.gl.presents) / menuWall;
                state.counters["menu_s"] = menuOpened.wall - process.started();
            }
            // What a fade frame of the logo costs, whatever the machine's load lets it show.
            if (start.firstFrame >= 0 && menuOpened.wall > 0 && menuOpened.gl.presents > opened.gl.presents) {
                state.counters["logo_ms_per_present"] = (menuOpened.processCpu - opened.processCpu) /
                                                        (menuOpened.gl.presents - opened.gl.presents) * 1e3;
            }
        }
        state.counters["rss_mb"] = statusMegabytes(process.pid(), "VmRSS");
        state.counters["anon_mb"] = statusMegabytes(process.pid(), "RssAnon");
        state.counters["file_mb"] = statusMegabytes(process.pid(), "RssFile");
        if (b.gl.memoryRead) {
            constexpr double kMegabyte = 1024.0 * 1024.0;
            const double anon = statusMegabytes(process.pid(), "RssAnon");
            const double heap = b.gl.heap / kMegabyte;
            state.counters["textures_mb"] = b.gl.textures / kMegabyte;
            state.counters["targets_mb"] = b.gl.targets / kMegabyte;
            state.counters["sound_mb"] = b.gl.sound / kMegabyte;
            state.counters["heap_mb"] =
                std::max(0.0, heap - (b.gl.textures + b.gl.targets + b.gl.sound) / kMegabyte);
            state.counters["unheaped_mb"] = std::max(0.0, anon - heap);
        }
        if (b.gl.read && a.gl.read && frames > 0) {
            double drawn = b.gl.countedFrames - a.gl.countedFrames;
            double pixels = double(b.gl.width) * double(b.gl.height);
            state.counters["cpu_ms_per_frame"] = cpu / frames * 1e3;
            state.counters["game_ms_per_frame"] =
                ((b.mainCpu - a.mainCpu) - (b.gl.glCpuSeconds - a.gl.glCpuSeconds)) / frames * 1e3;
            state.counters["presents_per_s"] = (b.gl.presents - a.gl.presents) / wall;
            state.counters["frames_per_s"] = frames / wall;
            if (drawn > 0 && pixels > 0) {
                state.counters["fragments_per_pixel"] = (b.gl.fragments - a.gl.fragments) / drawn / pixels;
            }
            state.counters["first_frame_s"] = start.firstFrame;
            if (start.takesInput >= 0) {
                state.counters["input_s"] = start.takesInput;
            }
            state.SetIterationTime(wall / frames);
        } else {
            state.SetIterationTime(wall);
        }
    }
}

BENCHMARK_CAPTURE(BM_GameFrame, logo, "", false)->Iterations(1)->Repetitions(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameFrame, whole_logo, "", false, true)->Iterations(1)->Repetitions(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameFrame, baseline_logo, "", true)->Iterations(1)->Repetitions(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameFrame, map, "StartMapState", false)->Iterations(1)->Repetitions(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameFrame, whole_map, "StartMapState", false, true)->Iterations(1)->Repetitions(3)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameFrame, baseline_map, "StartMapState", true)->Iterations(1)->Repetitions(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameFrame, level, "StartGameState", false)->Iterations(1)->Repetitions(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameFrame, whole_level, "StartGameState", false, true)->Iterations(1)->Repetitions(3)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameFrame, baseline_level, "StartGameState", true)->Iterations(1)->Repetitions(3)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
