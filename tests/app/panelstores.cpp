/*
 * Builds a panel's stores, blanking the price feed address in the defaults first.
 */
#include "panelstores.h"

#include "pricingstore.h"

namespace {

UserDefaults &withoutPriceFeed(UserDefaults &defaults)
{
    defaults.setString(PricingStore::feedBaseURLKey, QString());
    return defaults;
}

}  // namespace

// settings is the first member declared, so the blanking in its initializer runs before the other
// stores are constructed.
PanelStores::PanelStores(UserDefaults &defaults, KnowledgeStore::Environment knowledge)
    : settings(withoutPriceFeed(defaults)),
      todos(defaults),
      knowledge(std::move(knowledge)),
      skills(defaults),
      labs(defaults)
{}
