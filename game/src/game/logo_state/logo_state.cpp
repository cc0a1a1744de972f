/*
 * Builds the logo sequence once in load: one LogoItem for each element under "root", each with a
 * sprite fitted to the screen height. update adds time to the current item and moves on once its
 * time passes its duration. After the last item it asks the state manager for MainMenuState.
 * render draws the current sprite and sets the screen brightness from fadeLevel. Clicks and keys
 * may skip through trySkip. onDeactivate restores full brightness and unloads the sprites.
 */
#include "game/logo_state/logo_state.h"

#include "game/shell/app_input_event.h"
#include "game/shell/app_state_manager.h"

#include "config_manager.h"
#include "engine_allocators.h"
#include "fatal_error.h"
#include "file.h"
#include "file_system.h"
#include "image.h"
#include "linear_allocator.h"
#include "log_system.h"
#include "png_image.h"
#include "rect.h"
#include "render_system_dx8.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "texture_manager.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

namespace M3 {

namespace {

// The package that the sequence file and every picture are registered under.
const char* const kPackage = "default";

// Windows virtual-key codes of the keys that skip a logo.
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyEscape = 27;
constexpr uint8_t kKeySpace = 32;

// The virtual screen the pictures are fitted to.
void virtualScreen(float& width, float& height) {
    // Used when there is no render system or no virtual size.
    width = 1024.0f;
    height = 768.0f;
    if (KX::RenderSystem* render = KX::RenderSystem::instance()) {
        if (render->getVirtualWidth() > 0 && render->getVirtualHeight() > 0) {
            width = float(render->getVirtualWidth());
            height = float(render->getVirtualHeight());
        }
    }
}

void setFadeLevel(float level) {
    if (KX::RenderSystem* render = KX::RenderSystem::instance()) {
        render->setBrightness(level);
    }
}

} // namespace

LogoState::LogoState() { mLoadInThread = false; }

LogoState::~LogoState() { unload(); }

// For example, with d = 5: t = 0.5 gives 0.5, t = 2.5 gives 1 and t = 4.5 gives 0.5. A logo
// shorter than 2 s never reaches full brightness: d = 1 and t = 0.5 give 0.25.
float LogoState::fadeLevel(float t, float d) { return std::min(t, 1.0f) * std::min(d - t, 1.0f); }

// Null and empty text give 0. The minus sign is only skipped, so "-5" gives 5. "0x1F" gives 31.
// Text that is not a number gives 0, which strtoul returns.
unsigned int LogoState::parseUnsigned(const char* text) {
    if (!text) {
        return 0;
    }
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') {
        ++text;
    }
    if (*text == '-') {
        ++text;
    }
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    return unsigned(std::strtoul(text, nullptr, base));
}

// For example, "a.png" unlocalized gives "/logo/a.png", with language "en" it gives
// "/localization/en/a.png", and with "local" it gives "/localization/a.png".
std::string LogoState::picturePath(const std::string& name, bool localized, const std::string& language) {
    if (!localized) {
        return "/logo/" + name;
    }
    if (language == "local") {
        return "/localization/" + name;
    }
    return "/localization/" + language + "/" + name;
}

// The flag keeps the sequence from being built twice until unload clears it.
void LogoState::load() {
    if (mLogosLoaded) {
        return;
    }
    loadLogos();
    mLogosLoaded = true;
}

void LogoState::loadLogos() {
    mLogos.clear();
    mCurrent = 0;
    KX::FileSystem* files = KX::FileSystem::checkInstance();
    files->registerFile(kPackage, "logo.xml", "/logo/logo.xml");
    std::unique_ptr<KX::File> file(files->openFile(kPackage, "logo.xml"));
    if (!file) {
        KX::writeLog("Failed to load logo.xml");
        return;
    }

    // The text lives in the scratch arena only while the sequence is built.
    // The sequence file ships with the game: an arena without room for it or
    // text that does not parse is a broken installation, and fatal.
    KX::LinearAllocator* arena = KX::EngineAllocators::checkInstance()->getLinearAllocator();
    // A negative size counts as 0. One extra byte is allocated, so a zero-size file still gets a
    // buffer.
    const int size = file->size() > 0 ? file->size() : 0;
    // The scope is held in an optional so it can end right after parsing. load_buffer copies the
    // text, so the document does not depend on the arena afterwards.
    std::optional<KX::LinearAllocator::Scope> scratch(std::in_place, *arena);
    char* text = static_cast<char*>(scratch->allocate(size_t(size) + 1));
    if (!text) {
        KX::assertFailed("KX", "Failed to allocate memory block for reading logo.xml", "logo_state", 83);
        KX::breakpointTrap();
    }
    int read = 0;
    // Stops on a short or failed read. Only the bytes actually read are parsed.
    while (read < size) {
        const int n = file->read(text + read, size - read);
        if (n <= 0) {
            break;
        }
        read += n;
    }
    file.reset();

    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text, size_t(read));
    scratch.reset();
    if (!parsed) {
        KX::assertFailed("KX", "Failed to parse XML", "logo_state", 92);
        KX::breakpointTrap();
    }

    const pugi::xml_node root = document.child("root");
    // The first pass counts the elements and sizes mLogos. The second pass then takes references
    // into the vector, which no longer grows. Nodes that are not elements are skipped in both
    // passes.
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() == pugi::node_element) {
            mLogos.emplace_back();
        }
    }
    size_t i = 0;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element) {
            continue;
        }
        LogoItem& item = mLogos[i++];
        // A missing duration gives 0, and such a logo ends on its first update. A missing "esc"
        // gives 0, which means it cannot be skipped.
        item.duration = element.attribute("duration").as_float(0.0f);
        item.esc = parseUnsigned(element.attribute("esc").value());
        const bool localized = parseUnsigned(element.attribute("localized").value()) != 0;
        loadLogo(item, element.attribute("name").value(), localized);
    }
}

void LogoState::loadLogo(LogoItem& item, const std::string& name, bool localized) {
    std::string language;
    if (KX::ConfigManager* config = KX::ConfigManager::instance()) {
        language = config->mCurrentLanguage;
    }
    KX::FileSystem::checkInstance()->registerFile(kPackage, name, picturePath(name, localized, language));
    // A missing picture stops in the image loader's fatal report.
    if (!KX::isPngFile(name, kPackage)) {
        // The screen stays dark for the logo's time; the log says why.
        KX::writeLog("ERROR: The logo picture %s is not a PNG image", name.c_str());
        return;
    }
    KX::PngImage* image = new KX::PngImage;
    // When loading fails, the item keeps a null sprite. Its time still runs while render draws
    // nothing.
    if (image->load(name, kPackage) != 0) {
        delete image;
        return;
    }
    // The size is taken before padding, so the source rectangle covers only the real picture.
    const float width = float(image->width());
    const float height = float(image->height());
    image->padToPowerOfTwo();
    KX::Texture* texture = KX::TextureManager::checkInstance()->addTexture(name, kPackage, image);
    KX::Sprite* sprite = KX::SpriteManager<KX::Sprite>::checkInstance()->createSpriteFromData(texture);
    sprite->setSrcRect(0, KX::Rect(0.0f, 0.0f, width, height), true);
    sprite->setSize(KX::Vector2<float>(width, height));

    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    virtualScreen(screenWidth, screenHeight);
    // Fits the picture to the screen height, keeping its shape, and centres it horizontally. For
    // example, 512x256 on 1024x768 gives width 1536 at x = -256.
    if (height > 0.0f) {
        const float fittedWidth = screenHeight * width / height;
        sprite->setSize(KX::Vector2<float>(fittedWidth, screenHeight));
        sprite->setPosition((screenWidth - fittedWidth) / 2.0f, 0.0f);
    }
    item.sprite = sprite;
}

// Each update advances at most one item. After the last item, the main menu is requested on every
// update. requestMainMenu ignores repeats while a switch is pending.
void LogoState::update(float dt) {
    if (!mLogosLoaded) {
        return;
    }
    if (mCurrent < int(mLogos.size())) {
        LogoItem& item = mLogos[size_t(mCurrent)];
        item.timeShown += dt;
        if (item.timeShown > item.duration) {
            ++mCurrent;
        }
        return;
    }
    requestMainMenu();
}

void LogoState::requestMainMenu() {
    AppStateManager* states = AppStateManager::instance();
    if (!states || states->getPendingState()) {
        return;
    }
    if (IAppState* menu = states->findState("MainMenuState")) {
        states->requestStateSwitch(menu);
    }
}

void LogoState::render() {
    if (!mLogosLoaded || mCurrent >= int(mLogos.size())) {
        return;
    }
    LogoItem& item = mLogos[size_t(mCurrent)];
    if (!item.sprite) {
        return;
    }
    item.sprite->updateVertices();
    item.sprite->draw();
    // Brightness is set after the draw, from the same item's time.
    setFadeLevel(fadeLevel(item.timeShown, item.duration));
}

void LogoState::onInput(AppInputEvent& event) {
    const uint8_t key = event.mKeyPressed;
    if (event.mLeftPressed || key == kKeyEnter || key == kKeyEscape || key == kKeySpace) {
        trySkip();
    }
}

void LogoState::trySkip() {
    if (!mLogosLoaded || mCurrent >= int(mLogos.size())) {
        return;
    }
    const LogoItem& item = mLogos[size_t(mCurrent)];
    // For example, with duration 6 the wait is capped at 0.5 s, and with duration 0.9 it is 0.3 s.
    if (item.esc != 0 && item.timeShown > std::min(item.duration / 3.0f, 0.5f)) {
        ++mCurrent;
    }
}

void LogoState::onDeactivate() {
    KX::writeLog("void LogoGameState::onDeactivate()");
    // Brightness goes back to full, so the next state is not left dimmed.
    setFadeLevel(1.0f);
    unload();
}

void LogoState::unload() {
    if (!mLogosLoaded) {
        return;
    }
    KX::writeLog("void LogoGameState::unload()");
    // Sprites are released only when the sprite manager exists. The list is cleared either way.
    if (KX::SpriteManager<KX::Sprite>* sprites = KX::SpriteManager<KX::Sprite>::instance()) {
        for (LogoItem& item : mLogos) {
            sprites->releaseSprite(item.sprite);
            item.sprite = nullptr;
        }
    }
    mLogos.clear();
    mCurrent = 0;
    mLogosLoaded = false;
}

} // namespace M3
