#pragma once

#include <QString>

// Texts the parts of the Frappe client share.
namespace FrappeTexts {

// Where the user fixes it, as the failure of a write says it.
QString notConfiguredReason();
// The same as a read's error for the model.
QString notConfigured();

}  // namespace FrappeTexts
