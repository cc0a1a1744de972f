#include "game_application.h"

#include "log_system.h"
#include "ui/text_manager.h"

GameApplication::GameApplication() {
    KX::writeLog("Application started");
    setTitle(KX::TextManager::checkInstance()->getText("GAME_TITLE"));
}

GameApplication::~GameApplication() = default;

void GameApplication::init() {}

void GameApplication::update() {}

void GameApplication::render() {}

void GameApplication::release() {}
