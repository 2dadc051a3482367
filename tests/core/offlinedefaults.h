#pragma once

class UserDefaults;

// No test may reach the maker's service or a provider: with these defaults the price feed and
// every hosted model list are never fetched, so the built-in tables alone are in force. Returns
// true, so it can stand in a member initialiser before the stores that read the defaults.
bool keepOffline(UserDefaults &defaults);
