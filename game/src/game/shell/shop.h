// The shop's link to a store: purchases go through a controller. The game
// ships with a controller that does nothing.
#pragma once

#include "singleton.h"

namespace M3 {

class ShopControllerInterface {
public:
    virtual ~ShopControllerInterface() = default;
    virtual void onPurchase(int itemId) = 0;
};

class TestShopControllers : public ShopControllerInterface {
public:
    void onPurchase(int itemId) override { (void)itemId; }
};

class Shop : public KX::Singleton<Shop> {
public:
    Shop();
    ~Shop() override;

    ShopControllerInterface* getController() const { return mController; }

private:
    ShopControllerInterface* mController = nullptr;
};

} // namespace M3
