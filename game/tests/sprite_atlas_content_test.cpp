// The shipped atlases whose cells hold separate pictures: the map's pieces,
// the icons and the slot machine's symbols.
#include "png_image.h"
#include "shipped_ui_scope.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Cut {
    std::string script;
    int left, top, right, bottom;
};

// Every source rectangle the sprite scripts cut from the given images, the
// frames of an animated sprite included: a rectangle belongs to the image
// named last before it.
std::map<std::string, std::vector<Cut>> cutsFrom(const std::vector<std::string>& images) {
    std::map<std::string, std::vector<Cut>> cuts;
    const std::regex token(R"re(Image0\s*=\s*"([a-z0-9_]+)"|SrcRect0\s*=\s*\{\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\s*\})re");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KXTest::builtContentDirectory())) {
        if (entry.path().extension() != ".lua") {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string script = text.str();
        std::string image;
        for (std::sregex_iterator it(script.begin(), script.end(), token), end; it != end; ++it) {
            if ((*it)[1].matched) {
                image = (*it)[1];
            } else if (std::find(images.begin(), images.end(), image) != images.end()) {
                cuts[image].push_back({entry.path().filename().string(), std::stoi((*it)[2]), std::stoi((*it)[3]),
                                       std::stoi((*it)[4]), std::stoi((*it)[5])});
            }
        }
    }
    return cuts;
}

// Sprites are drawn filtered, scaled and at any sub-pixel offset, so a
// picture's outermost texels blend into what it shows: each picture keeps a
// clear edge, or its neighbour's edge shows beside it as a line.
TEST(SpriteAtlasContent, EveryPictureCutFromASharedAtlasKeepsAClearEdge) {
    BoardTest::ShippedContentFiles shipped;
    const std::vector<std::string> atlases = {"map_objects_png", "icons_png", "slot_symbols_png"};
    const auto cuts = cutsFrom(atlases);
    for (const std::string& name : atlases) {
        SCOPED_TRACE(name);
        ASSERT_GT(cuts.count(name), 0u) << "no sprite cuts pictures from it";
        KX::PngImage image;
        ASSERT_EQ(image.load(name, "default"), 0);
        ASSERT_EQ(image.format(), KX::IMAGE_FORMAT_RGBA);
        auto alpha = [&](int x, int y) { return int(image.data()[size_t(y) * image.pitch() + size_t(x) * 4 + 3]); };
        for (const Cut& cut : cuts.at(name)) {
            ASSERT_LE(cut.right, int(image.width())) << cut.script;
            ASSERT_LE(cut.bottom, int(image.height())) << cut.script;
            int covered = 0;
            for (int x = cut.left; x < cut.right; ++x) {
                covered += alpha(x, cut.top) > 0 || alpha(x, cut.bottom - 1) > 0 ? 1 : 0;
            }
            for (int y = cut.top; y < cut.bottom; ++y) {
                covered += alpha(cut.left, y) > 0 || alpha(cut.right - 1, y) > 0 ? 1 : 0;
            }
            EXPECT_EQ(covered, 0) << cut.script << ": the picture at " << cut.left << ", " << cut.top << " - "
                                  << cut.right << ", " << cut.bottom << " reaches its edge";
        }
    }
}

} // namespace
