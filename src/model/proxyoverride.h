#pragma once

#include <QString>

struct ProxyOverride { QString baseURL; QString token; };
