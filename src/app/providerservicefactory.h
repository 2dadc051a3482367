#pragma once

#include "aiservice.h"
#include "serviceconfiguration.h"

// A client for the backend a configuration names. Backends whose client this build does not have
// (Gemini, the local server) get one whose answer ends at once with an error saying so, so that a
// question never crashes and never goes anywhere else.
AIServicePtr makeProviderService(const ServiceConfiguration &configuration);
