// Usage: imagegen <media folder> [<icon folder>]. Writes the demo images into
// <media>/textures/ and, given an icon folder, the desktop icon into it in the
// icon theme's layout (hicolor/<size>x<size>/apps/glintmoor.png).
#include "art.h"
#include "image_fixtures.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Art::Canvas;
using Art::Rgb;

// A token of the given colour index drawn over what the canvas holds.
void drawGemAt(Canvas& canvas, uint32_t left, uint32_t top, uint32_t size, int colour) {
    Canvas gem(size, size);
    Art::drawToken(gem, 0, 0, size, Art::kTokens[colour]);
    canvas.overlay(gem, left, top);
}

// Distance from a point to the segment a-b.
float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax;
    float dy = by - ay;
    float t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    float ex = px - (ax + t * dx);
    float ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// The mark a bonus puts over its token (64 x 64, transparent around it):
// a coloured ring with the bonus's sign inside. Coordinates run -1..1.
void drawBonusMark(Canvas& canvas, int kind) {
    const Rgb rings[] = {{1.0f, 0.35f, 0.1f}, {0.2f, 0.2f, 0.25f}, {1.0f, 0.8f, 0.1f},
                         {0.4f, 0.9f, 1.0f},  {0.3f, 1.0f, 0.4f},  {1.0f, 1.0f, 0.3f}};
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            float u = (x + 0.5f - 32.0f) / 32.0f;
            float v = (y + 0.5f - 32.0f) / 32.0f;
            float d = std::sqrt(u * u + v * v);
            float ring = std::exp(-std::pow((d - 0.82f) / 0.08f, 2.0f));
            float sign = 0.0f;
            switch (kind) {
            case 0: // dynamite: a stick with a fuse
                sign = (std::fabs(u) < 0.18f && std::fabs(v) < 0.45f) ? 1.0f : 0.0f;
                sign += std::exp(-std::pow(segmentDistance(u, v, 0.0f, -0.45f, 0.25f, -0.65f) / 0.05f, 2.0f));
                break;
            case 1: // colour bomb: a dark ball with a bright rim
                sign = d < 0.5f ? 0.6f + 0.4f * std::exp(-std::pow((d - 0.45f) / 0.05f, 2.0f)) : 0.0f;
                break;
            case 2: // coins: a coin with a stamped bar
                sign = d < 0.5f ? (std::fabs(u) < 0.08f && std::fabs(v) < 0.3f ? 0.5f : 1.0f) : 0.0f;
                break;
            case 3: // time: a clock face with two hands
                sign = std::exp(-std::pow((d - 0.5f) / 0.06f, 2.0f));
                sign += std::exp(-std::pow(segmentDistance(u, v, 0.0f, 0.0f, 0.0f, -0.38f) / 0.05f, 2.0f));
                sign += std::exp(-std::pow(segmentDistance(u, v, 0.0f, 0.0f, 0.28f, 0.0f) / 0.05f, 2.0f));
                break;
            case 4: // available moves: a double arrow
                sign = std::exp(-std::pow(segmentDistance(u, v, -0.5f, 0.0f, 0.5f, 0.0f) / 0.06f, 2.0f));
                sign += std::exp(-std::pow(segmentDistance(u, v, 0.5f, 0.0f, 0.3f, -0.2f) / 0.06f, 2.0f));
                sign += std::exp(-std::pow(segmentDistance(u, v, 0.5f, 0.0f, 0.3f, 0.2f) / 0.06f, 2.0f));
                sign += std::exp(-std::pow(segmentDistance(u, v, -0.5f, 0.0f, -0.3f, -0.2f) / 0.06f, 2.0f));
                sign += std::exp(-std::pow(segmentDistance(u, v, -0.5f, 0.0f, -0.3f, 0.2f) / 0.06f, 2.0f));
                break;
            default: // lightning: a zigzag
                sign = std::exp(-std::pow(segmentDistance(u, v, 0.15f, -0.55f, -0.15f, 0.05f) / 0.07f, 2.0f));
                sign += std::exp(-std::pow(segmentDistance(u, v, -0.15f, 0.05f, 0.15f, 0.0f) / 0.07f, 2.0f));
                sign += std::exp(-std::pow(segmentDistance(u, v, 0.15f, 0.0f, -0.15f, 0.55f) / 0.07f, 2.0f));
                break;
            }
            sign = sign > 1.0f ? 1.0f : sign;
            float a = ring > sign ? ring : sign;
            Rgb c = rings[kind];
            if (kind == 1 && sign > 0.0f && ring < sign) {
                c = {0.1f + 0.8f * (sign - 0.6f) / 0.4f, 0.1f, 0.15f};
            }
            canvas.set(x, y, c, a);
        }
    }
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "imagegen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}


// The level's world around the board: the full-screen picture behind it, the
// ground tiles under it, small decorations and the frame pieces around the
// playable cells. Frame sides shade from light at the board to dark outside.
bool writeLevelBackgroundPictures(const std::filesystem::path& folder) {
    bool ok = true;
    Canvas back(256, 256);
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            // A deep night blue, kept dark so the board and its scenes stand out.
            const float t = float(y) / 255.0f;
            const float wave = 0.006f * std::sin(x * 0.05f + y * 0.03f);
            back.set(x, y, {0.015f + 0.01f * t + wave, 0.03f + 0.015f * t + wave, 0.07f - 0.02f * t + wave}, 1.0f);
        }
    }
    ok = writeFile(folder / "level_background.png", KXTest::encodePng(256, 256, 4, back.rgba())) && ok;

    // Four 64 x 64 ground tiles side by side: stone, moss, sand, slate.
    const Rgb ground[4] = {{0.45f, 0.45f, 0.48f}, {0.25f, 0.45f, 0.22f}, {0.75f, 0.65f, 0.42f}, {0.22f, 0.24f, 0.30f}};
    Canvas tiles(256, 64);
    for (uint32_t i = 0; i < 4; ++i) {
        for (uint32_t y = 0; y < 64; ++y) {
            for (uint32_t x = 0; x < 64; ++x) {
                const bool seam = x < 2 || y < 2;
                const float grain = 0.05f * std::sin(x * 1.3f + y * 0.7f + float(i));
                const float k = seam ? 0.7f : 1.0f + grain;
                tiles.set(i * 64 + x, y, {ground[i].r * k, ground[i].g * k, ground[i].b * k}, 1.0f);
            }
        }
    }
    ok = writeFile(folder / "background_tiles.png", KXTest::encodePng(256, 64, 4, tiles.rgba())) && ok;

    // Decorations: a flower and a rock, each 64 x 64 with a transparent surround.
    Canvas decorations(128, 64);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const float dx = x + 0.5f - 32.0f;
            const float dy = y + 0.5f - 32.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float petal = 20.0f + 8.0f * std::cos(5.0f * std::atan2(dy, dx));
            if (r < 8.0f) {
                decorations.set(x, y, {1.0f, 0.85f, 0.2f}, 1.0f);
            } else if (r < petal) {
                decorations.set(x, y, {0.95f, 0.45f, 0.6f}, 1.0f);
            } else {
                decorations.set(x, y, {0.0f, 0.0f, 0.0f}, 0.0f);
            }
            const float ry = dy * 1.6f;
            const float rock = std::sqrt(dx * dx + ry * ry);
            const float light = 0.5f - 0.006f * (dx + dy);
            if (rock < 28.0f) {
                decorations.set(64 + x, y, {light, light, light * 1.05f}, 1.0f);
            } else {
                decorations.set(64 + x, y, {0.0f, 0.0f, 0.0f}, 0.0f);
            }
        }
    }
    ok = writeFile(folder / "decorations.png", KXTest::encodePng(128, 64, 4, decorations.rgba())) && ok;

    // Frame pieces, 16 texels thick, for 105-unit cells: the right and left
    // sides (x 0 and 16), the lower and upper sides (x 32, rows 0 and 16)
    // and eight 16 x 16 corners along the bottom row (y 112).
    const Rgb wood = {0.78f, 0.55f, 0.25f};
    Canvas borders(256, 128);
    auto shade = [&](uint32_t x, uint32_t y, float t) {
        const float k = 1.1f - 0.6f * t;
        borders.set(x, y, {wood.r * k, wood.g * k, wood.b * k}, 1.0f);
    };
    for (uint32_t y = 0; y < 105; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            shade(x, y, float(x) / 15.0f);
            shade(16 + x, y, float(15 - x) / 15.0f);
        }
    }
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 105; ++x) {
            shade(32 + x, y, float(y) / 15.0f);
            shade(32 + x, 16 + y, float(15 - y) / 15.0f);
        }
    }
    for (uint32_t k = 0; k < 8; ++k) {
        for (uint32_t y = 0; y < 16; ++y) {
            for (uint32_t x = 0; x < 16; ++x) {
                shade(16 * k + x, 112 + y, 0.6f);
            }
        }
    }
    ok = writeFile(folder / "gamefield_borders.png", KXTest::encodePng(256, 128, 4, borders.rgba())) && ok;
    return ok;
}

// The desktop icon: a violet gem on a rounded tile of night-moor blue, drawn
// for each size the icon theme asks for so that small ones stay sharp.
bool writeDesktopIcons(const std::filesystem::path& folder) {
    bool ok = true;
    for (uint32_t size : {16u, 24u, 32u, 48u, 64u, 128u, 256u}) {
        Canvas icon(size, size);
        const float corner = size * 0.2f;
        for (uint32_t y = 0; y < size; ++y) {
            for (uint32_t x = 0; x < size; ++x) {
                // Distance outside the rounded square, for a one-pixel soft rim.
                float qx = std::fabs(x + 0.5f - size * 0.5f) - (size * 0.5f - corner);
                float qy = std::fabs(y + 0.5f - size * 0.5f) - (size * 0.5f - corner);
                float outside = std::sqrt(std::fmax(qx, 0.0f) * std::fmax(qx, 0.0f) +
                                          std::fmax(qy, 0.0f) * std::fmax(qy, 0.0f)) -
                                corner;
                float alpha = std::fmin(std::fmax(0.5f - outside, 0.0f), 1.0f);
                float v = (y + 0.5f) / size;
                float u = (x + 0.5f) / size;
                icon.set(x, y, {0.08f + 0.12f * v, 0.12f + 0.1f * u, 0.3f + 0.15f * (1.0f - v)}, alpha);
            }
        }
        const uint32_t gem = size - 2 * (size / 10);
        drawGemAt(icon, (size - gem) / 2, (size - gem) / 2, gem, 3);
        const std::filesystem::path target = folder / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) /
                                             "apps" / "glintmoor.png";
        std::filesystem::create_directories(target.parent_path());
        ok = writeFile(target, KXTest::encodePng(size, size, 4, icon.rgba())) && ok;
    }
    return ok;
}

bool writePng(const std::filesystem::path& path, const Canvas& canvas) {
    return writeFile(path, KXTest::encodePng(canvas.width(), canvas.height(), 4, canvas.rgba()));
}

// Panels, fields, bars and buttons of the screens and windows. Each is drawn
// for the one sprite that shows it, at that sprite's size (halved for the
// largest), so its frame keeps an even width once stretched. Some scenes
// show a panel as it is and others tint it darker, so the panels are slate
// blue with gold trim: readable under light text either way.
bool writeUiPictures(const std::filesystem::path& folder) {
    struct Piece {
        const char* file;
        uint32_t width, height;
        Art::PanelStyle style;
        uint32_t border;
    };
    using Art::PanelStyle;
    const Rgb slate = {0.24f, 0.28f, 0.48f};
    const Rgb well = {0.12f, 0.14f, 0.26f};
    const Piece pieces[] = {
        {"ui_panel.png", 480, 140, PanelStyle::Window, 5},
        {"ui_popup_panel.png", 240, 100, PanelStyle::Window, 4},
        {"ui_start_panel.png", 300, 230, PanelStyle::Window, 4},
        {"ui_start_level_panel.png", 300, 240, PanelStyle::Window, 4},
        {"ui_result_panel.png", 300, 150, PanelStyle::Window, 4},
        {"ui_failed_panel.png", 300, 125, PanelStyle::Window, 4},
        {"ui_over_panel.png", 300, 135, PanelStyle::Window, 4},
        {"ui_shop_panel.png", 400, 300, PanelStyle::Window, 4},
        {"ui_menu_panel.png", 400, 300, PanelStyle::Window, 5},
        {"ui_keys_panel.png", 220, 44, PanelStyle::Window, 3},
        {"ui_totems_bar.png", 500, 72, PanelStyle::Window, 4},
        {"ui_map_bar.png", 512, 28, PanelStyle::Bar, 2},
        {"ui_list_selection.png", 400, 32, PanelStyle::Bar, 2},
        {"ui_slot_lever.png", 24, 160, PanelStyle::Bar, 3},
        {"ui_name_field.png", 300, 48, PanelStyle::Field, 0},
        {"ui_list_area.png", 400, 320, PanelStyle::Field, 0},
        {"ui_slider_track.png", 320, 24, PanelStyle::Field, 0},
        {"ui_check_frame.png", 32, 32, PanelStyle::Field, 0},
        {"ui_slot_drum.png", 340, 160, PanelStyle::Field, 0},
    };
    bool ok = true;
    for (const Piece& piece : pieces) {
        Canvas canvas(piece.width, piece.height);
        const bool field = piece.style == PanelStyle::Field;
        Art::drawPanel(canvas, piece.style, field ? well : slate, field ? Art::Palette::PaleGold : Art::Palette::Gold,
                       piece.border);
        ok = writePng(folder / piece.file, canvas) && ok;
    }
    // Buttons keep their own colours: their scenes draw them untinted.
    const struct {
        const char* file;
        uint32_t width, height;
        Rgb face;
    } buttons[] = {
        {"ui_button_play.png", 120, 60, Art::Palette::Moss},
        {"ui_button_menu.png", 240, 56, Art::Palette::Sky},
        {"ui_button_small.png", 48, 28, Art::Palette::Moss},
    };
    for (const auto& button : buttons) {
        Canvas canvas(button.width, button.height);
        Art::drawButton(canvas, button.face);
        ok = writePng(folder / button.file, canvas) && ok;
    }
    // A full-screen backdrop for the menus: light in the middle, a little
    // darker at the edges, with a faint diagonal weave; its scenes tint it.
    Canvas backdrop(256, 192);
    for (uint32_t y = 0; y < 192; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            const float dx = (x + 0.5f - 128.0f) / 128.0f;
            const float dy = (y + 0.5f - 96.0f) / 96.0f;
            const float weave = 0.015f * std::sin((x + y) * 0.3f) * std::sin((x - y) * 0.3f);
            const float k = 1.0f - 0.2f * (dx * dx + dy * dy) + weave;
            backdrop.set(x, y, {k, k, k}, 1.0f);
        }
    }
    ok = writePng(folder / "ui_backdrop.png", backdrop) && ok;
    // The ring over a selected token: round whatever the token's shape.
    Canvas ring(64, 64);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const float d = std::sqrt((x + 0.5f - 32.0f) * (x + 0.5f - 32.0f) + (y + 0.5f - 32.0f) * (y + 0.5f - 32.0f));
            const float band = std::exp(-std::pow((d - 27.0f) / 3.5f, 2.0f)) + 0.35f * (d < 27.0f ? 1.0f : 0.0f);
            ring.set(x, y, {1.0f, 1.0f, 1.0f}, std::fmin(band, 1.0f));
        }
    }
    ok = writePng(folder / "ui_select_ring.png", ring) && ok;
    // A plain white disc with a soft rim: round windows and the lessons'
    // holes cut with it.
    Canvas disc(64, 64);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const float d = std::sqrt((x + 0.5f - 32.0f) * (x + 0.5f - 32.0f) + (y + 0.5f - 32.0f) * (y + 0.5f - 32.0f));
            disc.set(x, y, {1.0f, 1.0f, 1.0f}, std::fmin(1.0f, std::fmax(0.0f, 31.0f - d)));
        }
    }
    ok = writePng(folder / "ui_disc.png", disc) && ok;
    // A lesson's hole over a level icon: a soft gold ring at the edge, clear
    // inside, so the icon the lesson points at shows as it is.
    Canvas hole(64, 64);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const float d = std::sqrt((x + 0.5f - 32.0f) * (x + 0.5f - 32.0f) + (y + 0.5f - 32.0f) * (y + 0.5f - 32.0f));
            const float band = std::exp(-std::pow((d - 28.5f) / 2.2f, 2.0f));
            hole.set(x, y, {1.0f, 0.85f, 0.35f}, std::fmin(band, 1.0f));
        }
    }
    ok = writePng(folder / "ui_hole_ring.png", hole) && ok;
    // The hole round a level icon: the lesson draws it at alpha 192 where
    // its shade is black at alpha 0.6, so its dark corners take the shade's
    // darkness exactly.
    Canvas levelHole(128, 128);
    Art::drawLevelHole(levelHole, 0.6f / (192.0f / 255.0f));
    ok = writePng(folder / "ui_level_hole.png", levelHole) && ok;
    // The slot machine's five symbols side by side, 64 texels each.
    Canvas symbols(64 * 5, 64);
    for (int symbol = 0; symbol < 5; ++symbol) {
        Canvas picture(64, 64);
        Art::drawSlotSymbol(picture, symbol);
        symbols.overlay(picture, uint32_t(symbol) * 64, 0);
        Art::clearRing(symbols, uint32_t(symbol) * 64, 0, 64, 64);
    }
    ok = writePng(folder / "slot_symbols.png", symbols) && ok;
    // A finished goal's mark: a white tick on a green disc, so it reads as
    // done and never as the red close cross.
    Canvas done(64, 64);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            const float d = std::sqrt((px - 32.0f) * (px - 32.0f) + (py - 32.0f) * (py - 32.0f));
            const float edge = std::fmin(1.0f, std::fmax(0.0f, 31.0f - d));
            // The tick's two strokes, from (17, 33) down to (28, 44) and up to (47, 21).
            auto stroke = [&](float ax, float ay, float bx, float by) {
                const float vx = bx - ax, vy = by - ay;
                const float t = std::fmin(1.0f, std::fmax(0.0f, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)));
                const float ex = px - ax - t * vx, ey = py - ay - t * vy;
                return std::sqrt(ex * ex + ey * ey);
            };
            const float tick = std::fmin(stroke(17.0f, 33.0f, 28.0f, 44.0f), stroke(28.0f, 44.0f, 47.0f, 21.0f));
            const float ink = std::fmin(1.0f, std::fmax(0.0f, 5.0f - tick));
            const Art::Rgb rim = d > 27.0f ? Art::scale(Art::Palette::Moss, 0.6f) : Art::Palette::Moss;
            done.set(x, y, Art::mix(rim, {1.0f, 1.0f, 1.0f}, ink), edge);
        }
    }
    ok = writePng(folder / "ui_goal_done.png", done) && ok;
    // The crystal the player gathers: a pale blue cut stone, taller than
    // wide, with a lit table and darker side facets; no gem of the board
    // looks like it.
    Canvas stone(64, 64);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const float px = (x + 0.5f - 32.0f) / 20.0f;
            const float py = (y + 0.5f - 32.0f) / 29.0f;
            // A hexagon stretched upright: flat sides left and right, points top and bottom.
            const float outline = std::fmax(std::fabs(px), 0.5f * std::fabs(px) + std::fabs(py));
            if (outline > 1.04f) {
                continue;
            }
            const float cover = std::fmin(1.0f, (1.04f - outline) * 25.0f);
            Art::Rgb colour = {0.55f, 0.85f, 1.0f};
            if (outline > 0.9f) {
                colour = {0.1f, 0.25f, 0.45f};
            } else if (std::fabs(px) < 0.45f && std::fabs(py) < 0.55f - 0.5f * std::fabs(px)) {
                colour = {0.85f, 0.97f, 1.0f};
            } else if (px < 0.0f) {
                colour = py < 0.0f ? Art::Rgb{0.7f, 0.92f, 1.0f} : Art::Rgb{0.4f, 0.7f, 0.95f};
            } else {
                colour = py < 0.0f ? Art::Rgb{0.45f, 0.78f, 1.0f} : Art::Rgb{0.25f, 0.5f, 0.85f};
            }
            stone.set(x, y, colour, cover);
        }
    }
    ok = writePng(folder / "crystal.png", stone) && ok;
    return ok;
}

// The things each level mode puts on the board, drawn so that a player sees
// what they are: bottles and queue balls in the colour and shape of their
// tokens, fireflies, the path's creature and stones, doors, room tiles,
// earth and gold.
bool writeModePictures(const std::filesystem::path& folder) {
    bool ok = true;
    for (const Art::TokenStyle& style : Art::kTokens) {
        Canvas bottle(64, 64);
        Art::drawBottle(bottle, style);
        ok = writePng(folder / ("bottle_" + std::string(style.name) + ".png"), bottle) && ok;
        Canvas ball(64, 64);
        Art::drawQueueBall(ball, style.colour, style.shape);
        ok = writePng(folder / ("queue_ball_" + std::string(style.name) + ".png"), ball) && ok;
    }
    // The crystal ball: pale blue glass with no gem's shape (it matches no
    // gem); its scene puts the crystal picture on it.
    Canvas crystal(64, 64);
    Art::drawGlassBall(crystal, {0.55f, 0.9f, 1.0f});
    ok = writePng(folder / "queue_ball_crystal.png", crystal) && ok;
    const struct {
        const char* file;
        void (*draw)(Canvas&);
    } pictures[] = {
        {"firefly.png", Art::drawFirefly}, {"creature.png", Art::drawCreature}, {"path_stone.png", Art::drawPathStone},
        {"door.png", Art::drawDoor},       {"room_tile.png", Art::drawFloorTile}, {"earth.png", Art::drawEarth},
        {"gold.png", Art::drawGold},
    };
    for (const auto& picture : pictures) {
        Canvas canvas(64, 64);
        picture.draw(canvas);
        ok = writePng(folder / picture.file, canvas) && ok;
    }
    return ok;
}

// Icons in one atlas of 64 x 64 cells (see scene_sprites.lua): row 0 the
// seven boosters in their profile order, the right page arrow and the close
// button, row 1 the seven totems in the tokens' order and the left page arrow.
bool writeIconPictures(const std::filesystem::path& folder) {
    Canvas atlas(64 * 9, 64 * 2);
    for (uint32_t i = 0; i < 7; ++i) {
        Canvas booster(64, 64);
        Art::drawBoosterIcon(booster, int(i));
        atlas.overlay(booster, i * 64, 0);
        Canvas totem(64, 64);
        Art::drawTotemIcon(totem, Art::kTokens[i]);
        atlas.overlay(totem, i * 64, 64);
    }
    for (const bool right : {true, false}) {
        Canvas arrow(64, 64);
        Art::drawPageArrow(arrow, right);
        atlas.overlay(arrow, 7 * 64, right ? 0 : 64);
    }
    Canvas close(64, 64);
    Art::drawCloseButton(close);
    atlas.overlay(close, 8 * 64, 0);
    for (uint32_t row = 0; row < 2; ++row) {
        for (uint32_t column = 0; column < 9; ++column) {
            Art::clearRing(atlas, column * 64, row * 64, 64, 64);
        }
    }
    return writePng(folder / "icons.png", atlas);
}

// The map's pieces in one atlas of 96 x 96 cells (see scene_sprites.lua):
// row 0 the eight colour temples (red, orange, green, gold, blue, yellow,
// purple, white), row 1 the six bonus temples (dynamite, coins, moves,
// lightning, time, colour bomb), the key and the traveller, row 2 the open
// and the locked level icon and the edge arrow (96 x 240 over rows 2 to 4).
bool writeMapPictures(const std::filesystem::path& folder, const Canvas* const bonusMarks[6]) {
    const uint32_t cell = 96;
    Canvas atlas(cell * 8, cell * 5);
    const Rgb gold = {1.0f, 0.82f, 0.2f};
    const Rgb roofs[8] = {{0.75f, 0.22f, 0.2f}, {0.85f, 0.5f, 0.2f},   {0.25f, 0.6f, 0.3f},  gold,
                          {0.25f, 0.4f, 0.8f},  {0.85f, 0.75f, 0.25f}, {0.55f, 0.3f, 0.75f}, {0.8f, 0.8f, 0.85f}};
    // The token each colour temple stands for sits on a pale medallion in
    // its roof; the gold temple keeps a round gold gem.
    const int templeTokens[8] = {4, 2, 1, -1, 0, 6, 3, 5};
    for (uint32_t i = 0; i < 8; ++i) {
        Canvas temple(cell, cell);
        Art::drawTemple(temple, roofs[i], templeTokens[i] >= 0 ? Art::Palette::PaleGold : gold);
        if (templeTokens[i] >= 0) {
            drawGemAt(temple, 37, 18, 22, templeTokens[i]);
        }
        atlas.overlay(temple, i * cell, 0);
    }
    // Bonus temples: a slate roof, the bonus's own mark over the door.
    const int bonusOrder[6] = {0, 2, 4, 5, 3, 1};
    for (uint32_t i = 0; i < 6; ++i) {
        Canvas temple(cell, cell);
        Art::drawTemple(temple, {0.4f, 0.45f, 0.55f}, Art::Palette::Glass);
        const Canvas& mark = *bonusMarks[bonusOrder[i]];
        // The 64-texel mark halved over the temple's middle.
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 32; ++x) {
                float r = 0, g = 0, b = 0, a = 0;
                for (uint32_t k = 0; k < 4; ++k) {
                    const uint32_t sx = x * 2 + k % 2;
                    const uint32_t sy = y * 2 + k / 2;
                    const float sa = mark.alpha(sx, sy);
                    const Rgb c = mark.colour(sx, sy);
                    r += c.r * sa;
                    g += c.g * sa;
                    b += c.b * sa;
                    a += sa;
                }
                if (a > 0.0f) {
                    temple.over(32 + x, 44 + y, {r / a, g / a, b / a}, a / 4.0f);
                }
            }
        }
        atlas.overlay(temple, i * cell, cell);
    }
    Canvas key(cell, cell);
    Art::drawKey(key);
    atlas.overlay(key, 6 * cell, cell);
    Canvas figure(cell, cell);
    Art::drawFigure(figure);
    atlas.overlay(figure, 7 * cell, cell);
    Canvas open(cell, cell);
    Art::drawLevelIcon(open, true);
    atlas.overlay(open, 0, 2 * cell);
    Canvas locked(cell, cell);
    Art::drawLevelIcon(locked, false);
    atlas.overlay(locked, cell, 2 * cell);
    Canvas arrow(cell, cell * 5 / 2);
    Art::drawArrow(arrow);
    atlas.overlay(arrow, 2 * cell, 2 * cell);
    // Every picture keeps a clear edge: the map draws them scaled at any
    // sub-pixel offset, which would otherwise show a line of the neighbour.
    for (uint32_t row = 0; row < 3; ++row) {
        for (uint32_t column = 0; column < 8; ++column) {
            if (row < 2 || column < 2) {
                Art::clearRing(atlas, column * cell, row * cell, cell, cell);
            }
        }
    }
    Art::clearRing(atlas, 2 * cell, 2 * cell, cell, cell * 5 / 2);
    bool ok = writePng(folder / "map_objects.png", atlas);

    // The moor under the map's rooms: rolling hills, lighter far away,
    // heather on the slopes; its scenes tint it per room.
    Canvas moor(512, 192);
    for (uint32_t y = 0; y < 192; ++y) {
        for (uint32_t x = 0; x < 512; ++x) {
            const float fx = float(x);
            const float far = 60.0f + 12.0f * std::sin(fx * 0.021f) + 6.0f * std::sin(fx * 0.057f + 1.0f);
            const float near = 110.0f + 16.0f * std::sin(fx * 0.013f + 2.0f) + 5.0f * std::sin(fx * 0.07f);
            // Each ridge is lit along its crest and shaded below it.
            float k;
            if (float(y) < far) {
                k = 1.0f - 0.1f * float(y) / far;
            } else if (float(y) < near) {
                k = 0.8f - 0.25f * (float(y) - far) / (near - far);
            } else {
                k = 0.62f - 0.3f * (float(y) - near) / (192.0f - near);
            }
            const float heather = std::sin(fx * 1.3f + y * 0.7f) * std::sin(fx * 0.4f - y * 1.1f) > 0.75f ? -0.15f : 0.0f;
            moor.set(x, y, {k + heather, k + heather * 0.5f, k}, 1.0f);
        }
    }
    ok = writePng(folder / "map_moor.png", moor) && ok;
    // The far sky: light at the horizon, with a few stars above.
    Canvas sky(384, 105);
    for (uint32_t y = 0; y < 105; ++y) {
        for (uint32_t x = 0; x < 384; ++x) {
            const float t = float(y) / 104.0f;
            const float star = std::sin(x * 12.9898f + y * 78.233f) * 43758.5453f;
            const float twinkle = (star - std::floor(star)) > 0.995f && t < 0.6f ? 0.5f : 0.0f;
            const float cloud = 0.06f * std::sin(x * 0.05f + std::sin(y * 0.2f)) * (t > 0.4f ? 1.0f : 0.0f);
            const float k = 0.45f + 0.55f * t + twinkle + cloud;
            sky.set(x, y, {k, k, k}, 1.0f);
        }
    }
    ok = writePng(folder / "map_sky.png", sky) && ok;
    return ok;
}

// One gem per colour as PNG and as KXT (layout 2), and all seven in one DXT5 atlas.
bool writeTokenPictures(const std::filesystem::path& folder) {
    bool ok = true;
    const uint32_t gemSize = 64;
    Canvas atlas(gemSize * 7, gemSize);
    for (uint32_t i = 0; i < 7; ++i) {
        Canvas gem(gemSize, gemSize);
        Art::drawToken(gem, 0, 0, gemSize, Art::kTokens[i]);
        Art::drawToken(atlas, i * gemSize, 0, gemSize, Art::kTokens[i]);
        std::string base = std::string("token_") + Art::kTokens[i].name;
        ok = writeFile(folder / (base + ".png"), KXTest::encodePng(gemSize, gemSize, 4, gem.rgba())) && ok;
        ok = writeFile(folder / (base + ".kxt"), KXTest::encodeKxtTiled32(gemSize, gemSize, gem.rgba())) && ok;
    }
    ok = writeFile(folder / "tokens_atlas.dds", KXTest::encodeDdsDxt5(atlas.width(), atlas.height(), atlas.rgba())) && ok;
    return ok;
}

// Board tiles: a light and a dark cell with a bevel, palettised (KXT layout 3) and as PNG.
bool writeBoardTiles(const std::filesystem::path& folder) {
    bool ok = true;
    const uint32_t tile = 64;
    std::vector<uint8_t> palette(1024, 0);
    for (int shade = 0; shade < 256; ++shade) {
        palette[shade * 4] = uint8_t(40 + shade * 120 / 255);
        palette[shade * 4 + 1] = uint8_t(50 + shade * 130 / 255);
        palette[shade * 4 + 2] = uint8_t(80 + shade * 150 / 255);
        palette[shade * 4 + 3] = 220;
    }
    std::vector<uint8_t> indices(size_t(tile) * 2 * tile);
    Canvas tiles(tile * 2, tile);
    for (uint32_t y = 0; y < tile; ++y) {
        for (uint32_t x = 0; x < tile * 2; ++x) {
            uint32_t cx = x % tile;
            bool dark = x >= tile;
            int edge = (cx < 3 || y < 3) ? 60 : ((cx > tile - 4 || y > tile - 4) ? -60 : 0);
            int shade = (dark ? 90 : 180) + edge;
            indices[size_t(y) * tile * 2 + x] = uint8_t(shade);
            const uint8_t* p = &palette[shade * 4];
            tiles.set(x, y, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f}, p[3] / 255.0f);
        }
    }
    ok = writeFile(folder / "tiles.kxt", KXTest::encodeKxtTiledPalette(tile * 2, tile, palette, indices)) && ok;
    ok = writeFile(folder / "tiles.png", KXTest::encodePng(tiles.width(), tiles.height(), 4, tiles.rgba())) && ok;
    return ok;
}

// The cursor: a white arrow with a dark outline, its tip in the top-left
// corner. The sprite takes the top-left 32x32 of a larger, otherwise clear
// picture: drawn scaled, a texel at the sprite's right or bottom edge blends
// with its neighbour, which must be clear, not the arrow's first column or
// row that a 32x32 picture would wrap round to.
bool writeCursor(const std::filesystem::path& folder) {
    bool ok = true;
    Canvas cursor(64, 64);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            bool inside = x <= y * 0.6f && y < 24 && x < 16;
            bool outline = inside && (x == 0 || x + 1 > y * 0.6f || y == 23);
            cursor.set(x, y, outline ? Rgb{0.1f, 0.1f, 0.15f} : Rgb{1.0f, 1.0f, 1.0f}, inside ? 1.0f : 0.0f);
        }
    }
    ok = writeFile(folder / "cursor.png", KXTest::encodePng(64, 64, 4, cursor.rgba())) && ok;
    return ok;
}

// The logo: a gem on a banner with a soft alpha edge, as a colour JPEG and its grey alpha JPEG.
bool writeLogo(const std::filesystem::path& folder) {
    bool ok = true;
    Canvas logo(256, 128);
    for (uint32_t y = 0; y < 128; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            float u = x / 255.0f;
            float v = y / 127.0f;
            float band = std::sin(u * 12.0f + v * 3.0f) * 0.08f;
            float edge = std::fmin(std::fmin(u, 1.0f - u), std::fmin(v, 1.0f - v)) * 10.0f;
            logo.set(x, y, {0.2f + 0.5f * u + band, 0.1f + 0.3f * v, 0.45f + 0.3f * (1.0f - u)}, edge);
        }
    }
    drawGemAt(logo, 96, 0, 64, 0);
    ok = writeFile(folder / "logo_image.jpg", KXTest::encodeJpeg(256, 128, 3, logo.rgb())) && ok;
    ok = writeFile(folder / "logo_a_image.jpg", KXTest::encodeJpeg(256, 128, 1, logo.channel(3))) && ok;
    return ok;
}

// The start-up logos of "/logo/logo.xml": the studio's mark on a dark 4:3
// field, then the game's title banner, wider than high.
bool writeStartUpLogos(const std::filesystem::path& mediaFolder) {
    bool ok = true;
    const std::filesystem::path logoFolder = mediaFolder / "logo";
    std::filesystem::create_directories(logoFolder);
    Canvas studio(512, 384);
    for (uint32_t y = 0; y < 384; ++y) {
        for (uint32_t x = 0; x < 512; ++x) {
            float dx = (x + 0.5f - 256.0f) / 256.0f;
            float dy = (y + 0.5f - 192.0f) / 192.0f;
            float vignette = 1.0f - 0.6f * (dx * dx + dy * dy);
            studio.set(x, y, {0.08f * vignette, 0.1f * vignette, 0.18f * vignette}, 1.0f);
        }
    }
    drawGemAt(studio, 192, 128, 128, 3);
    ok = writeFile(logoFolder / "studio_logo.png", KXTest::encodePng(512, 384, 4, studio.rgba())) && ok;
    Canvas title(512, 256);
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 512; ++x) {
            float u = x / 511.0f;
            float v = y / 255.0f;
            float band = std::sin(u * 9.0f + v * 4.0f) * 0.06f;
            title.set(x, y, {0.12f + 0.3f * v + band, 0.25f + 0.35f * u, 0.35f + 0.2f * (1.0f - v)}, 1.0f);
        }
    }
    for (uint32_t i = 0; i < 7; ++i) {
        drawGemAt(title, 32 + i * 64, 96, 64, int(i));
    }
    ok = writeFile(logoFolder / "glintmoor_logo.png", KXTest::encodePng(512, 256, 4, title.rgba())) && ok;
    return ok;
}

// Particle images, white so that the effects tint them: a soft round
// glow, a four-pointed star, and a trail strip that fades in from its
// left end (the body) towards the bright head columns on the right.
bool writeParticlePictures(const std::filesystem::path& folder) {
    bool ok = true;
    Canvas glow(32, 32);
    Canvas star(32, 32);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            float dx = (x + 0.5f - 16.0f) / 16.0f;
            float dy = (y + 0.5f - 16.0f) / 16.0f;
            float d = std::sqrt(dx * dx + dy * dy);
            float soft = 1.0f - d;
            glow.set(x, y, {1.0f, 1.0f, 1.0f}, soft > 0.0f ? soft * soft : 0.0f);
            float rays = std::exp(-std::fabs(dx * dy) * 60.0f) * (1.0f - d);
            float core = std::exp(-d * d * 12.0f);
            float a = rays > core ? rays : core;
            star.set(x, y, {1.0f, 1.0f, 1.0f}, a > 0.0f ? a : 0.0f);
        }
    }
    ok = writeFile(folder / "particle_glow.png", KXTest::encodePng(32, 32, 4, glow.rgba())) && ok;
    ok = writeFile(folder / "particle_star.png", KXTest::encodePng(32, 32, 4, star.rgba())) && ok;
    Canvas trail(64, 16);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            float across = 1.0f - std::fabs((y + 0.5f - 8.0f) / 8.0f);
            float along = x / 63.0f;
            trail.set(x, y, {1.0f, 1.0f, 1.0f}, across * along);
        }
    }
    ok = writeFile(folder / "particle_trail.png", KXTest::encodePng(64, 16, 4, trail.rgba())) && ok;
    return ok;
}

// The strip a lightning bolt is drawn with: bright along its middle
// line, fading to both edges (across the image's rows), the same along
// its length.
bool writeBoltStrip(const std::filesystem::path& folder) {
    bool ok = true;
    Canvas bolt(16, 16);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            float across = 1.0f - std::fabs((y + 0.5f - 8.0f) / 8.0f);
            bolt.set(x, y, {0.85f + 0.15f * across, 0.9f + 0.1f * across, 1.0f}, across * across);
        }
    }
    ok = writeFile(folder / "bonus_bolt.png", KXTest::encodePng(16, 16, 4, bolt.rgba())) && ok;
    return ok;
}

// Level mode pictures, white where scenes tint them: a plain white patch
// (masks and panels), a bevelled block for the lines behind the tokens
// and its crystal variant with a diamond cut into it, and the earth strip
// the ground border pieces are cut from.
bool writeLinesLevelPictures(const std::filesystem::path& folder) {
    bool ok = true;
    Canvas white(8, 8);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            white.set(x, y, {1.0f, 1.0f, 1.0f}, 1.0f);
        }
    }
    ok = writeFile(folder / "white.png", KXTest::encodePng(8, 8, 4, white.rgba())) && ok;
    Canvas block(64, 64);
    Canvas crystalBlock(64, 64);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const bool rim = x < 4 || y < 4 || x > 59 || y > 59;
            const float shade = rim ? 0.7f : 1.0f - 0.15f * (x + y) / 126.0f;
            block.set(x, y, {shade, shade, shade}, rim ? 0.95f : 0.8f);
            const float dx = std::fabs(x + 0.5f - 32.0f);
            const float dy = std::fabs(y + 0.5f - 32.0f);
            const bool diamond = dx + dy < 16.0f;
            const float cut = diamond ? 1.0f : shade;
            crystalBlock.set(x, y, {cut, cut, cut}, diamond ? 1.0f : (rim ? 0.95f : 0.8f));
        }
    }
    ok = writeFile(folder / "line_block.png", KXTest::encodePng(64, 64, 4, block.rgba())) && ok;
    ok = writeFile(folder / "line_block_crystal.png", KXTest::encodePng(64, 64, 4, crystalBlock.rgba())) && ok;
    Canvas earth(64, 64);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const float grain = 0.08f * std::sin(x * 1.7f + y * 0.9f) * std::cos(y * 2.3f - x * 0.4f);
            earth.set(x, y, {0.45f + grain, 0.3f + grain, 0.15f + grain * 0.5f}, 1.0f);
        }
    }
    ok = writeFile(folder / "ground_border.png", KXTest::encodePng(64, 64, 4, earth.rgba())) && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: imagegen <media folder> [<icon folder>]\n");
        return 2;
    }
    std::filesystem::path folder = std::filesystem::path(argv[1]) / "textures";
    std::filesystem::create_directories(folder);
    bool ok = writeLevelBackgroundPictures(folder);
    ok = writeTokenPictures(folder) && ok;
    ok = writeBoardTiles(folder) && ok;
    ok = writeCursor(folder) && ok;
    ok = writeLogo(folder) && ok;
    ok = writeStartUpLogos(argv[1]) && ok;
    ok = writeParticlePictures(folder) && ok;

    // The bonus marks over tokens, which the map pictures show too.
    const char* bonusNames[] = {"dynamite", "color_bomb", "coins", "time", "available_moves", "lightning"};
    std::vector<Canvas> marks(6, Canvas(64, 64));
    const Canvas* markList[6];
    for (int kind = 0; kind < 6; ++kind) {
        drawBonusMark(marks[size_t(kind)], kind);
        markList[kind] = &marks[size_t(kind)];
        ok = writePng(folder / ("bonus_" + std::string(bonusNames[kind]) + ".png"), marks[size_t(kind)]) && ok;
    }
    ok = writeUiPictures(folder) && ok;
    ok = writeModePictures(folder) && ok;
    ok = writeMapPictures(folder, markList) && ok;
    ok = writeIconPictures(folder) && ok;
    ok = writeBoltStrip(folder) && ok;
    ok = writeLinesLevelPictures(folder) && ok;
    if (argc == 3) {
        ok = writeDesktopIcons(argv[2]) && ok;
    }
    return ok ? 0 : 1;
}
