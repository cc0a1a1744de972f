// Full-screen video sequences (cut-scenes): a queue of up to eight videos
// played one after another in place of the game's frame, each with an
// optional sound track, timed subtitles and a clickable skip caption in the
// window's top-right corner.
#pragma once

#include "color.h"
#include "rect.h"
#include "singleton.h"
#include "ui/ui_font_manager.h"
#include "vector2.h"

#include <mutex>
#include <string>
#include <vector>

namespace KX {

class Sprite;
class UIFont;
class VideoSurface;

struct Subtitle {
    std::wstring text; // empty: nothing to show
    float start = 0.0f;
    float end = 0.0f;
    Rect rect;
    bool laidOut = false;
    Vector2<float> boxSize;
    Vector2<float> boxPosition;
};

struct SubtitleTrack {
    std::vector<Subtitle> items;
    float time = 0.0f; // the surface's playback time at the last draw
    Vector2<float> basePosition;
    Vector2<float> areaSize;
    // One reference, handed over with the entry and given back once when it closes.
    UIFont* font = nullptr;
    // Used when useStyle is set (its font is not: the track's font draws).
    FontPreset style;
    bool useStyle = false;
};

struct VideoPlayerEntry {
    std::string videoName;
    std::string soundName; // empty for a silent video
    SubtitleTrack subtitles;
    VideoSurface* surface = nullptr;
    int soundId = 0;
    int channel = 0;
    // The caption's style; its font stays the caller's.
    FontPreset skipStyle;
    std::wstring skipText;
    Vector2<float> skipPosition;
    Vector2<float> skipBoxSize;
    Vector2<float> frameSize;
};

class VideoPlayer : public Singleton<VideoPlayer> {
public:
    static constexpr int kMaxEntries = 8;

    VideoPlayer();
    ~VideoPlayer() override;

    // Appends a video to the queue; false when eight are queued already.
    // Names longer than 63 bytes are refused as well (the file system has no
    // such names). On success the player owns the subtitle font's reference.
    bool queueVideo(const VideoPlayerEntry& entry);

    // Once per frame while the application is active.
    void update();
    // In place of the application's frame while the queue is not empty.
    void renderFrame();

    int getCount();
    int getCurrent();
    bool isPlaying() { return getCount() > 0; }
    VideoPlayerEntry& getEntry(int index) { return mEntries[index]; }
    Color getCaptionColour() const { return mCaptionColour; }
    bool isHovering() const { return mHover; }
    void setOverlay(Sprite* overlay) { mOverlay = overlay; }
    std::recursive_mutex& getMutex() { return mMutex; }

    // Closes the playing entry and moves the later ones up.
    void skipCurrent();
    // Places the skip caption's box and decides whether the pointer (in
    // virtual units) is strictly inside it; the fit is the window's.
    void placeSkipBox(VideoPlayerEntry& entry, const Vector2<float>& mouse, const Vector2<float>& fitOffset,
                      float fitScale, float virtualWidth);

    // The first item shown at a time: start <= time < end; null when none.
    static Subtitle* findSubtitle(SubtitleTrack& track, float time);
    // The box of a laid-out text: at least the area, grown up and to the left
    // from the area's bottom-right corner when the text is larger.
    static void placeSubtitleBox(Subtitle& item, const Vector2<float>& basePosition, const Vector2<float>& areaSize);
    // The caption colour while hovering: each byte scaled by 0.85 in 1/256 steps.
    static Color hoverColour(Color colour);

private:
    void openEntry(VideoPlayerEntry& entry);
    void closeEntry(VideoPlayerEntry& entry);
    void removeFront();
    void closeAll();
    void fitToScreen(VideoPlayerEntry& entry);
    void handleInput(VideoPlayerEntry* entry);
    void drawEntry(VideoPlayerEntry& entry);
    void layoutSubtitle(SubtitleTrack& track, Subtitle& item);
    void drawSubtitles(SubtitleTrack& track);
    void drawSkipCaption(VideoPlayerEntry& entry);

    VideoPlayerEntry mEntries[kMaxEntries];
    int mCount = 0;
    int mCurrent = -1;
    Sprite* mOverlay = nullptr;
    std::recursive_mutex mMutex;
    Color mCaptionColour{0xFFFFFFFFu};
    bool mHover = false;
};

} // namespace KX
