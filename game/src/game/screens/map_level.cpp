/*
 * Wraps one level node of the map scene. attachIcon clones an icon template under the node.
 * updateLabel and updateKeySign then set the icon's text and key sign from the profile's gameplay
 * params. update plays the icon's "idle" marker at a per-level random interval, but only once the
 * level is unlocked and its "unlock" marker has stopped playing. offersKey reads the level's file
 * on first use and caches the answer, and the static helpers take numbers and labels out of level
 * and map names.
 */
#include "game/screens/map_level.h"

#include "game/core/level_info.h"
#include "game/shell/profile_gameplay_params.h"
#include "game/shell/save_game_input_serializer.h"

#include "kx_crt_rand.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "scene/sprite_scene_node.h"
#include "scene/text_scene_node.h"

#include <algorithm>
#include <cstdlib>

namespace M3 {

namespace {

// Node type codes compared with getType() before each downcast below.
constexpr int kSpriteNodeType = 1;
constexpr int kTextNodeType = 4;

// Visibility is set on any node, but text only on a text node; a null node is ignored.
void setText(AE::ISceneNode* node, const std::string& text, bool visible) {
    if (!node) {
        return;
    }
    node->setVisible(visible);
    if (node->getType() == kTextNodeType) {
        static_cast<AE::TextSceneNode*>(node)->setText(text);
    }
}

// Does nothing when the node or its named marker is missing.
void playMarker(AE::ISceneNode* node, const char* name) {
    if (node) {
        if (AE::Marker* marker = node->getMarker(name)) {
            marker->play(true);
        }
    }
}

} // namespace

MapLevel::MapLevel(AE::ISceneNode* node, int room, int position) : mRoom(room), mPosition(position) {
    mNode = node;
    // Any negative position marks a sub-level.
    mSubLevel = position < 0;
    if (node) {
        mName = node->mName;
    }
    // A raw value of 0 gives 3 seconds and 32767 gives 10 seconds.
    mIdleInterval = float(KX::crtRand()) / 32767.0f * 7.0f + 3.0f;
}

void MapLevel::attachIcon(const AE::ISceneNode* iconTemplate, const ProfileGameplayParams* params) {
    // A second call keeps the first icon, and nothing happens before the node and the template
    // exist.
    if (!mNode || !iconTemplate || mIcon) {
        return;
    }
    // Only the icon shows: the level node's own sprite goes back to the sprite manager.
    if (mNode->getType() == kSpriteNodeType) {
        static_cast<AE::SpriteSceneNode*>(mNode)->setSprite(nullptr);
    }
    // The copy becomes the node's child: the scene owns and draws it.
    mIcon = iconTemplate->clone(mNode);
    // The icon sits on the node's origin and takes the node's depth, so it is drawn where the
    // level is.
    mIcon->setPosition(KX::Vector2<float>(0.0f, 0.0f));
    mIcon->mPosZ = mNode->mPosZ;
    if (params) {
        updateLabel(*params);
    }
    mIcon->update(0.0f);
}

MapLevel::~MapLevel() = default;

// Trace of "level_1_15_lvl": dropping up to the first '_' leaves "1_15_lvl", cutting from the last
// '_' leaves "1_15", and dropping up to the next '_' leaves "15". A name without '_' comes back
// unchanged.
std::string MapLevel::labelText(const std::string& levelName) {
    std::string text = levelName;
    size_t first = text.find('_');
    if (first != std::string::npos) {
        text.erase(0, first + 1);
    }
    size_t last = text.rfind('_');
    if (last != std::string::npos) {
        text.erase(last);
    }
    first = text.find('_');
    if (first != std::string::npos) {
        text.erase(0, first + 1);
    }
    return text;
}

int MapLevel::roomNumber(const std::string& name) {
    const size_t first = name.find('_');
    if (first == std::string::npos) {
        return 0;
    }
    // atoi stops at the first non-digit, so "2_scene_xml" gives 2; text that starts with a letter
    // gives 0.
    return std::atoi(name.c_str() + first + 1);
}

// Only these three sub-levels have a threshold; every other name gives 0.
int MapLevel::subLevelThreshold(const std::string& levelName) {
    if (levelName == "level_1_3d_lvl") {
        return 10;
    }
    if (levelName == "level_1_4d_lvl") {
        return 25;
    }
    if (levelName == "level_1_5d_lvl") {
        return 45;
    }
    return 0;
}

AE::ISceneNode* MapLevel::getClickNode() const { return mNode ? mNode->findChild("unlocked") : nullptr; }

void ILevelType::setUnlocked(bool immediate) {
    // The level counts as unlocked even when it has no icon to animate.
    mUnlocked = true;
    if (!mIcon) {
        return;
    }
    if (!immediate) {
        playMarker(mIcon, "unlock");
    } else if (AE::Marker* marker = mIcon->getMarker("unlock")) {
        // The unlocked look without the animation that leads to it.
        marker->setTime(marker->getSpanTime());
    }
}

void MapLevel::updateLabel(const ProfileGameplayParams& params) {
    if (!mIcon) {
        return;
    }
    // Levels past the furthest unlocked index get an empty label: with 5 unlocked, index 7 shows
    // nothing.
    const std::string text = params.mLastUnlockedLevel < getIndex() ? std::string() : labelText(mName);
    setText(mIcon->findChild("level_name"), text, !mSubLevel);
    setText(mIcon->findChild("level_name_1"), text, !mSubLevel);
}

void MapLevel::updateKeySign(const ProfileGameplayParams& params) {
    if (!mUnlocked || !mIcon) {
        return;
    }
    AE::ISceneNode* key = mIcon->findChild("key");
    if (!key) {
        return;
    }
    const std::vector<std::string>& done = params.mCompletedKeyLevelsList;
    const bool earned = std::find(done.begin(), done.end(), mName) != done.end();
    // offersKey is checked last, so the level's file is read only when every cheaper condition
    // already holds.
    key->setVisible(!earned && getIndex() >= 2 && !mSubLevel && offersKey());
}

bool MapLevel::offersKey() {
    if (mOffersKey < 0) {
        SaveGameInputSerializer in;
        LevelInfo level;
        // loadLevelInfo runs only when loadConfig returned 0, and both must return 0 for the goal
        // points to count.
        const bool read = in.loadConfig(mName.c_str()) == 0 && in.loadLevelInfo(level) == 0;
        mOffersKey = read && level.mAdditionalGoalPoints > 0 ? 1 : 0;
    }
    return mOffersKey == 1;
}

void MapLevel::update(float dt) {
    if (!mIcon || !mUnlocked) {
        return;
    }
    AE::Marker* unlock = mIcon->getMarker("unlock");
    // The idle timer does not advance while the unlock animation plays.
    if (unlock && unlock->mState == AE::Marker::Playing) {
        return;
    }
    mIdleTimer += dt;
    if (mIdleTimer >= mIdleInterval) {
        // The timer restarts at zero, so time past the interval is dropped rather than carried
        // over.
        mIdleTimer = 0.0f;
        playMarker(mIcon, "idle");
    }
}

} // namespace M3
