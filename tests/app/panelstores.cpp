#include "panelstores.h"

#include "pricingstore.h"

namespace {

UserDefaults &withoutPriceFeed(UserDefaults &defaults)
{
    defaults.setString(PricingStore::feedBaseURLKey, QString());
    return defaults;
}

}  // namespace

PanelStores::PanelStores(UserDefaults &defaults)
    : settings(withoutPriceFeed(defaults)), todos(defaults), skills(defaults), labs(defaults)
{}
