/*
 * Plays a fixed-size queue of full-screen videos, each with an optional sound, timed subtitles and
 * a clickable skip caption. update handles the mouse over the skip box, opens the front entry when
 * none is current, refits it to the screen and drops it once it has ended or failed to open.
 * renderFrame draws the current entry and presents the frame. Playback always runs from slot 0,
 * and removing an entry shifts the rest down. The mutex is recursive because update reaches
 * skipCurrent, which locks it again.
 */
#include "video_player.h"

#include "application.h"
#include "input_manager.h"
#include "mouse_device.h"
#include "render_system_dx8.h"
#include "screen_fit.h"
#include "sound_system/sound_manager.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "ui/ui_font.h"
#include "video_surface.h"
#include "video_surface_streamer.h"

#include "kx_d3d8.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace KX {

namespace {

// Longer video or sound names are refused by queueVideo.
constexpr size_t kMaxNameLength = 63;
// The skip box's distance from the right and top edges, in virtual screen units.
constexpr float kSkipMargin = 64.0f;

} // namespace

VideoPlayer::VideoPlayer() = default;

// Every queued entry is closed, giving back its surface, sound and font, before the overlay sprite
// is released.
VideoPlayer::~VideoPlayer() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    closeAll();
    if (mOverlay) {
        SpriteManager<Sprite>::checkInstance()->releaseSprite(mOverlay);
        mOverlay = nullptr;
    }
}

// Refuses without touching the queue when it is full, when the video name is empty, or when either
// name is too long.
bool VideoPlayer::queueVideo(const VideoPlayerEntry& entry) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mCount >= kMaxEntries || entry.videoName.empty() || entry.videoName.size() > kMaxNameLength ||
        entry.soundName.size() > kMaxNameLength) {
        return false;
    }
    VideoPlayerEntry& slot = mEntries[mCount++];
    slot = entry;
    // What the player fills in itself starts empty.
    slot.surface = nullptr;
    slot.soundId = 0;
    slot.channel = 0;
    for (Subtitle& item : slot.subtitles.items) {
        item.laidOut = false;
    }
    return true;
}

int VideoPlayer::getCount() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mCount;
}

int VideoPlayer::getCurrent() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mCurrent;
}

// All sounds are stopped first. A surface that fails to open is left null, and the next update
// removes the entry. The sound is reused if already acquired, or else loaded at full volume. It
// plays only with a nonzero id, and channel 0 means nothing is playing.
void VideoPlayer::openEntry(VideoPlayerEntry& entry) {
    SoundManager* sounds = SoundManager::instance();
    if (sounds) {
        sounds->stopAllSounds();
    }
    entry.surface = VideoSurfaceStreamer::checkInstance()->createSurface(entry.videoName);
    if (entry.surface) {
        entry.frameSize = entry.surface->getSize();
        fitToScreen(entry);
    }
    if (entry.soundName.empty() || !sounds) {
        return;
    }
    entry.soundId = sounds->acquireSound(entry.soundName);
    if (entry.soundId == 0) {
        SoundDesc desc;
        desc.name = entry.soundName;
        desc.volume = 1.0f;
        entry.soundId = sounds->loadSound(desc);
    }
    if (entry.soundId != 0) {
        entry.channel = sounds->playSoundId(entry.soundId);
    }
}

void VideoPlayer::closeEntry(VideoPlayerEntry& entry) {
    // The pointer is cleared with the release, so that no later close (the
    // queue shifting, shut-down) can give the reference back a second time.
    if (entry.subtitles.font) {
        if (UIFontManager* fonts = UIFontManager::instance()) {
            fonts->releaseFont(entry.subtitles.font);
        }
        entry.subtitles.font = nullptr;
    }
    entry.subtitles.items.clear();
    // Without a streamer, the surface is deleted directly.
    if (entry.surface) {
        if (VideoSurfaceStreamer* streamer = VideoSurfaceStreamer::instance()) {
            streamer->destroySurface(entry.surface);
        } else {
            delete entry.surface;
        }
        entry.surface = nullptr;
    }
    if (entry.channel != 0) {
        if (SoundManager* sounds = SoundManager::instance()) {
            sounds->stopSound(entry.channel);
        }
        entry.channel = 0;
    }
}

// Callers must ensure at least one entry. With A, B and C queued, A is closed, B and C move to
// slots 0 and 1, slot 2 is reset and the count becomes 2. A current index of -1 makes the next
// update open B.
void VideoPlayer::removeFront() {
    closeEntry(mEntries[0]);
    for (int i = 1; i < mCount; ++i) {
        mEntries[i - 1] = std::move(mEntries[i]);
    }
    mEntries[mCount - 1] = VideoPlayerEntry();
    --mCount;
    mCurrent = -1;
}

// Does nothing when no entry has been opened yet.
void VideoPlayer::skipCurrent() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mCurrent < 0 || mCount == 0) {
        return;
    }
    // Entries always play from the front of the queue.
    removeFront();
}

// Takes no lock of its own; the destructor holds it.
void VideoPlayer::closeAll() {
    for (int i = 0; i < mCount; ++i) {
        closeEntry(mEntries[i]);
        mEntries[i] = VideoPlayerEntry();
    }
    mCount = 0;
    mCurrent = -1;
}

// Runs on every update, so a change of screen settings is followed. For example, a fit of 800x600
// at (0,0) makes the surface 802x602 at (-1,-1).
void VideoPlayer::fitToScreen(VideoPlayerEntry& entry) {
    if (!entry.surface) {
        return;
    }
    const ScreenFitSettings settings = currentScreenFitSettings();
    Vector2<float> size;
    Vector2<float> offset;
    float scale = 1.0f;
    computeScreenFit(entry.frameSize, Vector2<float>(float(settings.width), float(settings.height)), 0, 1.0f, 1.33f,
                     size, offset, scale);
    // One unit more on every side hides the filtered edge of the frame.
    entry.surface->setSize(Vector2<float>(size.x + 2.0f, size.y + 2.0f));
    entry.surface->setPosition(Vector2<float>(offset.x - 1.0f, offset.y - 1.0f));
}

// The box is right-aligned at the virtual width, corrected by the fit offset divided by the scale;
// a scale of 0 or below counts as 1. For example, width 1024, a box 100 wide, offset (0,0) and
// scale 1 give (860,64). Hover excludes the box's edges.
void VideoPlayer::placeSkipBox(VideoPlayerEntry& entry, const Vector2<float>& mouse, const Vector2<float>& fitOffset,
                               float fitScale, float virtualWidth) {
    const float s = fitScale > 0.0f ? fitScale : 1.0f;
    entry.skipPosition = Vector2<float>(virtualWidth - kSkipMargin - entry.skipBoxSize.x + fitOffset.x / s,
                                        kSkipMargin - fitOffset.y / s);
    const Vector2<float>& p = entry.skipPosition;
    mHover = p.x < mouse.x && mouse.x < p.x + entry.skipBoxSize.x && p.y < mouse.y && mouse.y < p.y + entry.skipBoxSize.y;
}

// The mouse position is converted to virtual coordinates and stored back on the mouse. A left or
// right press over the box skips the entry.
void VideoPlayer::handleInput(VideoPlayerEntry* entry) {
    if (!entry) {
        return;
    }
    InputManager* input = InputManager::instance();
    MouseDevice* mouse = input ? input->getMouse() : nullptr;
    if (!mouse) {
        return;
    }
    windowToVirtual(mouse->getX(), mouse->getY(), mouse->mVirtualX, mouse->mVirtualY);
    Vector2<float> size;
    Vector2<float> offset;
    float scale = 1.0f;
    getScreenFit(size, offset, scale);
    placeSkipBox(*entry, Vector2<float>(float(mouse->mVirtualX), float(mouse->mVirtualY)), offset, scale,
                 float(currentScreenFitSettings().width));
    if (mHover && (mouse->isLeftPressed() || mouse->isRightPressed())) {
        skipCurrent();
    }
}

void VideoPlayer::update() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Input is handled before an entry is opened, so the first update of each video sees no
    // current entry.
    handleInput(mCurrent >= 0 && mCurrent < mCount ? &mEntries[mCurrent] : nullptr);
    if (mCount <= 0) {
        return;
    }
    if (mCurrent < 0) {
        mCurrent = 0;
        openEntry(mEntries[0]);
    }
    VideoPlayerEntry& entry = mEntries[mCurrent];
    fitToScreen(entry);
    // A surface that failed to open counts as finished.
    if (!entry.surface || entry.surface->isEnded()) {
        // A missing or finished video gives way to the next on the next update.
        removeFront();
    }
}

// The first item whose half-open span [start, end) holds the time wins, so among overlapping items
// the earlier one in the list is chosen.
Subtitle* VideoPlayer::findSubtitle(SubtitleTrack& track, float time) {
    for (Subtitle& item : track.items) {
        if (item.start <= time && time < item.end) {
            return &item;
        }
    }
    return nullptr;
}

// The box is at least the area's size. Any excess moves it up and left, so it stays anchored at
// the area's bottom-right. For example, an area of 400x50 at (100,500) and text 450x80 give a
// 450x80 box at (50,470).
void VideoPlayer::placeSubtitleBox(Subtitle& item, const Vector2<float>& basePosition,
                                   const Vector2<float>& areaSize) {
    const float width = item.rect.right - item.rect.left;
    const float height = item.rect.bottom - item.rect.top;
    item.boxSize = Vector2<float>(std::max(areaSize.x, width), std::max(areaSize.y, height));
    item.boxPosition =
        Vector2<float>(basePosition.x - (item.boxSize.x - areaSize.x), basePosition.y - (item.boxSize.y - areaSize.y));
    item.laidOut = true;
}

// Each channel, alpha included, is multiplied by 217/256, so 255 becomes 216 and 100 becomes 84.
Color VideoPlayer::hoverColour(Color colour) {
    const uint32_t m = 216; // the byte of 0.85
    auto scale = [](uint32_t c) { return uint8_t(((m + 1) * c) >> 8); };
    return Color::fromBytes(scale(colour.r()), scale(colour.g()), scale(colour.b()), scale(colour.a()));
}

// Without a style, layout uses word wrap, alignment 1 on both axes and zero coefficients.
// queueVideo clears laidOut, so each subtitle is laid out once after it is queued.
void VideoPlayer::layoutSubtitle(SubtitleTrack& track, Subtitle& item) {
    const FontPreset& style = track.style;
    const bool useStyle = track.useStyle;
    item.rect = track.font->layoutText(track.basePosition, item.text, useStyle ? style.wordWrap : true,
                                       useStyle ? style.halign : 1, useStyle ? style.valign : 1,
                                       useStyle ? style.xcoeff : 0.0f, useStyle ? style.ycoeff : 0.0f,
                                       track.areaSize.x, track.areaSize.y);
    placeSubtitleBox(item, track.basePosition, track.areaSize);
}

void VideoPlayer::drawSubtitles(SubtitleTrack& track) {
    Subtitle* item = findSubtitle(track, track.time);
    // The font check comes before layout, because layout draws on the font.
    if (!item || item->text.empty() || !track.font) {
        return;
    }
    if (!item->laidOut) {
        layoutSubtitle(track, *item);
    }
    const FontPreset& style = track.style;
    const bool useStyle = track.useStyle;
    // The colour is set on the font object itself before each draw.
    track.font->colour = useStyle ? style.color : Color(0xFFFFFFFFu);
    track.font->drawText(Rect(), item->boxPosition, item->text, useStyle ? style.wordWrap : true,
                         useStyle ? style.halign : 1, useStyle ? style.valign : 1, useStyle ? style.xcoeff : 0.0f,
                         useStyle ? style.ycoeff : 0.0f, false, true, item->boxSize.x, item->boxSize.y);
}

void VideoPlayer::drawSkipCaption(VideoPlayerEntry& entry) {
    const FontPreset& style = entry.skipStyle;
    const Color colour = mHover ? hoverColour(style.color) : style.color;
    // The colour is recorded even when no font is set.
    mCaptionColour = colour;
    if (!style.font) {
        return;
    }
    style.font->colour = colour;
    style.font->drawText(Rect(), entry.skipPosition, entry.skipText, style.wordWrap, style.halign, style.valign,
                         style.xcoeff, style.ycoeff, false, true, 0.0f, 0.0f);
}

// The video is drawn first, then the overlay, the subtitles and the skip caption on top. The
// subtitle time is taken from the surface's playback position.
void VideoPlayer::drawEntry(VideoPlayerEntry& entry) {
    if (!entry.surface) {
        return;
    }
    entry.surface->draw();
    if (mOverlay) {
        mOverlay->updateVertices();
        mOverlay->draw();
    }
    entry.subtitles.time = entry.surface->getCurrentTime();
    drawSubtitles(entry.subtitles);
    drawSkipCaption(entry);
}

void VideoPlayer::renderFrame() {
    RenderSystem* renderSystem = RenderSystem::instance();
    if (!renderSystem) {
        return;
    }
    // The lock is taken only after the render system is known to exist.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mCurrent < 0 || mCurrent >= mCount) {
        return;
    }
    renderSystem->beginFrame();
    drawEntry(mEntries[mCurrent]);
    renderSystem->endFrame();
    RenderDeviceDX8* device = renderSystem->getDevice();
    if (device && device->device &&
        device->device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) {
        // A lost device is only flagged here.
        renderSystem->setDeviceLost(true);
    }
    // The 16 ms sleep keeps this loop to about 60 frames a second at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
}

} // namespace KX
