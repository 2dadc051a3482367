#pragma once

class UserDefaults;

// No test may reach a provider: with these defaults no hosted model list is ever fetched, so the
// built-in lists alone are in force. Returns true, so it can stand in a member initialiser before
// the stores that read the defaults.
bool keepOffline(UserDefaults &defaults);
