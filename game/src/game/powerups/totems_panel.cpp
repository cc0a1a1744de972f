/*
 * Draws the totem bar and plays each totem's three videos (intro, loop, activation) centred on the
 * bar, driven by the totem manager's listener calls and the panel's own state machine. The
 * constructor loads the config and the scene, fades out the icons of disabled totems and registers
 * with the manager. Each update preloads one totem's videos, advances icon fades, scales the
 * videos during Shrinking and moves Intro and Activation on when their video ends. Each video is a
 * colour surface and an alpha surface joined in a pair, and only the pair of the current state is
 * unpaused.
 */
#include "game/powerups/totems_panel.h"

#include "alpha_video.h"
#include "game/core/board_scene_loader.h"
#include "game/level/match3_game_extension.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"
#include "scene/scene_node.h"
#include "video_surface.h"
#include "video_surface_streamer.h"

#include <cstdio>
#include <mutex>

namespace M3 {

namespace {

// Scene paths of the icons, indexed by totem index; slot 0 has none.
const char* const kIconPaths[TotemsManager::kSlots] = {
    nullptr,
    "/root_group/totem_green_icon",
    "/root_group/totem_blue_icon",
    "/root_group/totem_white_icon",
    "/root_group/totem_yellow_icon",
    "/root_group/totem_red_icon",
    "/root_group/totem_orange_icon",
    "/root_group/totem_purple_icon",
};

// Name prefixes of each totem's video files, indexed like kIconPaths.
const char* const kColourNames[TotemsManager::kSlots] = {nullptr, "green", "blue",   "white",
                                                          "yellow", "red",   "orange", "purple"};

float clampUnit(float value) {
    // Written as !(value > 0) so that NaN also gives 0; -0.2 gives 0 and 1.5 gives 1.
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    return value < 1.0f ? value : 1.0f;
}

void setNodeAlpha(AE::ISceneNode* node, float alpha) {
    if (!node) {
        return;
    }
    // The tint stays white and only alpha changes; the world colour is recomputed from the
    // parent's world colour, or equals the node's own colour at the root.
    node->mColor = KX::Color(1.0f, 1.0f, 1.0f, alpha);
    node->mWorldColor = node->getParent() ? node->mColor * node->getParent()->mWorldColor : node->mColor;
}

KX::Vector2<float> frameSize(KX::VideoSurface* surface) {
    // Zero size without a surface.
    return surface ? surface->getSize() : KX::Vector2<float>();
}

} // namespace

// Shared by save and load; only the last field's result is returned.
template <class Io> int TotemsPanel::Parameters::fields(Io& io) {
    io.field("mRedTotemSurfaceOffset", mRedTotemSurfaceOffset);
    io.field("mGreenTotemSurfaceOffset", mGreenTotemSurfaceOffset);
    io.field("mBlueTotemSurfaceOffset", mBlueTotemSurfaceOffset);
    io.field("mPurpleTotemSurfaceOffset", mPurpleTotemSurfaceOffset);
    io.field("mOrangeTotemSurfaceOffset", mOrangeTotemSurfaceOffset);
    io.field("mYellowTotemSurfaceOffset", mYellowTotemSurfaceOffset);
    return io.field("mWhiteTotemSurfaceOffset", mWhiteTotemSurfaceOffset);
}

int TotemsPanel::Parameters::save(SaveGameOutputSerializer& out) { return fields(out); }

int TotemsPanel::Parameters::load(SaveGameInputSerializer& in) { return fields(in); }

TotemsPanel::TotemsPanel(Match3GameExtension* game) : mGame(game) {
    // Only Shrinking gets a duration, kShrinkDuration, which layoutVideos uses to scale the videos
    // down.
    addState(Idle, 0, 0.0f);
    addState(Intro, 0, 0.0f);
    addState(Loop, 0, 0.0f);
    addState(Activation, 0, 0.0f);
    addState(Shrinking, 1, kShrinkDuration);
    addState(BackToIdle, 0, 0.0f);

    SaveGameInputSerializer in;
    in.loadConfig("totems_panel_config_xml");
    in.loadObject("TotemsPanelParameters", mParameters);

    mScene = loadBoardScene("totems_panel_xml");
    for (int index = 1; index < TotemsManager::kSlots; ++index) {
        mIcons[index] = mScene ? mScene->findByPath(kIconPaths[index]) : nullptr;
        // Icons of totems without an upgrade are faded out over kFadeDuration, so they show as
        // hidden.
        if (mIcons[index] && !TotemsManager::isTotemEnabled(index)) {
            addFade(index, 1.0f, 0.0f, 0.0f);
        }
    }
    // Every video is centred on this bar centre before its offset is added.
    if (AE::ISceneNode* bar = mScene ? mScene->findByPath("/root_group/s_totems_bar_ingame_interface_psd11") : nullptr) {
        const KX::Vector2<float> size = bar->getBoundingSize();
        mBarCentre = KX::Vector2<float>(bar->mPosX + size.x * 0.5f, bar->mPosY + size.y * 0.5f);
    }
    mManager = mGame ? mGame->mTotemsManager : nullptr;
    // Removed again in the destructor, so the manager must outlive the panel.
    if (mManager) {
        mManager->addListener(this);
    }
}

TotemsPanel::~TotemsPanel() {
    if (mManager) {
        mManager->removeListener(this);
    }
    delete mScene;
    for (int index = 1; index < TotemsManager::kSlots; ++index) {
        destroyVideos(index);
    }
}

void TotemsPanel::destroyVideos(int index) {
    // The later videos draw into the first one's frame buffers: they go first.
    for (int set = kVideoSets - 1; set >= 0; --set) {
        destroyVideo(mVideos[set][index]);
    }
}

// Level is clamped to 0..4 and n is printed with two digits; Red, level 6, n 1, alpha gives
// "redtotem_lvl4_01_alpha_ogv". A bad index gives an empty name.
std::string TotemsPanel::videoName(int index, int level, int n, bool alpha) {
    if (index <= 0 || index >= TotemsManager::kSlots) {
        return std::string();
    }
    const int clamped = level < 0 ? 0 : (level > 4 ? 4 : level);
    char name[64];
    std::snprintf(name, sizeof(name), alpha ? "%stotem_lvl%i_%02d_alpha_ogv" : "%stotem_lvl%i_%02d_ogv",
                  kColourNames[index], clamped, n);
    return name;
}

// Zero offset for None and unknown indices.
KX::Vector2<float> TotemsPanel::surfaceOffset(int index) const {
    switch (index) {
    case TotemsManager::Green:
        return mParameters.mGreenTotemSurfaceOffset;
    case TotemsManager::Blue:
        return mParameters.mBlueTotemSurfaceOffset;
    case TotemsManager::White:
        return mParameters.mWhiteTotemSurfaceOffset;
    case TotemsManager::Yellow:
        return mParameters.mYellowTotemSurfaceOffset;
    case TotemsManager::Red:
        return mParameters.mRedTotemSurfaceOffset;
    case TotemsManager::Orange:
        return mParameters.mOrangeTotemSurfaceOffset;
    case TotemsManager::Purple:
        return mParameters.mPurpleTotemSurfaceOffset;
    default:
        return KX::Vector2<float>();
    }
}

const TotemsPanel::Video* TotemsPanel::getVideo(int index, int set) const {
    if (index <= 0 || index >= TotemsManager::kSlots || set < 0 || set >= kVideoSets) {
        return nullptr;
    }
    // A slot whose surfaces failed or were destroyed has no pair and reads as absent.
    return mVideos[set][index].mPair ? &mVideos[set][index] : nullptr;
}

AE::ISceneNode* TotemsPanel::getIcon(int index) const {
    return index > 0 && index < TotemsManager::kSlots ? mIcons[index] : nullptr;
}

void TotemsPanel::destroyVideo(Video& video) {
    KX::VideoSurfaceStreamer* streamer = KX::VideoSurfaceStreamer::instance();
    // Once the streamer is gone the surfaces are ours to delete.
    if (streamer) {
        streamer->destroySurface(video.mColour);
        streamer->destroySurface(video.mAlpha);
    } else {
        delete video.mColour;
        delete video.mAlpha;
    }
    delete video.mPair;
    // Reset to an empty Video so that getVideo reports the slot as absent.
    video = Video();
}

void TotemsPanel::loadTotemVideos(int index) {
    if (index <= 0 || index >= TotemsManager::kSlots) {
        return;
    }
    KX::VideoSurfaceStreamer* streamer = KX::VideoSurfaceStreamer::instance();
    const int level = TotemsManager::upgradeLevel(index);
    // The three videos of a totem are never shown at once, so they share
    // the frame buffers of the first pair made.
    KX::VideoSurfaceData* colourData = nullptr;
    KX::VideoSurfaceData* alphaData = nullptr;
    // The totem's old videos go first, so reloading replaces them instead of adding to them.
    destroyVideos(index);
    for (int set = 0; set < kVideoSets; ++set) {
        Video& video = mVideos[set][index];
        if (!streamer) {
            continue;
        }
        std::lock_guard<std::recursive_mutex> lock(streamer->getMutex());
        // Set 0 passes null data; each later set passes the data of the last pair that opened.
        // Files are numbered from 01.
        KX::VideoSurface* colour = streamer->createSurface(videoName(index, level, set + 1, false), colourData);
        KX::VideoSurface* alpha = streamer->createSurface(videoName(index, level, set + 1, true), alphaData);
        // A half-made pair is torn down and its slot left empty; later sets still try.
        if (!colour || !alpha) {
            if (colour) {
                streamer->destroySurface(colour);
            }
            if (alpha) {
                streamer->destroySurface(alpha);
            }
            continue;
        }
        colourData = colour->getData();
        alphaData = alpha->getData();
        video.mColour = colour;
        video.mAlpha = alpha;
        video.mPair = new KX::AlphaVideo(colour, alpha);
        // Created paused; onStateChanged unpauses the set of the current state.
        colour->paused = true;
        alpha->paused = true;
        const KX::Vector2<float> size = frameSize(colour);
        const KX::Vector2<float> offset = surfaceOffset(index);
        // Placed at scale 1 here; for the current totem, layoutVideos re-places it at the current
        // scale on each update.
        const KX::Vector2<float> position(mBarCentre.x - size.x * 0.5f + offset.x,
                                          mBarCentre.y - size.y * 0.5f + offset.y);
        colour->setPosition(position);
        alpha->setPosition(position);
    }
    // Only the loop video repeats; intro and activation have to end for update to move the state
    // on.
    if (Video& loop = mVideos[LoopVideo][index]; loop.mPair) {
        loop.mColour->looping = true;
        loop.mAlpha->looping = true;
    }
}

void TotemsPanel::rewindVideos(int index) {
    if (index <= 0 || index >= TotemsManager::kSlots) {
        return;
    }
    for (auto& set : mVideos) {
        Video& video = set[index];
        if (!video.mPair) {
            continue;
        }
        // Each surface is restarted and the pair paused, so the next showing starts over.
        video.mColour->restart(false);
        video.mAlpha->restart(false);
        video.mPair->setPaused(true);
    }
}

void TotemsPanel::addFade(int index, float from, float to, float delay) {
    AE::ISceneNode* icon = getIcon(index);
    // Index 0 and unknown totems have no icon, so their fades are skipped.
    if (!icon) {
        return;
    }
    IconFade fade;
    fade.mNode = icon;
    fade.mFrom = from;
    fade.mTo = to;
    fade.mDuration = kFadeDuration;
    fade.mDelay = delay;
    mFades.push_back(fade);
}

void TotemsPanel::layoutVideos() {
    if (mCurrentTotem <= 0 || mCurrentTotem >= TotemsManager::kSlots) {
        return;
    }
    float scale = kVideoScale;
    // During Shrinking the scale falls linearly from kVideoScale to 0: duration 0.4 and elapsed
    // 0.1 give 0.75 × kVideoScale. A zero duration gives 0.
    if (mCurrent == Shrinking) {
        const State& phase = mStates[Shrinking];
        scale = phase.mDuration > 0.0f ? (phase.mDuration - phase.mElapsed) * kVideoScale / phase.mDuration : 0.0f;
    }
    const KX::Vector2<float> offset = surfaceOffset(mCurrentTotem);
    for (auto& set : mVideos) {
        Video& video = set[mCurrentTotem];
        if (!video.mPair) {
            continue;
        }
        const KX::Vector2<float> size = frameSize(video.mColour);
        // Half the scaled size is subtracted so the video stays centred on the bar as it scales.
        const KX::Vector2<float> position(mBarCentre.x - size.x * scale * 0.5f + offset.x,
                                          mBarCentre.y - size.y * scale * 0.5f + offset.y);
        for (KX::VideoSurface* surface : {video.mColour, video.mAlpha}) {
            surface->setScale(KX::Vector2<float>(scale, scale));
            surface->setPosition(position);
        }
    }
}

bool TotemsPanel::videoEnded(int set) const {
    const Video* video = getVideo(mCurrentTotem, set);
    // A missing video never counts as ended.
    return video && video->mColour->isEnded();
}

void TotemsPanel::update(float dt) {
    if (!mPreloaded) {
        // One totem's videos a frame, so that none is opened when a totem is
        // first selected.
        loadTotemVideos(mPreloadCounter);
        ++mPreloadCounter;
        // Slot 7 is the last totem, so preloading stops once it has been loaded; loadTotemVideos
        // rejects index 0.
        mPreloaded = mPreloadCounter > 7;
    }
    for (size_t i = 0; i < mFades.size();) {
        IconFade& fade = mFades[i];
        fade.mElapsed += dt;
        // Example: delay 0.2, duration 0.5 and elapsed 0.45 give k 0.5, so alpha is halfway from
        // mFrom to mTo; before the delay k stays 0.
        const float k = fade.mDuration > 0.0f ? clampUnit((fade.mElapsed - fade.mDelay) / fade.mDuration) : 1.0f;
        setNodeAlpha(fade.mNode, fade.mFrom + (fade.mTo - fade.mFrom) * k);
        // Past its end the fade snaps to mTo and is erased; i is not advanced because the next
        // fade has moved into slot i.
        if (fade.mElapsed > fade.mDelay + fade.mDuration) {
            setNodeAlpha(fade.mNode, fade.mTo);
            mFades.erase(mFades.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (mScene) {
        mScene->update(dt);
    }
    layoutVideos();
    StateHelper::update(dt);
    // Intro and Activation end when their video does; with no video loaded, these states are not
    // left here.
    if ((mCurrent == Intro && videoEnded(IntroVideo)) || (mCurrent == Activation && videoEnded(ActivationVideo))) {
        nextState();
    }
}

void TotemsPanel::drawVideo(int set) {
    const Video* video = getVideo(mCurrentTotem, set);
    if (video && video->mPair->isOpen()) {
        video->mPair->draw();
    }
}

void TotemsPanel::render() {
    if (mScene) {
        AE::renderScene(mScene);
    }
    switch (mCurrent) {
    case Intro:
        drawVideo(IntroVideo);
        break;
    case Loop:
        drawVideo(LoopVideo);
        break;
    case Activation:
    // Shrinking keeps drawing the activation video while layoutVideos scales it down;
    // onStateChanged leaves it paused in this state.
    case Shrinking:
        drawVideo(ActivationVideo);
        break;
    default:
        break;
    }
}

void TotemsPanel::onStateChanged(int32_t previous, int32_t next) {
    (void)previous;
    // Maps each video set to the state that plays it; every set whose state is not the new one is
    // paused, so all are paused in Shrinking, Idle and BackToIdle.
    const int phases[kVideoSets] = {Intro, Loop, Activation};
    for (int set = 0; set < kVideoSets; ++set) {
        if (const Video* video = getVideo(mCurrentTotem, set)) {
            video->mPair->setPaused(next != phases[set]);
        }
    }
    // BackToIdle passes straight on to Idle when mCount is positive.
    if (next == BackToIdle && mCount > 0) {
        setState(Idle);
    }
}

void TotemsPanel::onTotemSelected(int index) {
    // The manager sends 0 after every deselection, firing and reset; it is ignored, so the current
    // totem stays for Shrinking or Activation.
    if (index == 0) {
        return;
    }
    // With no current totem (0), the rewind and the fade-in do nothing.
    rewindVideos(mCurrentTotem);
    addFade(mCurrentTotem, 0.0f, 1.0f, 0.0f);
    mCurrentTotem = index;
    setState(Intro);
    addFade(index, 1.0f, 0.0f, 0.0f);
}

void TotemsPanel::onTotemDeselected(int index) {
    (void)index;
    // The index passed is ignored; the current totem's videos shrink and its icon fades back in.
    setState(Shrinking);
    addFade(mCurrentTotem, 0.0f, 1.0f, 0.0f);
}

void TotemsPanel::onTotemActivated(int index) {
    (void)index;
    setState(Activation);
    // The icon returns only after kActivationFadeDelay, while the activation video plays.
    addFade(mCurrentTotem, 0.0f, 1.0f, kActivationFadeDelay);
}

void TotemsPanel::onTotemsReset() {
    // The state is left as it is; dropping the current totem stops layoutVideos and drawVideo from
    // touching its videos.
    rewindVideos(mCurrentTotem);
    addFade(mCurrentTotem, 0.0f, 1.0f, 0.0f);
    mCurrentTotem = 0;
}

} // namespace M3
