/*
 * Runs the slot machine window. build loads the layout, finds the reels, result slots, mask icons,
 * texts and markers, creates the SlotMachineDraw and reads the frame that shows each symbol. A
 * left release over the drum, lever or handle calls spin, which spends one chip, starts the play
 * marker and draws all three results at once. update waits out the play marker's span and each
 * reel's random extra time, then shows each result as its timer ends. When all three reels have
 * stopped, stopReels pays the winnings or starts the jackpot, presentPayout fills the award
 * places, and a reward marker's end writes the window's winnings.
 */
#include "game/screens/slot_machine_ui.h"

#include "game/screens/tutorial.h"

#include "game/screens/slot_machine_draw.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/app_input_event.h"
#include "game/shell/tolvaro_profile_system.h"

#include "animationeditor/scene_node_animation.h"
#include "file_system.h"
#include "function.h"
#include "input_manager.h"
#include "keyboard_device.h"
#include "kx_crt_rand.h"
#include "log_system.h"
#include "scene/scene_node.h"
#include "scene/sprite_scene_node.h"
#include "scene/text_scene_node.h"
#include "sound_system/sound_manager.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <pugixml.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace M3 {

namespace {

const char* const kLayout = "slot_machine_ui";
const char* const kConfig = "slot_machine_config_xml";
const char* const kSprites = "slot_machine_sprites";
// update adds one mask to the profile each time this key is released while the window is shown.
const int kKeyM = 0x4D;

// The current profile's gameplay parameters, or null without a profile system or current profile;
// every caller checks for null.
ProfileGameplayParams* currentParams() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    Profile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    return profile ? &profile->mGamePlayParams : nullptr;
}

// Counters read from a save file may be anything; winnings never wrap them
// round to a negative balance.
void addClamped(int32_t& counter, int amount) {
    // E.g. INT_MAX plus 5 stays INT_MAX, and -10 plus 3 becomes 0.
    const long long sum = static_cast<long long>(counter) + amount;
    counter = static_cast<int32_t>(sum > INT_MAX ? INT_MAX : (sum < 0 ? 0 : sum));
}

// Decimal, or hexadecimal after "0x"/"0X", with an optional leading "-";
// anything else (or nothing) reads 0.
int readInteger(const pugi::xml_node& element, const char* name) {
    // A missing attribute gives an empty value text, which reads 0.
    const char* text = element.attribute(name).value();
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    // A second sign or a space after the prefix reads 0, since strtoll would otherwise accept it.
    if (*text == '\0' || *text == '-' || *text == '+' || *text == ' ') {
        return 0;
    }
    errno = 0;
    char* end = nullptr;
    // strtoll stops at the first character that is not a digit of the base, so 12abc reads 12 and
    // -0x1F reads -31.
    const long long value = std::strtoll(text, &end, base);
    // Values past INT_MAX read 0 rather than being cut down, e.g. 3000000000 or -2147483648.
    if (end == text || errno == ERANGE || value > INT_MAX) {
        return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

// Writes the value in decimal into a TextSceneNode, widening each ASCII digit to a wide character;
// a null node or any other node type is skipped.
void setText(AE::ISceneNode* node, int value) {
    auto* label = dynamic_cast<AE::TextSceneNode*>(node);
    if (!label) {
        return;
    }
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", value);
    label->mText = std::wstring(digits, digits + std::strlen(digits));
    label->refreshText();
}

// The world-space box from a node's world position and bounding size, taken once in build; a null
// node gives a default Rect.
KX::Rect boxOf(AE::ISceneNode* node) {
    if (!node) {
        return KX::Rect();
    }
    const KX::Vector2<float> size = node->getBoundingSize();
    const KX::Vector2<float> origin = node->mWorldPosition;
    return KX::Rect(origin.x, origin.y, origin.x + size.x, origin.y + size.y);
}

void showNode(AE::ISceneNode* node, bool visible) {
    if (node) {
        node->setVisible(visible);
    }
}

// Rewound to its start and held there.
void holdAtStart(AE::Marker* marker) {
    if (marker) {
        marker->play(true);
        marker->stop(true);
    }
}

} // namespace

SlotMachineUI::SlotMachineUI() { build(); }

SlotMachineUI::~SlotMachineUI() {
    // The window is removed as a listener from each reward marker before the window is destroyed,
    // so no marker keeps a pointer to it.
    for (AE::Marker* marker : mRewardMarkers) {
        if (marker) {
            marker->removeListener(this);
        }
    }
    if (mWindow) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWindow);
        }
        mWindow = nullptr;
    }
    delete mDraw;
}

void SlotMachineUI::build() {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    // The name is registered only while loadUI runs, so the layout binds its close button to this
    // window; ShopWnd uses the same name for its own window.
    if (names) {
        names->registerFunction("btnCloseClick", new KX::LexBinder<SlotMachineUI>(new KX::Function<SlotMachineUI>(
                                                     this, &SlotMachineUI::btnCloseClick)));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWindow = ui->loadUI(kLayout, "SlotMachine", nullptr, "default");
    }
    if (names) {
        names->unregisterFunction("btnCloseClick");
    }
    if (mWindow) {
        // The window starts hidden; show makes it visible.
        mWindow->hideForcibly();
    }
    mScene = sceneOfWidget(mWindow);
    if (mScene) {
        // The whole scene is stopped, and the play marker's span becomes the time every spin runs
        // before the reels may stop.
        mScene->stop(true);
        mPlayMarker = mScene->getMarker("play");
        if (mPlayMarker) {
            mPlayMarker->stop(true);
            mPlayDuration = mPlayMarker->getSpanTime();
        }
        mSlotsNode = mScene->findChild("#slots");
        if (mSlotsNode) {
            mSlotsNode->setVisible(true);
            // Reels #0 to #2 under #slots show the spinning strips; they stay visible at rest and
            // are hidden one by one by showResult.
            for (int i = 0; i < 3; ++i) {
                mReels[i] = mSlotsNode->findChild("#" + std::to_string(i));
                showNode(mReels[i], true);
            }
        }
        mBountyText = mScene->findChild("bountyText");
        mTokensText = mScene->findChild("tokensText");
        mHandle = mScene->findChild("#handle");
        // The drum and lever hit boxes are taken once here from the nodes' world positions at
        // load.
        mDrumBox = boxOf(mScene->findChild("#baraban"));
        mLeverBox = boxOf(mScene->findChild("s_lever_slot_machine_psd"));
        AE::ISceneNode* finals = mScene->findChild("#final_slots");
        AE::ISceneNode* masks = mScene->findChild("#masks");
        // Result slots start stopped and hidden; the mask icons are the first three children of
        // #masks in order, which refreshMasks relies on.
        for (int i = 0; i < 3; ++i) {
            mFinalSlots[i] = finals ? finals->findChild("#" + std::to_string(i)) : nullptr;
            if (mFinalSlots[i]) {
                mFinalSlots[i]->stop(true);
                mFinalSlots[i]->setVisible(false);
            }
            mMaskNodes[i] = masks && i < int(masks->mChildren.size()) ? masks->mChildren[size_t(i)] : nullptr;
            if (mMaskNodes[i]) {
                mMaskNodes[i]->stop(true);
                mMaskNodes[i]->setVisible(false);
            }
        }
    }
    // Creating the draw reseeds the C runtime generator with 0 and shuffles its bag, which also
    // fixes the sequence of reel times that spin draws.
    mDraw = new SlotMachineDraw;
    if (mScene) {
        mJackpotRollMarker = mScene->getMarker("jackpot_roll");
        mJackpotMarker = mScene->getMarker("jackpot");
        // The markers reward_1 up to kRewardMarkers are found and listened to, so onMarkerFinished
        // can write the winnings text when they end.
        for (int i = 0; i < kRewardMarkers; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "reward_%d", i + 1);
            mRewardMarkers[i] = mScene->getMarker(name);
            if (mRewardMarkers[i]) {
                mRewardMarkers[i]->addListener(this);
            }
        }
    }
    readConfig();
}

void SlotMachineUI::readConfig() {
    KX::FileSystem* fs = KX::FileSystem::instance();
    char* buffer = nullptr;
    // A missing file system or a read error leaves no symbol frames, so showResult leaves each
    // result slot's frame as it is.
    if (!fs || fs->readFile(kConfig, buffer) != 0 || !buffer) {
        delete[] buffer;
        return;
    }
    readConfig(buffer, std::strlen(buffer));
    delete[] buffer;
}

void SlotMachineUI::readConfig(const char* text, size_t size) {
    // Each SlotValue under the root's SlotValues pairs a symbol value with the frame that shows
    // it; missing attributes read 0, and a parse failure leaves the list empty.
    mSlotValues.clear();
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text, size);
    if (!parsed) {
        return;
    }
    for (pugi::xml_node entry : document.document_element().child("SlotValues").children("SlotValue")) {
        mSlotValues.push_back({readInteger(entry, "value"), readInteger(entry, "frame")});
    }
}

void SlotMachineUI::show() {
    // The winnings text counts only what is won during this opening of the window.
    mWindowWinnings = 0;
    refreshTexts();
    refreshMasks();
    playMarker("init");
    if (mWindow) {
        mWindow->show();
    }
    ProfileGameplayParams* params = currentParams();
    // spin plays no_tokens only while this flag is false, so the marker is not replayed on every
    // click without chips.
    mNoTokensShown = !params || params->mSlotMachineChipsCount <= 0;
    if (mNoTokensShown) {
        playMarker("no_tokens");
    }
    if (Tutorial* tutorial = Tutorial::instance()) {
        tutorial->startLessonById(1029);
    }
    // Sound id 0 means no spin sound, and update checks for it before stopping one.
    mSpinSound = 0;
}

int SlotMachineUI::onInput(const AppInputEvent& event) {
    // Returns 1 whenever a spin is attempted, even one that spin refuses, and 0 to leave the event
    // to others.
    if (!mWindow || !mWindow->mShown || !event.mLeftReleased) {
        return 0;
    }
    if (Tutorial* tutorial = Tutorial::instance(); tutorial && tutorial->isLessonActive()) {
        return 0;
    }
    const float x = float(event.mCursor.x);
    const float y = float(event.mCursor.y);
    // The handle is tested by hit test, and the drum and lever by their fixed boxes.
    const bool onHandle = mHandle && mHandle->hitTest(x, y, false);
    const AppInputEvent::Point& cursor = event.mCursor;
    if (!mDrumBox.containsIntPoint(cursor.x, cursor.y) && !mLeverBox.containsIntPoint(cursor.x, cursor.y) &&
        !onHandle) {
        return 0;
    }
    spin();
    return 1;
}

bool SlotMachineUI::rewardRunning() const {
    // spin waits while any reward marker is still in its Playing state.
    for (AE::Marker* marker : mRewardMarkers) {
        if (marker && marker->mState == AE::Marker::Playing) {
            return true;
        }
    }
    return false;
}

void SlotMachineUI::spin() {
    if (mSpinning || mJackpotPlaying || rewardRunning()) {
        return;
    }
    ProfileGameplayParams* params = currentParams();
    if (!params) {
        return;
    }
    // A count below zero from a damaged save is no chip either.
    if (params->mSlotMachineChipsCount <= 0) {
        if (!mNoTokensShown) {
            playMarker("no_tokens");
            mNoTokensShown = true;
        }
        return;
    }
    // The chip is spent and the texts redrawn before the draw, so the shown count drops as the
    // reels start.
    params->mSlotMachineChipsCount -= 1;
    refreshTexts();
    refreshMasks();
    mSpinTimer = mPlayDuration;
    mSpinning = true;
    for (int i = 0; i < 3; ++i) {
        // Each reel gets an extra stop time between 0 and kMaxReelTime, e.g. a crtRand value of
        // 16384 gives about half of kMaxReelTime.
        mReelTimers[i] = float(KX::crtRand()) / 32767.0f * kMaxReelTime;
        mReelStopped[i] = false;
    }
    // Jackpot and reward markers are rewound so the last spin's payout is not left showing.
    holdAtStart(mJackpotRollMarker);
    holdAtStart(mJackpotMarker);
    for (AE::Marker* marker : mRewardMarkers) {
        holdAtStart(marker);
    }
    if (mSlotsNode) {
        mSlotsNode->setVisible(true);
    }
    for (int i = 0; i < 3; ++i) {
        showNode(mReels[i], true);
        showNode(mFinalSlots[i], false);
    }
    if (mPlayMarker) {
        mPlayMarker->play(true);
    }
    // Winnings are cleared first because draw adds to them; the results are fixed here, before any
    // reel stops.
    mDraw->clearWinnings();
    mDraw->draw(*params);
    if (KX::SoundManager* sound = KX::SoundManager::instance()) {
        // The spin sound's id is kept so update can stop it once every reel has stopped.
        mSpinSound = sound->playSound("slot_machine_spin_sound");
    }
}

void SlotMachineUI::update(float dt) {
    if (!mWindow || !mWindow->mShown) {
        return;
    }
    ProfileGameplayParams* params = currentParams();
    KX::InputManager* input = KX::InputManager::instance();
    KX::KeyboardDevice* keyboard = input ? input->getKeyboard() : nullptr;
    if (keyboard && params && keyboard->isKeyReleased(kKeyM)) {
        addClamped(params->mMasksCount, 1);
        refreshMasks();
    }
    // During the jackpot, update only counts down the jackpot roll's span, then ends the spin,
    // rewinds the roll and presents the jackpot amounts.
    if (mJackpotPlaying) {
        mJackpotTimer -= dt;
        if (mJackpotTimer > 0.0f) {
            return;
        }
        mSpinning = false;
        mJackpotPlaying = false;
        if (mJackpotRollMarker) {
            mJackpotRollMarker->play(true);
            mJackpotRollMarker->stop(true);
        }
        playMarker("crystals");
        playMarker("x5");
        presentPayout(mDraw->mJackpotCrystals, mDraw->mJackpotMasks, mDraw->mJackpotTokens);
        return;
    }
    if (!mSpinning) {
        return;
    }
    // Reel timers start counting only after the play marker's span, so reel i stops about
    // mPlayDuration plus mReelTimers[i] after the spin.
    mSpinTimer -= dt;
    if (mSpinTimer > 0.0f) {
        return;
    }
    bool allStopped = true;
    for (int i = 0; i < 3; ++i) {
        mReelTimers[i] -= dt;
        if (mReelTimers[i] <= 0.0f) {
            // mReelStopped makes showResult run once per reel rather than on every later frame.
            if (!mReelStopped[i]) {
                showResult(i);
            }
        } else {
            allStopped = false;
        }
    }
    // Only once all three reels have stopped are the sound stopped and the result paid.
    if (allStopped) {
        if (KX::SoundManager* sound = KX::SoundManager::instance()) {
            if (mSpinSound != 0) {
                sound->stopSound(mSpinSound);
            }
        }
        mSpinSound = 0;
        stopReels();
        mSpinning = false;
    }
}

void SlotMachineUI::showResult(int reel) {
    mReelStopped[reel] = true;
    showNode(mReels[reel], false);
    AE::ISceneNode* slot = mFinalSlots[reel];
    if (!slot) {
        return;
    }
    slot->setVisible(true);
    const int symbol = mDraw->mResults[reel];
    // The first config entry for the symbol decides the frame; the time is set to frame times
    // frame time, e.g. frame 3 at 0.05 s gives 0.15 s, so frame and time agree. A symbol with no
    // entry or with a negative frame keeps the slot's current frame.
    for (const SlotValue& entry : mSlotValues) {
        if (entry.value != symbol) {
            continue;
        }
        if (entry.frame >= 0) {
            slot->setFrame(entry.frame);
            slot->setTime(float(entry.frame) * slot->mAnimation->mFrameTime, true);
        }
        break;
    }
}

void SlotMachineUI::stopReels() {
    showNode(mSlotsNode, false);
    if (KX::SoundManager* sound = KX::SoundManager::instance()) {
        sound->playSound("slot_machine_stop_sound");
    }
    ProfileGameplayParams* params = currentParams();
    if (!params) {
        return;
    }
    // Masks won are added first, and the new total decides between the normal payout and the
    // jackpot.
    addClamped(params->mMasksCount, mDraw->mMasksWon);
    if (params->mMasksCount < SlotMachineDraw::kMasksForJackpot) {
        // Below kMasksForJackpot the reels' crystals and tokens are added and presented at once.
        addClamped(params->mCrystalsCount, mDraw->mCrystalsWon);
        mWindowWinnings += mDraw->mCrystalsWon;
        addClamped(params->mSlotMachineChipsCount, mDraw->mTokensWon);
        presentPayout(mDraw->mCrystalsWon, mDraw->mMasksWon, mDraw->mTokensWon);
    } else {
        // At kMasksForJackpot or more the count restarts from 0 and only the jackpot amounts are
        // added. mSpinning stays true and mJackpotPlaying makes update wait for the roll's span,
        // so nobody can close the window or spin meanwhile.
        params->mMasksCount = 0;
        addClamped(params->mCrystalsCount, mDraw->mJackpotCrystals);
        mWindowWinnings += mDraw->mJackpotCrystals;
        addClamped(params->mSlotMachineChipsCount, mDraw->mJackpotTokens);
        if (mJackpotRollMarker) {
            mJackpotRollMarker->play(true);
        }
        if (mJackpotMarker) {
            mJackpotMarker->play(true);
        }
        mSpinning = true;
        mJackpotPlaying = true;
        mJackpotTimer = mJackpotRollMarker ? mJackpotRollMarker->getSpanTime() : 0.0f;
        refreshMasks();
        refreshTokensText();
    }
}

void SlotMachineUI::presentPayout(int crystals, int masks, int tokens) {
    struct Award {
        const char* ribbon;
        int amount;
    };
    const Award candidates[] = {{"s_crystal_3_lenta_boost_lenta_psd", crystals},
                                {"s_jackpot_lenta_boost_lenta_psd", masks},
                                {"s_token_lenta_boost_lenta_psd", tokens}};
    Award awards[3];
    int count = 0;
    // Only positive amounts get a place, packed from place 0 in crystals, masks, tokens order,
    // e.g. 30 crystals, no masks and 1 token fill places 0 and 1 and play reward_2.
    for (const Award& award : candidates) {
        if (award.amount > 0) {
            awards[count++] = award;
        }
    }
    // With nothing won, no reward marker plays.
    if (count > 0) {
        char name[32];
        std::snprintf(name, sizeof(name), "reward_%d", count);
        playMarker(name);
    }
    KX::SpriteManager<KX::Sprite>* sprites = KX::SpriteManager<KX::Sprite>::instance();
    // The places of a bigger payout before this one would still show its
    // ribbons and amounts beside this payout's: they are emptied.
    for (int j = count; j < 3 && mScene; ++j) {
        char name[32];
        std::snprintf(name, sizeof(name), "#award_icon_%d", j);
        showNode(mScene->findChild(name), false);
        std::snprintf(name, sizeof(name), "#award_text_%d", j);
        if (auto* label = dynamic_cast<AE::TextSceneNode*>(mScene->findChild(name))) {
            label->mText.clear();
            label->refreshText();
        }
    }
    for (int j = 0; j < count && mScene; ++j) {
        char name[32];
        std::snprintf(name, sizeof(name), "#award_icon_%d", j);
        showNode(mScene->findChild(name), true);
        if (auto* icon = dynamic_cast<AE::SpriteSceneNode*>(mScene->findChild(name))) {
            KX::Sprite* ribbon = sprites ? sprites->tryCreateSprite(kSprites, awards[j].ribbon, "default") : nullptr;
            if (ribbon) {
                // The ribbon is centred on the icon node by offsetting it by half its size.
                icon->setSprite(ribbon);
                icon->setPosition(KX::Vector2<float>(-ribbon->getSize().x / 2.0f, -ribbon->getSize().y / 2.0f));
            }
        }
        std::snprintf(name, sizeof(name), "#award_text_%d", j);
        setText(mScene->findChild(name), awards[j].amount);
    }
    // The winnings text follows when the reward marker has played.
    refreshMasks();
    refreshTokensText();
}

void SlotMachineUI::onMarkerFinished(AE::Marker* marker) {
    // Only the end of a reward marker writes the window's running winnings; other markers are
    // ignored.
    for (AE::Marker* reward : mRewardMarkers) {
        if (reward && reward == marker) {
            setText(mBountyText, mWindowWinnings);
            return;
        }
    }
}

void SlotMachineUI::btnCloseClick() {
    // Closing is refused during a spin, and the jackpot wait counts as one because mSpinning stays
    // true through it.
    if (mSpinning || !mWindow) {
        return;
    }
    mWindow->hideForcibly();
}

void SlotMachineUI::refreshTexts() {
    refreshTokensText();
    setText(mBountyText, mWindowWinnings);
}

void SlotMachineUI::refreshTokensText() {
    ProfileGameplayParams* params = currentParams();
    setText(mTokensText, params ? params->mSlotMachineChipsCount : 0);
}

void SlotMachineUI::refreshMasks() {
    ProfileGameplayParams* params = currentParams();
    const int masks = params ? params->mMasksCount : 0;
    // Shows mask icon i while the profile holds more than i masks, e.g. 2 masks show icons 0 and
    // 1.
    for (int i = 0; i < 3; ++i) {
        showNode(mMaskNodes[i], i < masks);
    }
}

void SlotMachineUI::playMarker(const char* name) {
    // The marker is looked up by name on each call; a missing scene or marker does nothing.
    AE::Marker* marker = mScene ? mScene->findMarker(name) : nullptr;
    if (marker) {
        marker->play(true);
    }
}

} // namespace M3
