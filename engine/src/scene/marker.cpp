/*
 * Plays frame spans of scene nodes as one group and tells listeners when the group ends. Entries
 * are owned by the marker. play sets each node's start time and direction and gives ranged entries
 * a timer. update adds elapsed time, restarts looped spans, stops and pins ended ones, and once no
 * non-looped entry remains, sets Finished and notifies listeners. Markers and listeners hold lists
 * of each other, kept in step by add/removeListener and both destructors so neither calls into a
 * freed object. A from or to of -1 means that end is open.
 */
#include "scene/marker.h"

#include "animationeditor/scene_node_animation.h"
#include "scene/scene_node.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace AE {

namespace {

float frameTime(const MarkerPlayItem* item) { return item->mNode->mAnimation->mFrameTime; }

} // namespace

namespace {

// Removes only the first match and reports whether one was found.
template <class T>
bool eraseFirst(std::vector<T*>& list, T* value) {
    auto found = std::find(list.begin(), list.end(), value);
    if (found == list.end()) {
        return false;
    }
    list.erase(found);
    return true;
}

} // namespace

MarkerListener::~MarkerListener() {
    // Iterates a copy because removeListener erases from mMarkers.
    std::vector<Marker*> markers = mMarkers;
    for (Marker* marker : markers) {
        marker->removeListener(this);
    }
}

Marker::~Marker() {
    for (MarkerListener* listener : mListeners) {
        eraseFirst(listener->mMarkers, this);
    }
    for (MarkerPlayItem* item : mItems) {
        // Entries are owned here, so their nodes are stopped recursively before being freed.
        item->mNode->setPlaying(false, true);
        delete item;
    }
}

void Marker::addItem(ISceneNode* node, int from, int to, bool recursive, bool looped) {
    if (node == nullptr) {
        return;
    }
    // One entry per node. A second add for the same node is ignored even with a different span.
    for (const MarkerPlayItem* item : mItems) {
        if (item->mNode == node) {
            return;
        }
    }
    MarkerPlayItem* item = new MarkerPlayItem();
    item->mNode = node;
    item->mFrom = from;
    item->mTo = to;
    item->mRecursive = recursive;
    item->mLooped = looped;
    item->mTimer = 0.0f;
    item->mLeft = 0.0f;
    mItems.push_back(item);
}

void Marker::removeNode(ISceneNode* node) {
    size_t i = 0;
    while (i < mItems.size()) {
        // The index advances only when nothing was erased, since erasing shifts the next entry
        // into slot i.
        if (node->isSelfOrAncestorOf(mItems[i]->mNode)) {
            delete mItems[i];
            mItems.erase(mItems.begin() + long(i));
        } else {
            ++i;
        }
    }
}

void Marker::play(bool restart) {
    // A restart or a stopped marker starts from scratch, and any other state resumes.
    if (restart || mState == Stopped) {
        mElapsed = 0.0f;
        for (MarkerPlayItem* item : mItems) {
            item->mTimer = 0.0f;
            ISceneNode* node = item->mNode;
            float ft = frameTime(item);
            bool rec = item->mRecursive;
            // An open end with a start only seeks and plays without a timer. Both ends -1 leaves
            // the node untouched with timer 0.
            if (item->mTo != -1) {
                float t0 = node->mAnimation->mTime;
                node->stop(rec);
                if (item->mFrom == -1) {
                    node->setTime(t0, rec);
                    float target = float(item->mTo) * ft;
                    node->playDirected(target < t0, rec);
                    // For example, frame time 0.04, to 50 and current time 3.0 give target 2.0,
                    // reverse play and a 1.0 s timer.
                    item->mTimer = std::fabs(target - t0);
                } else {
                    node->setTime(float(item->mFrom) * ft, rec);
                    if (item->mFrom != item->mTo) {
                        node->playDirected(item->mTo < item->mFrom, rec);
                        // For example, from 10 to 30 at 0.04 gives a 0.8 s timer. Equal ends only
                        // seek.
                        item->mTimer = float(std::abs(item->mTo - item->mFrom)) * ft;
                    }
                }
            } else if (item->mFrom != -1) {
                node->setTime(float(item->mFrom) * ft, rec);
                node->play(rec);
            }
            // A looped entry's first span is the whole timer.
            item->mLeft = item->mTimer;
        }
    } else {
        for (MarkerPlayItem* item : mItems) {
            ISceneNode* node = item->mNode;
            bool rec = item->mRecursive;
            // Entries already finished are not restarted on resume.
            if (item->mTo != -1 && item->mTimer == -1.0f) {
                continue;
            }
            float ft = frameTime(item);
            if (item->mFrom == item->mTo) {
                node->setTime(float(item->mFrom) * ft, rec);
                continue;
            }
            bool reverse = false;
            if (item->mFrom == -1) {
                // With no start frame, the direction is decided again from the node's current
                // time.
                reverse = float(item->mTo) * ft < node->mAnimation->mTime;
            } else if (item->mTo != -1) {
                reverse = item->mTo < item->mFrom;
            }
            node->playDirected(reverse, rec);
        }
    }
    mState = Playing;
}

void Marker::stop(bool all) {
    for (MarkerPlayItem* item : mItems) {
        if (all || (item->mTo != -1 && !item->mLooped)) {
            item->mNode->setPlaying(false, item->mRecursive);
        }
    }
    // play zeroes elapsed, so stopping before any update gives Stopped rather than Paused.
    mState = mElapsed != 0.0f ? Paused : Stopped;
}

void Marker::finish() {
    for (MarkerPlayItem* item : mItems) {
        if (!item->mLooped && item->mTo != -1) {
            item->mNode->setTime(float(item->mTo) * frameTime(item), item->mRecursive);
            item->mNode->pause(item->mRecursive);
            // A timer of -1 makes update skip the entry. The marker's state is left unchanged.
            item->mTimer = -1.0f;
        }
    }
}

void Marker::setTime(float t) {
    for (MarkerPlayItem* item : mItems) {
        item->mNode->setTime(t, item->mRecursive);
    }
}

float Marker::getDuration() const {
    float longest = 0.0f;
    bool first = true;
    for (const MarkerPlayItem* item : mItems) {
        float d = 0.0f;
        const SceneNodeAnimation& track = *item->mNode->mAnimation;
        if (item->mTo != -1) {
            // For an open-start entry this measures from frame -1.
            d = float(item->mTo - item->mFrom) * track.mFrameTime;
        } else if (!track.mKeyFrames.empty()) {
            // Entries with no end last until their track's last key frame. An empty list returns
            // 0.
            d = float(uint32_t(track.mKeyFrames.back())) * track.mFrameTime;
        }
        if (first || d > longest) {
            longest = d;
            first = false;
        }
    }
    return longest;
}

float Marker::getSpanTime() const {
    if (mItems.empty()) {
        return -1.0f;
    }
    bool any = false;
    int highest = 0;
    int lowest = 0;
    for (const MarkerPlayItem* item : mItems) {
        // Only entries with both ends count. For example, spans 10 to 30 and 40 to 20 give 40 - 10
        // = 30 frames.
        if (item->mFrom == -1 || item->mTo == -1) {
            continue;
        }
        int hi = item->mFrom > item->mTo ? item->mFrom : item->mTo;
        int lo = item->mFrom < item->mTo ? item->mFrom : item->mTo;
        if (!any || hi > highest) {
            highest = hi;
        }
        if (!any || lo < lowest) {
            lowest = lo;
        }
        any = true;
    }
    if (!any) {
        return -1.0f;
    }
    // Every counted entry is assumed to share the first entry's frame time.
    return float(highest - lowest) * frameTime(mItems.front());
}

void Marker::addListener(MarkerListener* listener) {
    // Null and duplicate listeners are ignored, and a new one is linked on both sides.
    if (listener == nullptr || std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end()) {
        return;
    }
    mListeners.push_back(listener);
    listener->mMarkers.push_back(this);
}

void Marker::removeListener(MarkerListener* listener) {
    if (eraseFirst(mListeners, listener)) {
        eraseFirst(listener->mMarkers, this);
    }
}

void Marker::update(float dt) {
    // Reentrant calls, such as from a listener callback, return immediately.
    if (mUpdating || mState == Stopped) {
        return;
    }
    mUpdating = true;
    mElapsed += dt;
    bool running = false;
    for (size_t i = 0; i < mItems.size(); ++i) {
        MarkerPlayItem* item = mItems[i];
        // Open-ended and finished entries neither run nor hold the marker open.
        if (item->mTo == -1 || item->mTimer < 0.0f) {
            continue;
        }
        // Looped entries never count, so a marker of only looped entries finishes on its first
        // update while still looping afterwards.
        if (mElapsed < item->mTimer && !item->mLooped) {
            running = true;
        }
        ISceneNode* node = item->mNode;
        if (mState == Paused && !node->mPlaying) {
            // A paused entry keeps its remaining time.
            item->mTimer += dt;
            continue;
        }
        if (item->mFrom == item->mTo) {
            continue;
        }
        if (item->mLooped) {
            item->mLeft -= dt;
            if (item->mLeft <= 0.0f) {
                // The next span starts where this one ended, not at this
                // update: the node jumps back by the overshoot and the timer
                // keeps the same phase, so node and timer reach the end
                // together. An update longer than a span skips whole spans.
                float span = float(std::abs(item->mTo - item->mFrom)) * frameTime(item);
                // For example, span 1.0 and mLeft -0.3 give overshoot 0.3, leaving 0.7. An mLeft
                // of -2.3 gives the same result.
                float overshoot = span > 0.0f ? std::fmod(-item->mLeft, span) : 0.0f;
                item->mLeft = span - overshoot;
                item->mTimer = mElapsed + item->mLeft;
                // A reversed span runs down from mFrom, so the offset is subtracted.
                if (item->mFrom > item->mTo) {
                    overshoot = -overshoot;
                }
                node->setTime(float(item->mFrom) * frameTime(item) + overshoot, item->mRecursive);
                // Applies the new time at once rather than waiting for the next frame.
                node->update(0.0f);
            }
        } else if (mElapsed >= item->mTimer && mState == Playing) {
            node->setPlaying(false, item->mRecursive);
            // Only a Playing marker ends entries, so a paused one keeps entries that are past
            // their timer.
            node->setTime(float(item->mTo) / node->mAnimation->mFps, item->mRecursive);
            item->mTimer = -1.0f;
        }
    }
    if (mState == Playing && !running) {
        // The state is set before the calls, so a listener may play the marker again.
        mState = Finished;
        // Listeners may register or drop others while being called: the ones
        // added now wait for the next finish, the ones dropped (or destroyed)
        // now are not called.
        std::vector<MarkerListener*> listeners = mListeners;
        for (MarkerListener* listener : listeners) {
            if (std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end()) {
                listener->onMarkerFinished(this);
            }
        }
    }
    mUpdating = false;
}

} // namespace AE
