// A single-use aid the player buys with crystals before a level. Boosters
// with the start flag act once when the level starts; the others wait in the
// in-game bar until the player fires them. A booster acts on the level
// controller it is bound to and does nothing without one.
#pragma once

#include <cstdint>

namespace pugi {
class xml_node;
}

namespace M3 {

class Match3GameExtension;

// The kinds stored in the profile's booster slots.
enum BoosterKind : int32_t {
    BoosterRushMode = 0,
    BoosterCrystalsCount = 1,
    BoosterCrystalPoints = 2,
    BoosterTime = 3,
    BoosterBomb = 4,
    BoosterRushModeActivator = 5,
    BoosterCrystalCollector = 6,
    BoosterKindCount = 7,
};

class IBooster {
public:
    static constexpr int32_t kDefaultPrice = 100;

    explicit IBooster(uint8_t startFlag) : mStartFlag(startFlag) {}
    virtual ~IBooster() = default;
    IBooster(const IBooster&) = delete;
    IBooster& operator=(const IBooster&) = delete;

    virtual bool canActivate() const { return true; }
    virtual const char* getName() const = 0;
    // Reads "Price" and the booster's own key; a missing one reads as 0.
    virtual void loadConfig(const pugi::xml_node& element);
    virtual void apply() = 0;

    // 1: acts when the level starts; 0: fired from the in-game bar.
    uint8_t mStartFlag;
    Match3GameExtension* mGame = nullptr;
    int32_t mPrice = kDefaultPrice;

protected:
    // The "value" attribute of the named child: integers in decimal or
    // after 0x in hexadecimal, reals as strtod reads them; 0 when absent.
    static int32_t readInt(const pugi::xml_node& element, const char* key);
    static float readFloat(const pugi::xml_node& element, const char* key);
};

} // namespace M3
