/*
 * Per frame, update() moves the two shine lights, poses token and element scenes through the
 * camera and fires idle markers. The draw passes then render from one shared list, mDrawList,
 * which each pass clears, fills and sorts by key, so their output stays in ascending key order.
 * Game messages switch the idle animations on and off and play the sad markers on the visible
 * tokens. The cell visual scenes are loaded from a config list and owned here until released.
 */
#include "game/core/game_field_renderer.h"

#include "game/core/board_scene_loader.h"
#include "game/core/camera.h"
#include "game/core/game_element.h"
#include "game/core/game_field.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/game_field_token_component.h"
#include "game/core/match3_game_base.h"
#include "game/core/regular_grid.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"
#include "input_manager.h"
#include "kx_crt_rand.h"
#include "mouse_device.h"
#include "render_system_dx8.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "screen_fit.h"
#include "sprite.h"
#include "ui/ui_font.h"
#include "ui/ui_font_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace M3 {

// One field list serves both directions, so what save() writes is exactly what load() reads back.
template <class Io> int GameFieldRenderer::CellVisualDef::fields(Io& io) {
    return io.field("mSceneFileName", mSceneFileName);
}

int GameFieldRenderer::CellVisualDef::save(SaveGameOutputSerializer& out) { return fields(out); }

int GameFieldRenderer::CellVisualDef::load(SaveGameInputSerializer& in) { return fields(in); }

// The font and cell visuals are loaded up front; the reserves avoid regrowing the shared token and
// draw lists in the first frames.
GameFieldRenderer::GameFieldRenderer(Match3GameBase* game) : mGame(game) {
    if (KX::UIFontManager* fonts = KX::UIFontManager::instance()) {
        mFont = fonts->getFont("font2_fnt");
    }
    loadCellVisuals();
    mIdleCandidates.reserve(kReserved);
    mDrawList.reserve(kReserved);
}

// Deletes the owned cell scenes, hands the font back to its manager and unsubscribes from the
// dispatcher it holds, if any.
GameFieldRenderer::~GameFieldRenderer() {
    releaseCellVisuals();
    if (mFont) {
        if (KX::UIFontManager* fonts = KX::UIFontManager::instance()) {
            fonts->releaseFont(mFont);
        }
    }
    if (mDispatcher) {
        mDispatcher->unsubscribe(this);
    }
}

// The scenes in mCellVisuals are owned here; the defs are cleared too so the two lists stay the
// same length.
void GameFieldRenderer::releaseCellVisuals() {
    for (AE::ISceneNode* scene : mCellVisuals) {
        delete scene;
    }
    mCellVisuals.clear();
    mCellVisualDefs.clear();
}

// Any earlier scenes are released first, so calling this again reloads rather than appends. A
// failed config read leaves both lists empty; otherwise there is one scene per def, in the file's
// order.
void GameFieldRenderer::loadCellVisuals() {
    releaseCellVisuals();
    SaveGameInputSerializer in;
    if (in.loadConfig("gamefield_cell_visuals_xml") != 0) {
        return;
    }
    in.loadList("CellVisuals", mCellVisualDefs);
    for (const CellVisualDef& def : mCellVisualDefs) {
        mCellVisuals.push_back(loadBoardScene(def.mSceneFileName));
    }
}

// With no field, the camera and both offset matrices keep their default values.
GameFieldRenderer::TokenDrawContext GameFieldRenderer::makeTokenDrawContext(float dt) const {
    TokenDrawContext context;
    context.game = mGame;
    context.dt = dt;
    const GameField* field = mGame ? mGame->mField : nullptr;
    if (field) {
        context.camera = field->getCamera()->mTransform;
        const KX::Vector2<float> half(field->mCellSize.x / 2.0f, field->mCellSize.y / 2.0f);
        context.toCorner = KX::Matrix3::translation(-half.x, -half.y);
        context.toCentre = KX::Matrix3::translation(half.x, half.y);
    }
    return context;
}

// toCorner moves the cell's centre to the origin, the scale acts there and toCentre moves it back,
// so a token scales about its cell centre before being placed and viewed through the camera.
KX::Matrix3 GameFieldRenderer::tokenMatrix(const GameFieldToken& token, const TokenDrawContext& context) {
    return context.toCorner * KX::Matrix3::scaling(token.mDrawScale, token.mDrawScale) * context.toCentre *
           KX::Matrix3::translation(token.mPosition.x + token.mOffset.x, token.mPosition.y + token.mOffset.y) *
           context.camera;
}

// Every component scene of the token gets the same world matrix; layers beyond kMaxLayers are
// ignored even if mComponentCount is larger.
void GameFieldRenderer::placeToken(GameFieldToken& token, const TokenDrawContext& context) {
    const KX::Matrix3 world = tokenMatrix(token, context);
    for (int i = 0; i < token.mComponentCount && i < GameFieldToken::kMaxLayers; ++i) {
        GameFieldTokenComponent* component = token.mComponents[i];
        AE::ISceneNode* scene = component && component->mResource ? component->mResource->mScene : nullptr;
        if (scene) {
            scene->updateWithWorldMatrix(context.dt, world);
        }
    }
}

// Lights come first so that mCellReach is current before any light map is tested in the draw
// passes.
void GameFieldRenderer::update(float dt) {
    GameField* field = mGame ? mGame->mField : nullptr;
    if (!field) {
        return;
    }
    updateShineLights(dt);
    const TokenDrawContext context = makeTokenDrawContext(dt);
    field->updateTokenScenes(context);
    if (const RegularGrid* grid = field->getGrid()) {
        grid->updateElementScenes(context.camera, dt);
    }
    updateIdleAnimations(dt);
}

// The sweep travels from -8192 to 8192 along the x = y diagonal once per kSweepPeriod. For
// example, at 2.5 s, t = 0.5, along = 0 and the light sits at the origin. The loop, rather than a
// single subtraction, keeps the phase in range even when dt exceeds a period.
void GameFieldRenderer::updateShineLights(float dt) {
    mSweepLight.intensity = 1.0f;
    mSweepLight.radius = 1024.0f;
    mSweepLight.radiusSquared = 1048576.0f;
    mSweepLight.quadratic = 1;
    mPointerLight.intensity = 0.75f;
    mPointerLight.radius = 384.0f;
    mPointerLight.radiusSquared = 147456.0f;
    mPointerLight.quadratic = 1;
    mSweepPhase += dt;
    while (mSweepPhase > kSweepPeriod) {
        mSweepPhase -= kSweepPeriod;
    }
    const float t = mSweepPhase / kSweepPeriod;
    const float d = 1.0f / std::sqrt(2.0f);
    const float along = -8192.0f + 16384.0f * t;
    mSweepLight.x = along * d;
    mSweepLight.y = along * d;
    const GameField* field = mGame ? mGame->mField : nullptr;
    if (!field) {
        return;
    }
    // The pointer is converted from window to virtual coordinates, stored back on the mouse, then
    // taken through the inverse camera into board space so it can be compared with token
    // positions.
    KX::InputManager* input = KX::InputManager::instance();
    KX::MouseDevice* mouse = input ? input->getMouse() : nullptr;
    if (mouse) {
        int vx = 0;
        int vy = 0;
        KX::windowToVirtual(mouse->getX(), mouse->getY(), vx, vy);
        mouse->mVirtualX = vx;
        mouse->mVirtualY = vy;
        KX::Matrix3 inverse;
        KX::Matrix3::inverse(field->getCamera()->mTransform, inverse);
        const KX::Vector2<float> world =
            inverse.transformPoint(KX::Vector2<float>(static_cast<float>(vx), static_cast<float>(vy)));
        mPointerLight.x = world.x;
        mPointerLight.y = world.y;
    }
    // Half the cell diagonal, squared, widens each light's reach test. For a 64 by 64 cell that is
    // about 45.25 squared, or 2048.
    const float reach = field->mCellSize.length() / 2.0f;
    mCellReach = reach * reach;
}

// A point counts as lit when its squared distance falls below radiusSquared plus mCellReach. For
// the pointer light that threshold is 147456 + 2048 = 149504, which is about 387 units.
bool GameFieldRenderer::isLit(const KX::Vector2<float>& point) const {
    for (const ShineLight* light : {&mSweepLight, &mPointerLight}) {
        const float dx = light->x - point.x;
        const float dy = light->y - point.y;
        if (light->radiusSquared + mCellReach > dx * dx + dy * dy) {
            return true;
        }
    }
    return false;
}

// Falloff is linear in distance over the radius, squared when quadratic is set. Example: the sweep
// light at 512 units gives f = 0.5, g = 0.25 and contributes 0.25 × 1.0. The two lights add up,
// and the sum is clamped to 1.
float GameFieldRenderer::brightnessAt(const KX::Vector2<float>& point) const {
    float brightness = 0.0f;
    for (const ShineLight* light : {&mSweepLight, &mPointerLight}) {
        if (light->radius <= 0.0f) {
            continue;
        }
        const float dx = light->x - point.x;
        const float dy = light->y - point.y;
        const float f = std::clamp(std::sqrt(dx * dx + dy * dy) / light->radius, 0.0f, 1.0f);
        float g = 1.0f - f;
        if (light->quadratic) {
            g *= g;
        }
        brightness += g * light->intensity;
    }
    return std::clamp(brightness, 0.0f, 1.0f);
}

// Each corner of the sprite gets its own brightness, so the shine varies across the sprite. The
// vertex index is 2 × row + column; for corner {0, 1} that is 2.
void GameFieldRenderer::shadeLightMap(KX::Sprite& sprite, const KX::Vector2<float>& centre) const {
    const KX::Vector2<float> half(sprite.getSize().x / 2.0f, sprite.getSize().y / 2.0f);
    static const int kCorners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const unsigned columns = 1;
    for (const auto& corner : kCorners) {
        const float sx = corner[0] ? 1.0f : -1.0f;
        const float sy = corner[1] ? 1.0f : -1.0f;
        const float b = brightnessAt(KX::Vector2<float>(centre.x + half.x * sx, centre.y + half.y * sy));
        sprite.setPointColor((columns + 1) * static_cast<unsigned>(corner[1]) + static_cast<unsigned>(corner[0]),
                             KX::Color(b, b, b, b));
    }
}

// Only elements that have a scene and a negative z order are drawn here, below the tokens. The
// most negative keys come first.
void GameFieldRenderer::drawCellVisuals() {
    mDrawList.clear();
    const GameField* field = mGame ? mGame->mField : nullptr;
    if (const RegularGrid* grid = field ? field->getGrid() : nullptr) {
        grid->forEachVisibleEntity([this](IRegularGridEntity* entity) {
            IGameElement* element = static_cast<IGameElement*>(entity);
            if (element->mScene && element->mZOrder < 0) {
                mDrawList.push_back(DrawItem{nullptr, element, static_cast<float>(element->mZOrder)});
            }
        });
    }
    std::sort(mDrawList.begin(), mDrawList.end(), [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; });
    for (const DrawItem& item : mDrawList) {
        if (!item.element->mIsHidden) {
            AE::renderScene(item.element->mScene);
        }
    }
}

// Moving keeps only tokens in TokenMoving and Settled keeps all the others. Upper elements join
// every pass except Moving, and they sort together with the tokens by key.
void GameFieldRenderer::drawTokens(TokenPass pass) {
    GameField* field = mGame ? mGame->mField : nullptr;
    if (!field) {
        return;
    }
    mDrawList.clear();
    field->collectTokenDrawItems(mDrawList);
    if (pass != TokenPass::All) {
        const bool moving = pass == TokenPass::Moving;
        mDrawList.erase(std::remove_if(mDrawList.begin(), mDrawList.end(),
                                       [moving](const DrawItem& item) {
                                           return (item.token->mState == TokenMoving) != moving;
                                       }),
                        mDrawList.end());
    }
    if (const RegularGrid* grid = field->getGrid(); grid && pass != TokenPass::Moving) {
        grid->collectUpperElements(mDrawList);
    }
    std::sort(mDrawList.begin(), mDrawList.end(), [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; });
    for (const DrawItem& item : mDrawList) {
        if (item.element) {
            if (!item.element->mIsHidden) {
                AE::renderScene(item.element->mScene);
            }
            continue;
        }
        GameFieldToken* token = item.token;
        // A token flagged for refresh is posed with dt 0, so its scenes are placed without
        // advancing their animation, and the flag is cleared before it is drawn.
        if (token->mRefresh) {
            token->mRefresh = 0;
            placeToken(*token, makeTokenDrawContext(0.0f));
        }
        for (int i = 0; i < token->mComponentCount && i < GameFieldToken::kMaxLayers; ++i) {
            GameFieldTokenComponent* component = token->mComponents[i];
            ComponentResource* resource = component ? component->mResource : nullptr;
            if (!resource) {
                continue;
            }
            if (resource->mScene) {
                AE::renderScene(resource->mScene);
            }
            // A light map is drawn after the component's scene, so it lands on top of it.
            if (resource->mLightMap) {
                drawLightMap(*token, *resource->mLightMap);
            }
        }
    }
}

void GameFieldRenderer::drawLightMap(const GameFieldToken& token, KX::Sprite& sprite) {
    const GameField* field = mGame->mField;
    const KX::Vector2<float> size = sprite.getSize();
    const KX::Vector2<float> centre(token.mPosition.x + field->mCellSize.x / 2.0f,
                                    token.mPosition.y + field->mCellSize.y / 2.0f);
    // Unlit light maps are not drawn at all.
    if (!isLit(centre)) {
        return;
    }
    // The offset centres the sprite in its cell: a 96-wide sprite in a 64-wide cell is shifted by
    // -16.
    const KX::Vector2<float> offset((field->mCellSize.x - size.x) / 2.0f, (field->mCellSize.y - size.y) / 2.0f);
    const KX::Matrix3 world = KX::Matrix3::translation(token.mPosition.x + token.mOffset.x + offset.x,
                                                       token.mPosition.y + token.mOffset.y + offset.y) *
                              field->getCamera()->mTransform;
    shadeLightMap(sprite, centre);
    sprite.setBlendMode(2);
    sprite.applyMatrix(world);
    sprite.draw();
}

// Output longer than the 96-byte buffer is cut short by snprintf.
std::string GameFieldRenderer::debugCellText(int x, int y, const void* token, bool reserved) {
    char text[96];
    std::snprintf(text, sizeof(text), "[%i, %i] %p %s", x, y, token, reserved ? "Reserved" : "");
    return text;
}

void GameFieldRenderer::drawDebugInfo() {
    GameField* field = mGame ? mGame->mField : nullptr;
    KX::RenderSystem* render = KX::RenderSystem::instance();
    if (!mDebug || !field || !render) {
        return;
    }
    // The playable area is outlined with four lines in one translucent colour.
    field->drawDebugTokenLinks();
    field->drawDebugCells(mFont);
    const PlayableArea& a = field->mPlayableArea;
    const uint32_t colour = KX::Color(1.0f, 0.75f, 0.5f, 0.5f).argb;
    render->drawLine(KX::Vector2<float>(a.left, a.top), KX::Vector2<float>(a.right, a.top), colour);
    render->drawLine(KX::Vector2<float>(a.right, a.top), KX::Vector2<float>(a.right, a.bottom), colour);
    render->drawLine(KX::Vector2<float>(a.right, a.bottom), KX::Vector2<float>(a.left, a.bottom), colour);
    render->drawLine(KX::Vector2<float>(a.left, a.bottom), KX::Vector2<float>(a.left, a.top), colour);
}

// The candidate list is borrowed as scratch space and left empty on return.
void GameFieldRenderer::playOnVisibleTokens(const char* marker) {
    if (!mGame || !mGame->mField) {
        return;
    }
    mGame->mField->collectVisibleTokens(mIdleCandidates);
    for (GameFieldToken* token : mIdleCandidates) {
        GameFieldControllerSwap::playTokenMarker(token, marker);
    }
    mIdleCandidates.clear();
}

void GameFieldRenderer::playSadOn() { playOnVisibleTokens("sad_on"); }

void GameFieldRenderer::playSadOff() { playOnVisibleTokens("sad_off"); }

// Idle animations start with a level or the end of a shuffle. A lost level or a starting shuffle
// stops them and plays the sad marker on the visible tokens.
void GameFieldRenderer::onGameMessage(GameMessage& message) {
    switch (message.mType) {
    case LevelStarted:
        mIdleEnabled = 1;
        break;
    case ShuffleFinished:
        mIdleEnabled = 1;
        playSadOff();
        break;
    case LevelLost:
    case ShuffleStarted:
        mIdleEnabled = 0;
        playSadOn();
        break;
    default:
        break;
    }
}

// Tokens are only held back while the swap controller is the current one and reports them in a
// pending swap; in every other case they may idle.
bool GameFieldRenderer::canIdle(const GameFieldToken* token) const {
    if (!mGame || !mGame->mSwapController || mGame->mCurrentController != mGame->mSwapController) {
        return true;
    }
    const auto* swap = dynamic_cast<const GameFieldControllerSwap*>(mGame->mSwapController);
    return !swap || !swap->isTokenInPendingSwap(token);
}

// Each elapsed interval picks one random visible token and removes it from the list whether or not
// it may play, so within a frame no token gets two markers. If the list runs empty, the remaining
// time carries over to later frames.
void GameFieldRenderer::updateIdleAnimations(float dt) {
    if (!mIdleEnabled) {
        return;
    }
    if (mGame && mGame->mField) {
        mGame->mField->collectVisibleTokens(mIdleCandidates);
    } else {
        mIdleCandidates.clear();
    }
    mIdleTimers[0] += dt;
    mIdleTimers[1] += dt;
    static const float kIntervals[2] = {kIdle1Interval, kIdle2Interval};
    static const char* const kMarkers[2] = {"idle1", "idle2"};
    for (int kind = 0; kind < 2; ++kind) {
        while (mIdleTimers[kind] > kIntervals[kind] && !mIdleCandidates.empty()) {
            mIdleTimers[kind] -= kIntervals[kind];
            const size_t pick = static_cast<size_t>(KX::crtRand()) % mIdleCandidates.size();
            GameFieldToken* token = mIdleCandidates[pick];
            if (canIdle(token)) {
                GameFieldControllerSwap::playTokenMarker(token, kMarkers[kind]);
            }
            mIdleCandidates.erase(mIdleCandidates.begin() + static_cast<std::ptrdiff_t>(pick));
        }
    }
}

} // namespace M3
