#include "game_application.h"

#include "log_system.h"

GameApplication::GameApplication() {
    KX::writeLog("Application started");
    // Replaced by the localised "GAME_TITLE" once the texts are loaded.
    setTitle(L"Glintmoor");
}

GameApplication::~GameApplication() = default;

void GameApplication::init() {}

void GameApplication::update() {}

void GameApplication::render() {}

void GameApplication::release() {}
