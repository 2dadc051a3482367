#pragma once

// The workplace systems whose schema digests the connectors keep, in this order. It lives here,
// below the connectors, so the settings store can name a platform without depending on them.
enum class ConnectorPlatform { frappe, notion, airtable, linear };
