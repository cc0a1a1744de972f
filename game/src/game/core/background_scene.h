// A level's world behind and around the board: a tile scene and a
// decorations scene over ten draw layers, and the colour the frame is
// cleared with. Read from the background scene file the level names.
#pragma once

#include "color.h"
#include "game/shell/save_game_serializer.h"

namespace M3 {

class DecorationsScene;
class GameField;
class TileScene;

class BackgroundScene : public ISaveGameRecord {
public:
    // What the file holds below its "sceneSerializer" element.
    class SceneSerializer final : public ISaveGameRecord {
    public:
        explicit SceneSerializer(BackgroundScene& scene) : mScene(scene) {}
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;

        BackgroundScene& mScene;
    };

    explicit BackgroundScene(GameField* owner);
    virtual ~BackgroundScene();
    BackgroundScene(const BackgroundScene&) = delete;
    BackgroundScene& operator=(const BackgroundScene&) = delete;

    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;

    // False, with both sub-scenes empty, when the resource is missing or is
    // not a readable document; missing parts inside only keep defaults.
    bool load(const char* resourceName);

    static KX::Color defaultColor() { return KX::Color::fromBytes(30, 167, 177, 0); }

    GameField* mOwner;
    DecorationsScene* mDecorationScene = nullptr;
    TileScene* mTileScene = nullptr;
    KX::Color mBackgroundColor = defaultColor();

private:
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);
};

} // namespace M3
