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
//   rss_mb              resident memory at the end
//   first_frame_s       from start to the first frame
// GLINTMOOR_BENCH_BASELINE may name another glintmoor binary (with its media
// folder beside it): it runs as the "baseline" variants, side by side with this
// build's, for its CPU per second and memory (an older build may write no
// frame figures).
#include <benchmark/benchmark.h>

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

double residentMegabytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0.0;
}

struct GlFigures {
    bool read = false;
    double frames = 0, presents = 0, fragments = 0, countedFrames = 0, glCpuSeconds = 0;
    int width = 0, height = 0;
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
    }
    return f;
}

struct Sample {
    double wall, processCpu, mainCpu;
    GlFigures gl;
};

class GameProcess {
public:
    GameProcess(const std::string& game, const char* state) {
        char pattern[] = "/tmp/bench_game_frame.XXXXXX";
        const char* made = mkdtemp(pattern);
        mFolder = made ? made : "";
        mFigures = mFolder + "/figures";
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
            FILE* quiet = freopen("/dev/null", "w", stderr);
            (void)quiet;
            execl(game.c_str(), game.c_str(), state, static_cast<char*>(nullptr));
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
                statCpuSeconds(proc + "/task/" + std::to_string(mPid) + "/stat"), readFigures(mFigures)};
    }
    // Seconds from start to the first frame, or a negative value.
    double waitForFirstFrame(double limit) const {
        while (monotonicSeconds() - mStarted < limit && running()) {
            GlFigures f = readFigures(mFigures);
            if (f.read && f.frames > 0) {
                return monotonicSeconds() - mStarted;  // within the GL layer's 0.2 s of writing
            }
            sleepSeconds(0.02);
        }
        return -1.0;
    }
    double started() const { return mStarted; }
    pid_t pid() const { return mPid; }

private:
    std::string mFolder;
    std::string mFigures;
    double mStarted = 0;
    pid_t mPid = -1;
};

void BM_GameFrame(benchmark::State& state, const char* startState, bool baseline) {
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
        GameProcess process(game, startState);
        double firstFrame = process.waitForFirstFrame(kLoadSeconds);
        double settle = kLoadSeconds - (monotonicSeconds() - process.started());
        if (settle > 0) {
            sleepSeconds(settle);
        }
        if (!process.running()) {
            state.SkipWithError("the game stopped");
            return;
        }
        Sample a = process.sample();
        sleepSeconds(kMeasureSeconds);
        Sample b = process.sample();
        double rss = residentMegabytes(process.pid());
        double wall = b.wall - a.wall;
        double cpu = b.processCpu - a.processCpu;
        double frames = b.gl.frames - a.gl.frames;
        state.counters["cores"] = cpu / wall;
        state.counters["rss_mb"] = rss;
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
            state.counters["first_frame_s"] = firstFrame;
            state.SetIterationTime(wall / frames);
        } else {
            state.SetIterationTime(wall);
        }
    }
}

BENCHMARK_CAPTURE(BM_GameFrame, map, "StartMapState", false)->Iterations(1)->Repetitions(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameFrame, baseline_map, "StartMapState", true)->Iterations(1)->Repetitions(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameFrame, level, "StartGameState", false)->Iterations(1)->Repetitions(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameFrame, baseline_level, "StartGameState", true)->Iterations(1)->Repetitions(3)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
