/*
 * Stores an empty base URL under each backend's key, replacing whatever was there.
 */
#include "offlinedefaults.h"

#include "aibackend.h"
#include "modelcatalogue.h"
#include "userdefaults.h"

bool keepOffline(UserDefaults &defaults)
{
    for (AIBackend backend : allAIBackends())
        defaults.setString(ModelCatalogue::baseURLKey(backend), QString());
    return true;
}
