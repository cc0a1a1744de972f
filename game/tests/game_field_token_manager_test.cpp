/*
 * Tests the token manager: it reads token prototype definitions from XML content, joins component
 * layers into named prototypes, keeps pooled caches of components and scene resources, makes and
 * frees tokens from those caches, and writes its lists back through the save-game serializer. Each
 * test puts the definitions into a Content under "token_prototypes_xml" and builds a manager from
 * them. It then checks prototype names and layer counts, cache counts, scene and light-map
 * ownership, builder registration, and the logged or fatal errors bad input gives. Acquired and
 * released counts are read directly from the manager's public cache members.
 */
#include "board_test_support.h"
#include "game/core/game_field_token_component.h"
#include "game/shell/save_game_output_serializer.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "sprite.h"
#include "sprite_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>
#include <string>
#include <vector>

namespace {

using BoardTest::ComponentEntry;
using M3::GameFieldTokenManager;

// Shared component definitions; their order matters, since the resource cache's prototypes follow
// it and the tests take entry 0 as A.
std::vector<ComponentEntry> fiveComponents() {
    return {{"A", 0, true, "a_xml"}, {"B", 1, true, "b_xml"}, {"C", -1, true, "c_xml"},
            {"D", -1, true, "d_xml"}, {"E", 4, false, "e_xml"}};
}

// The XML goes in before the manager is built, because the manager reads its definitions while
// being constructed; what construction prints to stdout is captured and dropped.
std::unique_ptr<GameFieldTokenManager> makeManager(BoardTest::Content& content, const std::string& xml) {
    content.add("token_prototypes_xml", xml);
    testing::internal::CaptureStdout();
    std::unique_ptr<GameFieldTokenManager> manager(new GameFieldTokenManager());
    testing::internal::GetCapturedStdout();
    return manager;
}

// Renders each prototype as "name:layerCount" so a whole list compares in one expectation.
std::vector<std::string> names(const GameFieldTokenManager& m) {
    std::vector<std::string> out;
    for (const M3::TokenPrototype& p : m.getPrototypes()) {
        out.push_back(p.mName + std::string(":") + std::to_string(p.mLayerCount));
    }
    return out;
}

TEST(GameFieldTokenManager, LayerTextsSplitAtCommas) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // The cases fix the edge behaviour: a space before a comma yields nothing, an empty item
    // ("A,,B") ends the list after A, a trailing comma adds nothing, and a word before a space ("x
    // A") is dropped.
    const Case cases[] = {
        {"A, B", {"A", "B"}}, {"A,B", {"A", "B"}}, {"A ,B", {}}, {"A", {"A"}}, {"", {}},
        {"A, B, C", {"A", "B", "C"}}, {"A,,B", {"A"}}, {"x A", {"A"}}, {"A,", {"A"}},
    };
    for (const Case& c : cases) {
        // Seeded with "stale" so each case also proves the output is cleared before it is filled.
        std::vector<std::string> out = {"stale"};
        GameFieldTokenManager::splitComponentList(c.text, out);
        EXPECT_EQ(out, c.names) << '"' << c.text << '"';
    }
}

TEST(GameFieldTokenManager, PrototypesCombineTheLayersAndCachesArePrepared) {
    KXTest::LogCapture log;
    BoardTest::Content content;
    // Each inner list gives one prototype's layers. "A, B" in a layer makes one prototype per
    // name; an empty layer ends the layers ({"A", "", "C"} gives A with one layer); Zed has no
    // definition, so it stays in the name but adds no layer; an empty first layer gives no
    // prototype.
    auto manager = makeManager(content, BoardTest::tokenPrototypesXml(fiveComponents(), {
                                                                                            {"A, B", "C"},
                                                                                            {"A", "", "C"},
                                                                                            {"Zed", "C"},
                                                                                            {"A", "B", "C, D"},
                                                                                            {"", "A"},
                                                                                        }));
    EXPECT_EQ(names(*manager), (std::vector<std::string>{"A#C:2", "B#C:2", "A:1", "Zed#C:1", "A#B#C:3", "A#B#D:3"}));
    const M3::TokenPrototype* bc = manager->findPrototype("B#C");
    ASSERT_NE(bc, nullptr);
    // The same drop rate the serializer test writes out.
    EXPECT_EQ(bc->mDropRate, 7);
    EXPECT_EQ(bc->mLayers[0]->mDef->mName, "B");
    EXPECT_EQ(bc->mLayers[1]->mDef->mName, "C");
    // Lookup needs the exact joined name: a trailing '#' or a null name finds nothing.
    EXPECT_EQ(manager->findPrototype("B#"), nullptr);
    EXPECT_EQ(manager->findPrototype(nullptr), nullptr);

    // One cache prototype per component definition. The resource cache holds seven idle copies of
    // each (5 x 7 = 35) and has lent one to each prototype component (acquired 5); the component
    // cache holds eight idle clones of each (5 x 8 = 40), none yet taken.
    EXPECT_EQ(manager->mResourceCache.mPrototypes.size(), 5u);
    EXPECT_EQ(manager->mResourceCache.mReleased.size(), 35u);
    EXPECT_EQ(manager->mResourceCache.mAcquired, 5);
    EXPECT_EQ(manager->mComponentCache.mPrototypes.size(), 5u);
    EXPECT_EQ(manager->mComponentCache.mReleased.size(), 40u);
    EXPECT_EQ(manager->mComponentCache.mAcquired, 0);
}

// Both lists go out in the order and with the members the file gave them.
TEST(GameFieldTokenManager, WritesBothListsAsRead) {
    KXTest::LogCapture log;
    BoardTest::Content content;
    auto manager = makeManager(content, BoardTest::tokenPrototypesXml({{"B", 1, false, "b_xml"}}, {{"B"}}));
    // The expected text fixes the element names and their order; every component-definition field
    // is written, and all three layer slots go out even when empty.
    SaveGameOutputSerializer out;
    out.saveObject("TokenPrototypes", *manager);
    EXPECT_EQ(out.toXml(),
              "<?xml version=\"1.0\"?>\n"
              "<root>\n"
              "\t<TokenPrototypes>\n"
              "\t\t<mTokenComponentDefs size=\"1\">\n"
              "\t\t\t<mTokenComponentDefs_0>\n"
              "\t\t\t\t<mName v=\"B\" />\n"
              "\t\t\t\t<mScene v=\"b_xml\" />\n"
              "\t\t\t\t<mLightMapFileName v=\"\" />\n"
              "\t\t\t\t<mLightMapSpriteName v=\"\" />\n"
              "\t\t\t\t<mScores v=\"10\" />\n"
              "\t\t\t\t<mGroup v=\"1\" />\n"
              "\t\t\t\t<mCanInteractWithGroup v=\"false\" />\n"
              "\t\t\t\t<mStayInPlaceOnSwap v=\"false\" />\n"
              "\t\t\t\t<mSpawnChance v=\"100\" />\n"
              "\t\t\t\t<mFXColor v0=\"1\" v1=\"1\" v2=\"1\" v3=\"1\" />\n"
              "\t\t\t\t<mSwapable v=\"true\" />\n"
              "\t\t\t\t<mForceTokenDestroy v=\"false\" />\n"
              "\t\t\t\t<mIgnoreShuffling v=\"false\" />\n"
              "\t\t\t</mTokenComponentDefs_0>\n"
              "\t\t</mTokenComponentDefs>\n"
              "\t\t<mTokenPrototypesDef size=\"1\">\n"
              "\t\t\t<mTokenPrototypesDef_0>\n"
              "\t\t\t\t<mDropRate v=\"7\" />\n"
              "\t\t\t\t<mComponentsLayer0 v=\"B\" />\n"
              "\t\t\t\t<mComponentsLayer1 v=\"\" />\n"
              "\t\t\t\t<mComponentsLayer2 v=\"\" />\n"
              "\t\t\t</mTokenPrototypesDef_0>\n"
              "\t\t</mTokenPrototypesDef>\n"
              "\t</TokenPrototypes>\n"
              "</root>\n");
}

TEST(GameFieldTokenManager, TokensTakeComponentsFromTheCacheAndGiveThemBack) {
    KXTest::LogCapture log;
    BoardTest::Content content;
    auto manager = makeManager(content, BoardTest::tokenPrototypesXml(fiveComponents(), {{"A", "B"}}));
    const M3::TokenPrototype* ab = manager->findPrototype("A#B");
    ASSERT_NE(ab, nullptr);
    std::vector<M3::GameFieldToken*> tokens;
    // Nine two-layer tokens take 18 components: the eight idle clones of each definition cover the
    // first eight, and the ninth A and the ninth B are cloned anew, leaving 40 - 16 idle.
    for (int i = 0; i < 9; ++i) {
        tokens.push_back(manager->createToken(ab));
    }
    M3::GameFieldToken* t = tokens[0];
    EXPECT_EQ(t->mComponentCount, 2);
    EXPECT_EQ(t->mComponents[0]->mDef->mName, "A");
    EXPECT_EQ(t->mComponents[1]->mDef->mName, "B");
    EXPECT_EQ(t->mStagedDefs[0], nullptr);
    EXPECT_EQ(t->mComponents[0]->mResource, nullptr) << "scenes come with visibility";
    EXPECT_EQ(M3::GameFieldToken::getGroup(t->mComponents, t->mComponentCount), 1);
    EXPECT_EQ(manager->mComponentCache.mAcquired, 18) << "the ninth of each layer is a new clone";
    EXPECT_EQ(manager->mComponentCache.mReleased.size(), 40u - 16u);

    // Scenes come separately: acquiring takes one resource per layer (5 + 2), and releasing brings
    // the count back to 5.
    manager->acquireComponentScenes(t);
    EXPECT_NE(t->mComponents[0]->mResource, nullptr);
    EXPECT_TRUE(M3::GameFieldToken::hasAllScenes(t));
    EXPECT_EQ(manager->mResourceCache.mAcquired, 5 + 2);
    manager->releaseComponentScenes(t);
    EXPECT_FALSE(M3::GameFieldToken::hasAllScenes(t));
    EXPECT_EQ(manager->mResourceCache.mAcquired, 5);

    // Freeing gives all 18 components back; the idle list ends at 42, the first 40 plus the two
    // extra clones, and every pool slot is free again.
    for (M3::GameFieldToken* token : tokens) {
        manager->freeToken(token);
    }
    EXPECT_EQ(manager->mComponentCache.mAcquired, 0);
    EXPECT_EQ(manager->mComponentCache.mReleased.size(), 42u);
    EXPECT_EQ(manager->getPool().freeCount(), M3::TokenPool::kSlotCount);
    EXPECT_EQ(manager->createToken(nullptr), nullptr);
}

// Tokens still out when the manager goes (taken off the board by hand, or
// named by no cell any more) give their components and scenes back with it.
TEST(GameFieldTokenManager, TokensStillOutWhenItGoesGiveTheirComponentsBack) {
    KXTest::LogCapture log;
    BoardTest::Content content;
    // The live count spans the whole process, so the check compares with the count before the
    // block rather than with zero.
    const int before = M3::GameFieldTokenComponent::liveCount();
    {
        auto manager = makeManager(content, BoardTest::tokenPrototypesXml(fiveComponents(), {{"A", "B"}}));
        const M3::TokenPrototype* ab = manager->findPrototype("A#B");
        ASSERT_NE(ab, nullptr);
        // Twelve tokens, the even ones with scenes, are never freed; leaving the block destroys
        // the manager while they are still out.
        for (int i = 0; i < 12; ++i) {
            M3::GameFieldToken* token = manager->createToken(ab);
            if (i % 2 == 0) {
                manager->acquireComponentScenes(token);
            }
        }
        EXPECT_GT(M3::GameFieldTokenComponent::liveCount(), before);
    }
    EXPECT_EQ(M3::GameFieldTokenComponent::liveCount(), before);
}

// A component whose clones stay Special through create(); it counts scene attaches and keeps the
// token of the last one, so tests see which builder made a layer and when its scene arrives.
class Special : public M3::GameFieldTokenComponent {
public:
    void onSceneAttached(M3::GameFieldToken* token) override {
        ++sAttached;
        sLastToken = token;
    }
    // Static, so shared across tests and reset before use.
    static inline int sAttached = 0;
    static inline M3::GameFieldToken* sLastToken = nullptr;

protected:
    M3::GameFieldTokenComponent* create() const override { return new Special(); }
};
// A second type registered under the same name, to show that the later registration is ignored.
class Other : public M3::GameFieldTokenComponent {};

// Scene loader giving a root with one child "gem" and an "init" marker that refers to it, so a
// token's copy has a marker to play.
AE::ISceneNode* sceneWithInit(const std::string& name) {
    AE::ISceneNode* root = new AE::ISceneNode();
    root->mName = name;
    AE::ISceneNode* child = new AE::ISceneNode();
    child->mName = "gem";
    root->addChild(child, true);
    AE::Marker* init = new AE::Marker("init");
    init->addItem(child, 0, 0, true, false);
    root->addMarker(init);
    return root;
}

TEST(GameFieldTokenManager, BuildersAndScenes) {
    KXTest::LogCapture log;
    BoardTest::Content content;
    // Registering "A" twice leaves one builder: the count stays 1 and tokens later get Special.
    GameFieldTokenManager::registerComponentBuilder("A", new M3::TokenComponentBuilder<Special>());
    GameFieldTokenManager::registerComponentBuilder("A", new M3::TokenComponentBuilder<Other>());
    EXPECT_EQ(GameFieldTokenManager::builderCount(), 1u);
    M3::setBoardSceneLoader(&sceneWithInit);
    // Reset because the counter is static and outlives earlier tests.
    Special::sAttached = 0;
    auto manager = makeManager(content, BoardTest::tokenPrototypesXml(fiveComponents(), {{"A, B"}}));
    // Building the manager attaches A's prototype scene once with a null token; that scene is
    // looped and playing, and so is its child.
    EXPECT_EQ(Special::sAttached, 1) << "the prototype's own scene";
    EXPECT_EQ(Special::sLastToken, nullptr);
    M3::ComponentResource* prototype = manager->mResourceCache.mPrototypes[0];
    ASSERT_NE(prototype->mScene, nullptr);
    EXPECT_TRUE(prototype->mScene->mLooped);
    EXPECT_TRUE(prototype->mScene->mPlaying);
    EXPECT_TRUE(prototype->mScene->mChildren[0]->mPlaying);

    M3::GameFieldToken* token = manager->createToken(manager->findPrototype("A"));
    ASSERT_NE(dynamic_cast<Special*>(token->mComponents[0]), nullptr) << "the first builder wins";
    manager->acquireComponentScenes(token);
    EXPECT_EQ(Special::sLastToken, token);
    // The token's scene is its own copy, not the prototype's, and its "init" marker is playing.
    AE::ISceneNode* scene = token->mComponents[0]->mResource->mScene;
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene, prototype->mScene) << "a copy";
    EXPECT_EQ(scene->findMarker("init")->mState, AE::Marker::Playing);
    manager->freeToken(token);

    // A scene without "init" is logged by the scene graph (once, however many
    // tokens ask); the layer still gets its scene.
    M3::setBoardSceneLoader([](const std::string&) { return new AE::ISceneNode(); });
    manager.reset();
    log.clear();
    auto plain = makeManager(content, BoardTest::tokenPrototypesXml(fiveComponents(), {{"B"}}));
    M3::GameFieldToken* b = plain->createToken(plain->findPrototype("B"));
    plain->acquireComponentScenes(b);
    EXPECT_TRUE(log.contains("ERROR: Can't find marker 'init' in node 'default'"));
    EXPECT_TRUE(M3::GameFieldToken::hasAllScenes(b));
    plain->freeToken(b);
    M3::setBoardSceneLoader(nullptr);
    plain.reset();
    // Builders are registered on the class but go with the manager, so the count is zero once both
    // managers are gone.
    EXPECT_EQ(GameFieldTokenManager::builderCount(), 0u) << "builders go with the manager";
}

// Light-map sprites: one per resource, made from the named description,
// copied with the resource, handed back to the sprite manager with it.
TEST(GameFieldTokenManager, ResourcesCarryTheirLightMapSprite) {
    KXTest::LogCapture log;
    BoardTest::Content content;
    // This sprite manager lives for the whole test, so its count tracks each light map the
    // resources create and give back.
    KX::SpriteManager<KX::Sprite> sprites;
    // A script whose Shine table gives a 96 x 80 size; component A names this file and table
    // below.
    content.addFile("shine_lua", "shine.lua", "Shine = { Size = { 96, 80 }, BlendMode = \"add\" }\n");
    std::vector<ComponentEntry> components = fiveComponents();
    components[0].lightMapFile = "shine_lua";
    components[0].lightMapSprite = "Shine";
    auto manager = makeManager(content, BoardTest::tokenPrototypesXml(components, {{"A, B, C, D"}}));

    M3::ComponentResource* a = manager->mResourceCache.mPrototypes[0];
    ASSERT_NE(a->mLightMap, nullptr);
    EXPECT_TRUE(sprites.holds(a->mLightMap));
    EXPECT_EQ(a->mLightMap->getSize().x, 96.0f);
    EXPECT_EQ(a->mLightMap->getSize().y, 80.0f);
    EXPECT_EQ(manager->mResourceCache.mPrototypes[1]->mLightMap, nullptr) << "none named";
    // The prototype, its seven idle copies and the copy lent to A's prototype component.
    EXPECT_EQ(sprites.getSpriteCount(), 9u);

    M3::GameFieldToken* token = manager->createToken(manager->findPrototype("A"));
    manager->acquireComponentScenes(token);
    M3::ComponentResource* lent = token->mComponents[0]->mResource;
    ASSERT_NE(lent, nullptr);
    ASSERT_NE(lent->mLightMap, nullptr);
    EXPECT_NE(lent->mLightMap, a->mLightMap) << "each resource has its own sprite";
    EXPECT_TRUE(sprites.holds(lent->mLightMap));
    EXPECT_EQ(lent->mLightMap->getSize().x, 96.0f);
    manager->freeToken(token);

    // Nine tokens take the seven idle copies and two new ones made from the prototype.
    std::vector<M3::GameFieldToken*> tokens;
    for (int i = 0; i < 9; ++i) {
        tokens.push_back(manager->createToken(manager->findPrototype("A")));
        manager->acquireComponentScenes(tokens.back());
        EXPECT_NE(tokens.back()->mComponents[0]->mResource->mLightMap, nullptr);
    }
    EXPECT_EQ(sprites.getSpriteCount(), 11u);
    for (M3::GameFieldToken* t : tokens) {
        manager->freeToken(t);
    }
    manager.reset();
    EXPECT_EQ(sprites.getSpriteCount(), 0u) << "every light map went back with its resource";
}

// A light map the definitions name but the content lacks stops the program
// with a fatal error naming the description and the sprite.
TEST(GameFieldTokenManagerDeathTest, AMissingLightMapIsFatal) {
    const struct {
        const char* file;
        const char* sprite;
        const char* message;
    } cases[] = {
        {"shine_lua", "Missing", "Failed to open table 'Missing' in script 'shine_lua'"},
        {"missing_lua", "Shine", "Failed to load script 'missing_lua' from package 'default'"},
    };
    for (const auto& c : cases) {
        // EXPECT_EXIT runs the block in a child process, so the environment settings and the
        // manager stay there; the fatal error must end that child with code 255 and a log on
        // stderr matching the message. exit(0) is reached only if loading went on, and that fails
        // the expected code.
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                setenv("GLINTMOOR_LOG", "stderr", 1);
                KXTest::LogCapture log;
                BoardTest::Content content;
                KX::SpriteManager<KX::Sprite> sprites;
                content.addFile("shine_lua", "shine.lua", "Shine = { Size = { 96, 80 } }\n");
                std::vector<ComponentEntry> components = fiveComponents();
                components[0].lightMapFile = c.file;
                components[0].lightMapSprite = c.sprite;
                makeManager(content, BoardTest::tokenPrototypesXml(components, {{"A"}}));
                exit(0);
            },
            ::testing::ExitedWithCode(255), c.message)
            << c.file << " " << c.sprite;
    }
}

TEST(GameFieldTokenManager, OverlongComponentNamesAddNoLayer) {
    KXTest::LogCapture log;
    BoardTest::Content content;
    // 31 characters fit; 32 are refused with a logged error, and the prototype naming it keeps its
    // name but has zero layers.
    std::string name31(31, 'n');
    std::string name32(32, 'm');
    auto manager = makeManager(content, BoardTest::tokenPrototypesXml(
                                            {{name31, 1, true, ""}, {name32, 2, true, ""}}, {{name31}, {name32}}));
    EXPECT_EQ(names(*manager), (std::vector<std::string>{name31 + ":1", name32 + ":0"}));
    EXPECT_TRUE(log.contains("ERROR: Token component name is too long: " + name32 + "..."));
}

TEST(GameFieldTokenManagerDeathTest, APrototypeNameOf128CharactersIsFatal) {
    // Two layers join with "#": 127 characters still fit, one more does not.
    const std::string a(63, 'a');
    // 63 + "#" + 63 = 127 characters load into one prototype; 63 + "#" + 64 = 128 must stop the
    // program. The empty definition list shows names are joined even when no layer has a
    // definition.
    for (const auto& [b, fits] : {std::pair{std::string(63, 'b'), true}, std::pair{std::string(64, 'b'), false}}) {
        // Shared by both branches: when the name fits it runs in this process, otherwise inside
        // the death test's child.
        auto load = [&] {
            KXTest::LogCapture log;
            BoardTest::Content content;
            auto manager = makeManager(content, BoardTest::tokenPrototypesXml({}, {{a, b}}));
            return manager->getPrototypes().size();
        };
        if (fits) {
            EXPECT_EQ(load(), 1u);
            continue;
        }
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                setenv("GLINTMOOR_LOG", "stderr", 1);
                load();
            },
            ::testing::ExitedWithCode(255), "Token prototype name is too long");
    }
}

TEST(GameFieldTokenManager, UnreadableDefinitionsGiveNoTokens) {
    KXTest::LogCapture log;
    BoardTest::Content content;
    // Truncated XML: parsing fails with a logged error, the manager has no prototypes, and
    // creating a token from the failed lookup gives null.
    auto manager = makeManager(content, "<root><TokenPrototypes>");
    EXPECT_TRUE(log.contains("ERROR:Can't parse XML file token_prototypes_xml"));
    EXPECT_TRUE(manager->getPrototypes().empty());
    EXPECT_EQ(manager->createToken(manager->findPrototype("token_red")), nullptr);
}

} // namespace
