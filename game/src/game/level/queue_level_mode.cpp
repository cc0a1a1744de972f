/*
 * Runs the queue mode: start reads the configuration, loads the scenes, builds a four-point path
 * and a first batch of balls; update refills the queue, moves balls by a share of the path,
 * collects a crystal at the head and erases balls whose destroy time is over. Match messages mark
 * balls for destruction. mBalls keeps the head at index 0 and each ball trails the one ahead, so
 * list order is path order. Ball scenes are one per colour and shared, so drawing moves the shared
 * scene to each ball in turn.
 */
#include "game/level/queue_level_mode.h"


#include "file_system.h"
#include "game/core/board_scene_loader.h"
#include "game/core/game_field_token.h"
#include "game/core/match_group.h"
#include "game/level/level_mode_start.h"
#include "game/level/level_stats_ext.h"
#include "game/level/match3_game_extension.h"
#include "game/level/queue_ball.h"
#include "game/level/token_crystals_ui.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "kx_crt_rand.h"
#include "log_system.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "scene/scene_node.h"
#include "sound_system/sound_manager.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace M3 {

namespace {

const char* const kBallScenes[QueueLevelMode::kColourCount] = {
    "blue_queue_ball_xml",   "green_queue_ball_xml",  "orange_queue_ball_xml",  "red_queue_ball_xml",
    "yellow_queue_ball_xml", "purple_queue_ball_xml", "white_queue_ball_xml", "cristal_queue_ball_xml",
};

const char* const kConfig = "queue_level_mode_config_xml";

const KX::Vector2<float> kPathPoints[] = {
    KX::Vector2<float>(548.0f, 251.0f),
    KX::Vector2<float>(548.0f, 686.0f),
    KX::Vector2<float>(988.0f, 686.0f),
    KX::Vector2<float>(988.0f, 337.0f),
};

} // namespace

QueueLevelMode::~QueueLevelMode() { freeLevel(); }

// Brings the mode back to the state start expects, so start can call it on a replay. The under and
// over layers are only cleared: start found them inside mPathScene.
void QueueLevelMode::freeLevel() {
    for (AE::ISceneNode*& scene : mBallScenes) {
        delete scene;
        scene = nullptr;
    }
    delete mPath;
    mPath = nullptr;
    delete mPathScene;
    mPathScene = nullptr;
    mUnderLayer = nullptr;
    mOverLayer = nullptr;
    for (QueueBall* ball : mBalls) {
        delete ball;
    }
    mBalls.clear();
    if (mDestroyEffect) {
        if (KX::ParticleSystem* particles = KX::ParticleSystem::instance()) {
            particles->releaseParticleFX(mDestroyEffect);
        }
        mDestroyEffect = nullptr;
    }
    if (mDestroySound > 0) {
        if (KX::SoundManager* sound = KX::SoundManager::instance()) {
            sound->releaseSound(mDestroySound);
        }
    }
    mDestroySound = 0;
}

void QueueLevelMode::readConfig() {
    KX::FileSystem* fs = KX::FileSystem::instance();
    char* buffer = nullptr;
    // A missing file system or failed read falls back to an empty configuration: every value
    // becomes 0 and ColorsCount ends at 1.
    if (!fs || fs->readFile(kConfig, buffer) != 0) {
        readConfig("", 0);
        return;
    }
    readConfig(buffer, std::strlen(buffer));
    delete[] buffer;
}

bool QueueLevelMode::readConfig(const char* bytes, size_t size) {
    pugi::xml_document document;
    // Size 0 skips parsing, and the empty document yields 0 for every key. The expected form is a
    // root element with one child per key, each holding a value attribute.
    if (size != 0 && !document.load_buffer(bytes, size)) {
        return false;
    }
    const pugi::xml_node root = document.child("root");
    const auto integer = [&root](const char* key) { return root.child(key).attribute("value").as_int(0); };
    QueueSpeed = root.child("QueueSpeed").attribute("value").as_float(0.0f);
    ColorsCount = integer("ColorsCount");
    MaxQueueItemsOnScreen = integer("MaxQueueItemsOnScreen");
    ItemsToScrollBack = integer("ItemsToScrollBack");
    // These three are read as integers, so a fraction in the file is lost.
    ScrollBackDelay = static_cast<float>(integer("ScrollBackDelay"));
    SpeedIcrement = static_cast<float>(integer("SpeedIcrement"));
    BackSpeed = static_cast<float>(integer("BackSpeed"));
    // Only eight ball colours exist: a count outside 1..8 would draw balls
    // of no colour.
    if (ColorsCount < 1 || ColorsCount > kColourCount) {
        const int clamped = std::min(std::max(ColorsCount, 1), static_cast<int>(kColourCount));
        if (size != 0) {
            KX::writeLog("QueueLevelMode: ColorsCount %d is outside 1..%d; using %d", ColorsCount, kColourCount,
                         clamped);
        }
        ColorsCount = clamped;
    }
    return true;
}

void QueueLevelMode::start() {
    // Freeing first lets a replay drop the previous scenes, balls, effect and sound.
    freeLevel();
    mPaused = 0;
    mUnlimited = 1;
    KX::crtSrandFromCounter();
    readConfig();
    standardModeStart(mGame, true);

    mPathScene = loadBoardScene("queue_path_xml");
    if (mPathScene) {
        mUnderLayer = mPathScene->findChild("under_balls");
        mOverLayer = mPathScene->findChild("above_balls");
    }
    for (int i = 0; i < kColourCount; ++i) {
        mBallScenes[i] = loadBoardScene(kBallScenes[i]);
    }
    mPath = new QueuePath();
    for (const KX::Vector2<float>& point : kPathPoints) {
        mPath->addPoint(point);
    }
    // Speed as a share of the path per second. The points give segments of 435, 440 and 349 units,
    // a length of 1224, so a QueueSpeed of 60 moves a ball about 0.049 of the path each second.
    mSpeedShare = QueueSpeed / mPath->getLength();

    for (int i = 0; i < kBallsPerBatch; ++i) {
        makeBall();
    }
    if (KX::ParticleSystem* particles = KX::ParticleSystem::instance()) {
        mDestroyEffect = particles->getParticleFX("destroy_queue_item_fx", true);
        if (mDestroyEffect) {
            // The mode advances its effect itself, only while it plays.
            particles->unregisterActive(mDestroyEffect);
        }
    }
    if (KX::SoundManager* sound = KX::SoundManager::instance()) {
        KX::SoundDesc desc;
        desc.name = "destroy_queue_item_sound";
        mDestroySound = sound->loadSound(desc);
        if (mDestroySound == 0) {
            // Someone else loaded it first: share their copy.
            mDestroySound = sound->acquireSound(desc.name);
        }
    }
}

void QueueLevelMode::makeBall() {
    auto* ball = new QueueBall();
    const float length = mPath ? mPath->getLength() : 0.0f;
    // The first ball starts at the head (1); each later one starts one diameter of the previous
    // ball behind it, clamped at 0. A radius of 20 on the 1224 path gives a gap of 40 / 1224,
    // about 0.033; balls that no longer fit pile up at 0.
    if (mBalls.empty()) {
        ball->mProgress = 1.0f;
    } else {
        const QueueBall* previous = mBalls.back();
        ball->mProgress = length > 0.0f ? previous->mProgress - 2.0f * previous->mRadius / length : 0.0f;
        ball->mProgress = std::max(ball->mProgress, 0.0f);
    }
    const size_t count = mBalls.size();
    // Indices 10, 20, 30 and so on become crystals; index 0 never does.
    if (count > 0 && count % kCrystalEvery == 0) {
        ball->mColour = QueueBall::kCrystal;
    } else {
        // The factor ColorsCount - 0.01 keeps the draw below ColorsCount: with ColorsCount 6 the
        // top draw is 5.99, which truncates to 5 and gives colour 6.
        const float draw = static_cast<float>(KX::crtRand()) / 32767.0f * (static_cast<float>(ColorsCount) - 0.01f);
        ball->mColour = static_cast<int>(draw) + 1;
    }
    ball->mColour = std::min(std::max(ball->mColour, 1), static_cast<int>(kColourCount));
    ball->mScene = mBallScenes[ball->mColour - 1];
    // Half the scene's bound width; a missing scene gives 0, so that ball takes no room on the
    // path.
    ball->mRadius = ball->mScene ? AE::getNodeBoundsSize(ball->mScene).x / 2.0f : 0.0f;
    mBalls.push_back(ball);
}

// The head stops at the end of the path. Any other ball stops while its gap to the ball ahead is
// under its own diameter plus 2 units, both as shares: radius 20 on the 1224 path blocks below 42
// / 1224, about 0.034. Balls marked for destruction still count, so the queue closes up only once
// they are erased.
bool QueueLevelMode::isBlocked(size_t index) const {
    const QueueBall* ball = mBalls[index];
    if (index == 0) {
        return ball->mProgress >= 1.0f;
    }
    const float length = mPath ? mPath->getLength() : 0.0f;
    if (length <= 0.0f) {
        return true;
    }
    const QueueBall* ahead = mBalls[index - 1];
    return std::fabs(ahead->mProgress - ball->mProgress) < 2.0f / length + 2.0f * ball->mRadius / length;
}

void QueueLevelMode::advanceBalls(float dt) {
    // Head first, so a ball that moves this frame can already free the one behind it.
    for (size_t i = 0; i < mBalls.size(); ++i) {
        if (!isBlocked(i)) {
            mBalls[i]->mProgress += dt * mSpeedShare;
        }
    }
}

void QueueLevelMode::update(float dt) {
    if (mPaused || !mPath) {
        return;
    }
    if (mUnderLayer) {
        mUnderLayer->update(dt);
    }
    if (mOverLayer) {
        mOverLayer->update(dt);
    }
    // Once 50 or fewer balls remain, another 100 are appended behind the tail.
    if (mBalls.size() <= static_cast<size_t>(kRefillAt)) {
        for (int i = 0; i < kBallsPerBatch; ++i) {
            makeBall();
        }
    }
    advanceBalls(dt);

    QueueBall* head = mBalls.empty() ? nullptr : mBalls.front();
    // A crystal is collected at 0.98 of the path; the mDestroying test keeps it from launching
    // again while it fades.
    if (head && head->mColour == QueueBall::kCrystal && head->mProgress >= kCrystalAt && !head->mDestroying) {
        if (TokenCrystalsUI* crystals = mGame ? mGame->mCrystalsUI : nullptr) {
            crystals->launchCrystal(1, head->mPosition);
        }
        if (auto* stats = dynamic_cast<LevelStatsExt*>(mGame ? mGame->mLevelStats : nullptr)) {
            stats->addCrystal();
        }
        destroyBall(head);
    }

    for (QueueBall* ball : mBalls) {
        const KX::Vector2<float> point = mPath->getPoint(ball->mProgress);
        ball->mPosition = KX::Vector2<float>(point.x - ball->mRadius, point.y - ball->mRadius);
        if (ball->mScene) {
            ball->mScene->update(dt);
        }
    }

    // The index advances only when nothing is erased, since erase shifts the next ball into slot
    // i.
    for (size_t i = 0; i < mBalls.size();) {
        QueueBall* ball = mBalls[i];
        if (ball->mDestroying) {
            ball->mDestroyTime += dt;
            if (ball->mDestroyTime >= kDestroyDuration) {
                delete ball;
                mBalls.erase(mBalls.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
    // Start took the effect off the particle system's active list, so it advances only here.
    if (mDestroyEffect) {
        mDestroyEffect->update(dt);
    }
}

QueueBall* QueueLevelMode::findBallForMatch(int colour) const {
    // A negative MaxQueueItemsOnScreen gives a reach of 0 and no match; the default 20 searches
    // the first 21 balls.
    const size_t reach = static_cast<size_t>(std::max(MaxQueueItemsOnScreen + 1, 0));
    for (size_t i = 0; i < mBalls.size() && i < reach; ++i) {
        // A ball already on its way out still takes the match: the match is
        // spent on it and reaches no ball behind it.
        if (mBalls[i]->mColour == colour) {
            return mBalls[i];
        }
    }
    return nullptr;
}

void QueueLevelMode::onGameMessage(GameMessage& message) {
    if (message.mType != MatchOfThree && message.mType != MatchOfFourOrMore) {
        return;
    }
    if (mPaused) {
        return;
    }
    const auto* group = GameMessage::toPointer<const MatchGroup>(message.mParam0);
    // Only the first token of the group is read, and its group number is compared directly with
    // ball colours.
    if (!group || group->mCount < 1 || !group->mTokens[0]) {
        return;
    }
    const GameFieldToken* token = group->mTokens[0];
    const int colour = GameFieldToken::getGroup(token->mComponents, token->mComponentCount);
    if (QueueBall* ball = findBallForMatch(colour)) {
        destroyBall(ball);
    }
}

// One QueueItemDestroyed message and one effect restart per call, however many balls markBall
// marks.
void QueueLevelMode::destroyBall(QueueBall* ball) {
    markBall(ball);
    if (mDestroyEffect) {
        mDestroyEffect->restart();
    }
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
        GameMessage message;
        message.mType = QueueItemDestroyed;
        bus->dispatch(message);
    }
}

void QueueLevelMode::markBall(QueueBall* ball) {
    const auto found = std::find(mBalls.begin(), mBalls.end(), ball);
    if (found == mBalls.end()) {
        return;
    }
    size_t index = static_cast<size_t>(found - mBalls.begin());
    if (index + 1 >= mBalls.size()) {
        // The last ball always stays: the queue must not run dry.
        return;
    }
    // A crystal goes alone, with no run and no sound.
    if (ball->mColour == QueueBall::kCrystal) {
        ball->mDestroying = 1;
        return;
    }
    // The run of the same colour directly behind goes with it, back to
    // front, up to the ball before the last.
    size_t end = index;
    // end stops at size - 2, so the last ball is never marked. With five balls of one colour and
    // index 0, end reaches 3: balls 0 to 3 are marked and ball 4 stays.
    while (end + 2 < mBalls.size() && mBalls[end + 1]->mColour == ball->mColour) {
        ++end;
    }
    KX::SoundManager* sound = mDestroySound > 0 ? KX::SoundManager::instance() : nullptr;
    // Counts down from end to index; the destroy sound plays once per marked ball.
    for (size_t i = end + 1; i-- > index;) {
        mBalls[i]->mDestroying = 1;
        if (sound) {
            sound->playSoundId(mDestroySound);
        }
    }
}

void QueueLevelMode::drawOverInterface() {
    if (mUnderLayer) {
        AE::renderScene(mUnderLayer);
    }
    // Tail first, so balls nearer the head are drawn over those behind them.
    for (size_t i = mBalls.size(); i-- > 0;) {
        QueueBall* ball = mBalls[i];
        if (ball->mScene) {
            // The colour's scene is shared, so it is moved and refreshed for each ball just before
            // that ball is rendered.
            ball->mScene->setWorldPosition(ball->mPosition);
            ball->mScene->update(0.0f);
            AE::renderScene(ball->mScene);
        }
    }
    if (mDestroyEffect) {
        // The single effect is moved to each fading ball's centre and drawn there, so every fading
        // ball shows the same effect frame.
        for (size_t i = mBalls.size(); i-- > 0;) {
            const QueueBall* ball = mBalls[i];
            if (ball->mDestroying) {
                mDestroyEffect->mPosition =
                    KX::Vector2<float>(ball->mPosition.x + ball->mRadius, ball->mPosition.y + ball->mRadius);
                mDestroyEffect->draw();
            }
        }
    }
    if (mOverLayer) {
        AE::renderScene(mOverLayer);
    }
}

} // namespace M3
