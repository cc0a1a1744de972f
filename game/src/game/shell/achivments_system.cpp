/*
 * Keeps the achievements read from the configuration and sends each game message to every one
 * still locked. An achievement that reports a finished part is queued once, and the queue is
 * announced one popup at a time. update advances the popup scene, hides a popup whose marker has
 * ended, drops the queue's front once its showing time has run out, and otherwise shows the front.
 * The queue holds raw pointers into the owned list, so every change to the list must be followed
 * by pruning the queue.
 */
#include "game/shell/achivments_system.h"

#include "game/shell/achivment_target.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"

#include <algorithm>

namespace M3 {

namespace {
// The key used by save and load; saveList and loadList take any other key.
const char* const kListKey = "mAchivmentsList";
// The scene type of text nodes.
const int kTextNodeType = 4;
} // namespace

// An entry's members are its achievement's: writing skips an entry without
// one, reading makes the achievement first. The list itself is one member.
int AchivmentsSystem::Entry::save(SaveGameOutputSerializer& out) {
    return mAchivment ? mAchivment->save(out) : 0;
}

int AchivmentsSystem::Entry::load(SaveGameInputSerializer& in) {
    if (!mAchivment) {
        mAchivment = std::make_unique<CommonAchivment>();
    }
    return mAchivment->load(in);
}

AchivmentsSystem::AchivmentsSystem() {
    loadConfig();
    // May be null: update and showPopup then skip everything to do with the popup, and nothing is
    // drawn.
    mPopup = AE::loadScene("get_achiv_scene_xml");
    if (GameMessageDispatcher* dispatcher = GameMessageDispatcher::instance()) {
        if (mDispatcher != dispatcher) {
            dispatcher->subscribe(this);
        }
    }
}

AchivmentsSystem::~AchivmentsSystem() {
    // The queue is emptied with the list it points into before the popup scene is deleted.
    clear();
    delete mPopup;
    mPopup = nullptr;
    if (mDispatcher) {
        mDispatcher->unsubscribe(this);
    }
}

int AchivmentsSystem::save(SaveGameOutputSerializer& out) { return saveList(out, kListKey); }

int AchivmentsSystem::load(SaveGameInputSerializer& in) { return loadList(in, kListKey); }

int AchivmentsSystem::saveList(SaveGameOutputSerializer& out, const char* key) {
    return out.saveList(key, mAchivmentsList);
}

int AchivmentsSystem::loadList(SaveGameInputSerializer& in, const char* key) {
    const int result = in.loadList(key, mAchivmentsList);
    // Reading can replace or shrink entries, which would leave queued pointers to deleted
    // achievements, so the queue is checked against the new list.
    pruneQueue();
    return result;
}

bool AchivmentsSystem::loadConfig() {
    SaveGameInputSerializer in;
    if (in.loadConfig("achivments_config_xml") != 0) {
        return true;
    }
    // CommonAchivment::load reads progress while this flag is set, so it is forced off here to
    // read definitions, then restored for a caller that set it.
    const bool progress = mProgressMode;
    mProgressMode = false;
    in.loadObject("AchivmentsSystem", *this);
    mProgressMode = progress;
    return false;
}

void AchivmentsSystem::clear() {
    mAchivmentsList.clear();
    mPopupQueue.clear();
    mShowing = false;
}

void AchivmentsSystem::reset() {
    clear();
    loadConfig();
}

void AchivmentsSystem::pruneQueue() {
    // Keeps only pointers that some entry still owns; each queued pointer is compared with each
    // entry.
    std::erase_if(mPopupQueue, [this](CommonAchivment* queued) {
        for (const Entry& entry : mAchivmentsList) {
            if (entry.mAchivment.get() == queued) {
                return false;
            }
        }
        return true;
    });
    // Without this, a popup still marked as showing would count down the next queued achievement's
    // time without showing it.
    if (mPopupQueue.empty()) {
        mShowing = false;
    }
}

CommonAchivment* AchivmentsSystem::get(size_t index) const {
    return index < mAchivmentsList.size() ? mAchivmentsList[index].mAchivment.get() : nullptr;
}

void AchivmentsSystem::onGameMessage(GameMessage& message) {
    for (Entry& entry : mAchivmentsList) {
        CommonAchivment* achivment = entry.mAchivment.get();
        // Empty entries and unlocked achievements receive no messages.
        if (!achivment || achivment->mUnlocked) {
            continue;
        }
        // The find keeps the queue free of duplicates: an achievement that finishes more parts
        // before its popup is shown, or while it shows, still gets one popup.
        if (achivment->onGameMessage(message) == 1 &&
            std::find(mPopupQueue.begin(), mPopupQueue.end(), achivment) == mPopupQueue.end()) {
            mPopupQueue.push_back(achivment);
        }
    }
}

int AchivmentsSystem::getTotalPartsCount() const {
    int total = 0;
    for (const Entry& entry : mAchivmentsList) {
        if (entry.mAchivment) {
            // Counts the parts in the definitions, not each achievement's mPartCount.
            total += int(entry.mAchivment->mTargetDef.mPartsList.size());
        }
    }
    return total;
}

void AchivmentsSystem::update(float dt) {
    if (mPopup) {
        // Runs every frame, with or without a queue, so that a popup that has played out is still
        // put away.
        mPopup->update(dt);
        putAwayPlayedPopup();
    }
    if (mPopupQueue.empty()) {
        return;
    }
    if (mShowing) {
        // With a 2.0 s duration and dt 0.5, the fourth update reaches 2.0 and drops the front; the
        // next update shows the next one.
        mElapsed += dt;
        if (mElapsed >= mDuration) {
            mShowing = false;
            mPopupQueue.erase(mPopupQueue.begin());
        }
        return;
    }
    // When showPopup fails (no scene or no "show" marker), mShowing stays false and the same front
    // is tried again next frame.
    showPopup(*mPopupQueue.front());
}

// The strip's glow loops for as long as its node plays, after the strip has
// gone back out of sight too: a popup that has played out is stopped and
// hidden, so that nothing of it is drawn again until the next one.
void AchivmentsSystem::putAwayPlayedPopup() {
    if (!mPopup->mVisible) {
        return;
    }
    AE::Marker* show = mPopup->findMarker("show");
    if (show && show->mState == AE::Marker::Playing) {
        return;
    }
    // A scene without the marker is hidden at once.
    if (show) {
        show->stop(true);
    }
    mPopup->setVisible(false);
}

void AchivmentsSystem::showPopup(CommonAchivment& achivment) {
    if (!mPopup) {
        return;
    }
    // Shown whole first: the stage icons are then chosen for this achievement.
    mPopup->setVisible(true);
    fillPopup(achivment);
    AE::Marker* show = mPopup->getMarker("show");
    if (!show) {
        mPopup->setVisible(false);
        return;
    }
    // The showing time is the marker's own length, counted from zero in update.
    mDuration = show->getDuration();
    mElapsed = 0.0f;
    show->play(true);
    mShowing = true;
}

void AchivmentsSystem::fillPopup(const CommonAchivment& achivment) {
    // These are the values at show time, which may already be past the part that queued the popup.
    const int32_t n = achivment.mCurrentPartID;
    const int32_t parts = achivment.mPartCount;
    if (AE::ISceneNode* title = mPopup->findChild("title")) {
        // The type is checked before the cast, so a title node of another kind is left as it is.
        if (title->getType() == kTextNodeType) {
            static_cast<AE::TextSceneNode*>(title)->setText(achivment.mTitle);
        }
    }
    // With parts 3, n 1 gives icon1, n 2 gives icon2 and n 3 gives icon3. With parts 2, n 2 gives
    // icon3, not icon2. With parts 1, n 1 gives icon3. The last part always shows icon3.
    const bool visible[3] = {n == 1 && parts != 1, n == 2 && parts != 2, n == 3 || n == parts};
    const char* const icons[3] = {"icon1", "icon2", "icon3"};
    for (int i = 0; i < 3; ++i) {
        if (AE::ISceneNode* icon = mPopup->findChild(icons[i])) {
            icon->setVisible(visible[i]);
        }
    }
}

} // namespace M3
