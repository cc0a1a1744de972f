// Test content whose plain tokens use the game's colour indices as match
// groups (1 blue ... 7 white), as the level modes that repaint or count by
// colour expect, plus single-layer level files that place chosen tokens.
#pragma once

#include "board_test_support.h"
#include "level_test_support.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ColourTest {

inline const std::vector<std::string>& plainNames() {
    static const std::vector<std::string> names = {"token_blue",   "token_green",  "token_orange", "token_red",
                                                   "token_yellow", "token_purple", "token_white"};
    return names;
}

// The seven plain tokens as prototypes of their own, then the extra
// components (which never spawn) and the given layered prototypes.
inline std::string prototypes(std::vector<BoardTest::ComponentEntry> extra,
                              const std::vector<std::vector<std::string>>& layered) {
    std::vector<BoardTest::ComponentEntry> components;
    std::vector<std::vector<std::string>> prototypes;
    for (size_t i = 0; i < plainNames().size(); ++i) {
        components.push_back({plainNames()[i], static_cast<int>(i) + 1, true, plainNames()[i] + "_xml"});
        prototypes.push_back({plainNames()[i]});
    }
    for (BoardTest::ComponentEntry& entry : extra) {
        entry.spawnChance = 0;
        components.push_back(entry);
    }
    prototypes.insert(prototypes.end(), layered.begin(), layered.end());
    return BoardTest::tokenPrototypesXml(components, prototypes);
}

struct PlacedToken {
    int x;
    int y;
    std::string prototype;
};

// A level of the type whose listed cells hold the named prototypes; the
// rest is filled with random tokens.
inline std::string levelXml(const std::string& type, int width, int height, const std::vector<PlacedToken>& cells,
                            const std::string& goal) {
    std::ostringstream s;
    s << "<root><LevelInfo><mLevelType v=\"" << type << "\"/>"
      << "<mInitialCameraPosition v0=\"0\" v1=\"0\"/><mBackgroundSceneFilename v=\"\"/>"
      << "<mFieldSizeInCells v0=\"" << width << "\" v1=\"" << height << "\"/>"
      << "<mFillEmptyCellsWithRandomTokens v=\"true\"/>"
      << "<mCells size=\"" << cells.size() << "\">";
    for (size_t i = 0; i < cells.size(); ++i) {
        s << "<mCells_" << i << "><mType v=\"0\"/><mPosition v0=\"" << cells[i].x << "\" v1=\"" << cells[i].y
          << "\"/><mTokenPrototype v=\"" << cells[i].prototype << "\"/></mCells_" << i << ">";
    }
    s << "</mCells><mLevelGoals size=\"1\"><mLevelGoals_0>" << goal << "</mLevelGoals_0></mLevelGoals>"
      << "</LevelInfo></root>";
    return s.str();
}

inline std::string valueConfig(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string xml = "<root>";
    for (const auto& [key, value] : keys) {
        xml += "<" + key + " value=\"" + value + "\"/>";
    }
    return xml + "</root>";
}

inline bool logHasPrefix(const KXTest::LogCapture& log, const std::string& prefix) {
    for (const std::string& line : log.lines()) {
        if (line.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace ColourTest
