// A named play list stored with a scene node: each entry plays a frame span of
// a node of the owner's subtree; listeners hear when the whole list finished.
#pragma once

#include <string>
#include <vector>

namespace AE {

class ISceneNode;
class Marker;

// Knows the markers it listens to, so that a listener destroyed before them
// is dropped from their lists and never called afterwards.
class MarkerListener {
public:
    MarkerListener() = default;
    // A copy listens to nothing until it is added somewhere itself.
    MarkerListener(const MarkerListener&) {}
    MarkerListener& operator=(const MarkerListener&) { return *this; }
    virtual ~MarkerListener();
    virtual void onMarkerFinished(Marker* marker) { (void)marker; }
    // The number of markers this listener is registered with.
    size_t markerCount() const { return mMarkers.size(); }

private:
    friend class Marker;
    std::vector<Marker*> mMarkers;
};

struct MarkerPlayItem {
    ISceneNode* mNode = nullptr;
    int mFrom = -1;
    int mTo = -1;
    bool mRecursive = false;
    bool mLooped = false;
    float mTimer = 0.0f; // -1 once the entry has finished
    // What is left of a looped entry's current span. The marker's elapsed
    // time grows without bound and loses float precision as it does; the
    // span's end is judged on this small count instead, which runs in step
    // with the node's own track time, so the node is never shown a frame past
    // the span's end before it jumps back.
    float mLeft = 0.0f;
};

class Marker {
public:
    enum State { Playing = 0, Finished = 1, Stopped = 2, Paused = 3 };

    explicit Marker(const std::string& name) : mName(name) {}
    ~Marker();
    Marker(const Marker&) = delete;
    Marker& operator=(const Marker&) = delete;

    void play(bool restart);
    void stop(bool all);
    void finish();
    void setTime(float t);
    float getDuration() const;
    float getSpanTime() const;
    void addListener(MarkerListener* listener);
    void removeListener(MarkerListener* listener);
    void update(float dt);
    void removeNode(ISceneNode* node);
    void addItem(ISceneNode* node, int from, int to, bool recursive, bool looped);

    std::vector<MarkerPlayItem*> mItems;
    std::string mName;
    float mElapsed = 0.0f;
    int mState = Stopped;
    bool mUpdating = false;
    std::vector<MarkerListener*> mListeners;
};

} // namespace AE
