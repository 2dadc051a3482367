#pragma once

class QNetworkAccessManager;

// The network access manager of the calling thread, made on first use: no disk cache, and the
// provider requests opt out of cookies. It lives as long as the thread (for the application's
// thread, as long as the application object).
QNetworkAccessManager *threadNetworkAccess();
