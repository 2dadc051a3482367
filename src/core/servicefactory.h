#pragma once

#include "aiservice.h"
#include "serviceconfiguration.h"

// Turns a configuration into the client of its backend. Never fails: a client made with an empty
// key, model or unusable address reports that when it is asked to stream.
AIServicePtr makeService(const ServiceConfiguration &configuration);
