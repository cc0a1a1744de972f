// One application state of the game (logo, intro, main menu, map, credits, a
// level). A state loads its resources on the main thread or, when it asks
// for it, as a job on a worker thread while the loading screen shows.
#pragma once

#include <atomic>

namespace M3 {

struct AppInputEvent;

class IAppState {
public:
    IAppState() = default;
    virtual ~IAppState() = default;

    IAppState(const IAppState&) = delete;
    IAppState& operator=(const IAppState&) = delete;

    // "LogoState", "IntroState", "MainMenuState", "MapState", "AuthorsState", "GameState".
    virtual const char* getName() const = 0;
    virtual void update(float dt) { (void)dt; }
    virtual void render() {}
    // Builds the state's resources; frees them again.
    virtual void load() {}
    virtual void unload() {}
    // The state became current and is loaded; another state replaced it.
    virtual void onActivate() {}
    virtual void onDeactivate() {}
    virtual void onInput(AppInputEvent& event) { (void)event; }

    // Activates at once when loaded; otherwise loads first, on a job when
    // mLoadInThread is set (load and activation then run on the job's thread).
    void activate();
    // load, onActivate, then marks the state loaded.
    void loadingThreadFunc();

    bool isLoaded() const { return mLoaded.load(std::memory_order_acquire); }
    void setLoaded(bool loaded) { mLoaded.store(loaded, std::memory_order_release); }

    // Written by the loading job's thread, read by the main thread.
    std::atomic<bool> mLoaded{false};
    bool mLoadInThread = false;
};

} // namespace M3
