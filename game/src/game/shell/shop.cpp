/*
 * Shop owns a TestShopControllers, created and deleted with it.
 */
#include "game/shell/shop.h"

namespace M3 {

Shop::Shop() : mController(new TestShopControllers) {}

Shop::~Shop() { delete mController; }

} // namespace M3
