#include "offlinedefaults.h"

#include "aibackend.h"
#include "modelcatalogue.h"
#include "pricingstore.h"
#include "userdefaults.h"

bool keepOffline(UserDefaults &defaults)
{
    defaults.setString(PricingStore::feedBaseURLKey, QString());
    for (AIBackend backend : allAIBackends())
        defaults.setString(ModelCatalogue::baseURLKey(backend), QString());
    return true;
}
