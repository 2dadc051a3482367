// Opens the Knowledge page over 50 knowledge bases, half of them with a wiki, in an offscreen
// window at the settings' size, and reports how long it takes from loading the page to its first
// frame (the rows' wiki badges are asked of the disk as they are laid out), over 20 openings.
// The machine's load is printed with the figures.
//
// Run: QT_QPA_PLATFORM=offscreen build-release/bench/bench_knowledgepage
#include "knowledgesettingsmodel.h"
#include "settingsstore.h"
#include "uitestsetup.h"
#include "userdefaults.h"
#include "wikiingestservice.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Velnora_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_AnswerPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ShellPlugin)

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    prepareUiTests();
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(QStringLiteral("Velnora.conf")));
    SettingsStore settings(defaults);
    KnowledgeStore::Environment environment;
    environment.directory = home.filePath(QStringLiteral("knowledge"));
    KnowledgeStore store(environment);
    QList<KnowledgeBase> bases;
    const int baseCount = qEnvironmentVariableIntValue("BASES") ? qEnvironmentVariableIntValue("BASES") : 50;
    for (int i = 0; i < baseCount; ++i) {
        KnowledgeBase base{QUuid::createUuid(), QStringLiteral("Notes %1").arg(i),
                           home.filePath(QStringLiteral("notes-%1").arg(i)), 100 + i,
                           QStringLiteral("notes-%1").arg(i)};
        if (i % 2 == 0
            && WikiIngestService::writePage(QStringLiteral("Overview"), QStringLiteral("Notes."), base.id,
                                            environment.directory))
            return 1;
        bases << base;
    }
    store.setBases(bases);
    KnowledgeSettingsModel model(store, settings);

    // One window, as the settings screen keeps it: each opening makes the page anew in it.
    QQuickView view;
    prepareQmlEngine(*view.engine());
    view.resize(550, 560);
    view.setInitialProperties({{QStringLiteral("knowledge"), QVariant::fromValue<QObject *>(&model)}});
    const QUrl page(QStringLiteral("qrc:/qt/qml/Velnora/Settings/KnowledgeSettingsView.qml"));
    const auto openOnce = [&view, &page] {
        QEventLoop shown;
        QObject::connect(&view, &QQuickWindow::frameSwapped, &shown, &QEventLoop::quit, Qt::QueuedConnection);
        QElapsedTimer clock;
        clock.start();
        view.setSource(page);
        if (view.status() != QQuickView::Ready)
            return -1.0;
        shown.exec();
        return double(clock.nsecsElapsed()) / 1e6;
    };
    view.show();
    // The window's own first frame and the page's compiled types are no part of an opening.
    if (openOnce() < 0)
        return 1;
    std::vector<double> firstFrames;
    for (int run = 0; run < 20; ++run) {
        view.setSource(QUrl());
        const double ms = openOnce();
        if (ms < 0)
            return 1;
        firstFrames.push_back(ms);
    }
    std::sort(firstFrames.begin(), firstFrames.end());
    double load[3] = {};
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = -1;
        std::fclose(f);
    }
    std::printf("Knowledge page, 50 bases (25 with a wiki), load to first frame over %zu openings: "
                "median %.1f ms, p90 %.1f ms, max %.1f ms (load %.1f)\n",
                firstFrames.size(), firstFrames[firstFrames.size() / 2], firstFrames[firstFrames.size() * 9 / 10],
                firstFrames.back(), load[0]);
    return 0;
}
