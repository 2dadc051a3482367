#pragma once

#include <QString>

// Settings a rendering depends on; all of them are part of the render cache key.
struct RenderOptions {
    // The ERP desk ticket ids link into ("frappeBaseURL"); empty: no ticket links.
    QString erpBaseUrl;

    friend bool operator==(const RenderOptions &, const RenderOptions &) = default;
};
