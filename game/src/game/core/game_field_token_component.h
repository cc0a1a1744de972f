// One layer of a token and its visual. Components are recycled through the
// token manager's caches; special kinds (bonuses, down-movers) derive from
// the base and are made by builders registered under their component name.
#pragma once

namespace AE {
class ISceneNode;
}
namespace KX {
class Sprite;
}

namespace M3 {

class GameFieldToken;
class GameFieldTokenComponentDef;
class Match3GameBase;

// The visuals of one component definition (its scene and its optional
// light-map sprite), lent to a component while its token is in a visible
// cluster.
class ComponentResource {
public:
    ComponentResource() = default;
    // Deletes the scene and hands the light-map sprite back to the sprite manager.
    virtual ~ComponentResource();
    ComponentResource(const ComponentResource&) = delete;
    ComponentResource& operator=(const ComponentResource&) = delete;

    // Becomes a copy of the source: its scene tree cloned, its light-map
    // sprite copied through the sprite manager, its definition taken.
    void assign(const ComponentResource& source);
    ComponentResource* clone() const;

    AE::ISceneNode* mScene = nullptr;
    // The light-map sprite the board's shine lights play over, registered with
    // the sprite manager; null when the definition names none.
    KX::Sprite* mLightMap = nullptr;
    const GameFieldTokenComponentDef* mDef = nullptr;
};

class GameFieldTokenComponent {
public:
    GameFieldTokenComponent();
    // The resource belongs to the cache or to whoever released the component.
    virtual ~GameFieldTokenComponent();
    GameFieldTokenComponent(const GameFieldTokenComponent&) = delete;
    GameFieldTokenComponent& operator=(const GameFieldTokenComponent&) = delete;

    // A new component of the same class and definition, without resource.
    virtual GameFieldTokenComponent* clone() const;
    virtual int getScore() const;
    virtual void onAttach(GameFieldToken* token);
    virtual void onSceneAttached(GameFieldToken* token);
    virtual void onDestroyStarted(GameFieldToken* token, int reason);
    virtual void onRemoved(GameFieldToken* token, int reason);
    virtual void onNeighbourDestroyStarted(Match3GameBase* owner, GameFieldToken* token, int reason);
    virtual void onNeighbourComponentDestroyStarted(Match3GameBase* owner, GameFieldToken* token,
                                                    GameFieldTokenComponent* component, int reason);
    virtual void onNeighbourRemoved(Match3GameBase* owner, GameFieldToken* token, int reason);
    virtual void onNeighbourComponentRemoved(Match3GameBase* owner, GameFieldToken* token,
                                             GameFieldTokenComponent* component, int reason);
    virtual void update(float dt, GameFieldToken* token, Match3GameBase* owner);

    const GameFieldTokenComponentDef* mDef = nullptr;
    ComponentResource* mResource = nullptr;

    // Components in existence, in every cache, token and prototype: a level
    // that leaves none behind ends with the count it started with.
    static int liveCount();

protected:
    // For clone: a fresh object of the derived class.
    virtual GameFieldTokenComponent* create() const { return new GameFieldTokenComponent(); }
};

class ITokenComponentBuilder {
public:
    virtual ~ITokenComponentBuilder() = default;
    virtual GameFieldTokenComponent* create() = 0;
};

template <class T>
class TokenComponentBuilder : public ITokenComponentBuilder {
public:
    GameFieldTokenComponent* create() override { return new T(); }
};

} // namespace M3
