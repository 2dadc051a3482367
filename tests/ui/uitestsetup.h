#pragma once

class QQmlEngine;

// Called once per test binary: no price feed or model list fetches, no keyring.
void prepareUiTests();
// The imports and the icon provider the chat screen's QML needs.
void prepareQmlEngine(QQmlEngine &engine);
