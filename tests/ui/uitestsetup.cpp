/*
 * Sets up shared state once per test process, then equips each QML engine separately.
 */
#include "uitestsetup.h"

#include "aibackend.h"
#include "engineharness.h"
#include "modelcatalogue.h"
#include "svgiconprovider.h"
#include "userdefaults.h"

#include <QQmlEngine>

void prepareUiTests()
{
    prepareEngineTests();
    for (AIBackend backend : allAIBackends())
        UserDefaults::standard().setString(ModelCatalogue::baseURLKey(backend), QString());
}

void prepareQmlEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine takes ownership of the provider, so every engine needs its own new instance.
    engine.addImageProvider(QStringLiteral("icon"), new SvgIconProvider);
}
