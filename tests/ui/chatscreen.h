#pragma once

#include "engineharness.h"
#include "quickitems.h"
#include "slashcommandlistmodel.h"
#include "uitestsetup.h"

#include <QDir>
#include <QList>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtTest>
#include <memory>

// The chat screen in a window of its own, over a view model of real stores with a scripted
// backend that answers every question with "Fine." unless a test queues something else.
struct ChatScreen {
    // `extra`: more of the view's properties, as the panel hands them in.
    explicit ChatScreen(const QVariantMap &extra = {})
    {
        commands.follow(*engine.viewModel, engine.skills);
        engine.service->setFallback([](int) { return ScriptedReply().text(QStringLiteral("Fine.")).turnComplete(); });
        prepareQmlEngine(*view.engine());
        view.resize(580, 520);
        // As the panel hosts it: by its module.
        QQmlComponent component(view.engine());
        component.setData("import Velnora.CommandBar\nCommandBarView {}", QUrl());
        if (component.isError())
            qFatal("%s", qPrintable(component.errorString()));
        QVariantMap properties{
            {QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(engine.viewModel.get())},
            {QStringLiteral("threadStore"), QVariant::fromValue<QObject *>(&engine.threads)},
            {QStringLiteral("slashCommands"), QVariant::fromValue<QObject *>(&commands)},
        };
        properties.insert(extra);
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        if (!root)
            qWarning() << component.errors();
        if (root) {
            root->setParentItem(view.contentItem());
            root->setSize(QSizeF(view.size()));
        }
        view.show();
        view.requestActivate();
    }

    bool ready()
    {
        if (!root || !QTest::qWaitForWindowExposed(&view))
            return false;
        return QTest::qWaitFor([this] { return editor() && editor()->hasActiveFocus(); });
    }

    // Searched through the visual tree, which holds the list and loader items too.
    QQuickItem *item(const char *name) const
    {
        return root ? findItem(root.get(), QLatin1String(name)) : nullptr;
    }
    QQuickItem *editor() const
    {
        return item("inputEditor");
    }
    QString input() const
    {
        return engine.viewModel->inputText();
    }
    QList<StoredMessage> messages() const
    {
        return engine.threads.activeThread() ? engine.threads.activeThread()->messages : QList<StoredMessage>();
    }
    // A picture of the screen for a person to look at, in the build's screenshot folder.
    void shoot(const QString &name)
    {
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        view.grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/") + name + QStringLiteral(".png"));
    }
    // Takes the focus out of the input, as a click elsewhere would.
    void unfocusInput()
    {
        root.get()->forceActiveFocus();
        QVERIFY(!editor()->hasActiveFocus());
    }
    // A QML expression in the scope of a named item.
    QVariant evaluate(const char *name, const char *expression)
    {
        QQuickItem *target = item(name);
        return target ? QQmlExpression(qmlContext(target), target, QLatin1String(expression)).evaluate() : QVariant();
    }
    void click(const char *name)
    {
        QQuickItem *target = item(name);
        QVERIFY2(target && target->isVisible(), name);
        QTest::mouseClick(&view, Qt::LeftButton, {}, target->mapToScene(target->boundingRect().center()).toPoint());
    }
    bool drop(const QList<QUrl> &urls, bool asText = false)
    {
        QMimeData data;
        if (asText)
            data.setText(QStringLiteral("just words"));
        else
            data.setUrls(urls);
        const QPoint at(290, 260);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
        const bool targeted = root.get()->property("isDragTargeted").toBool();
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &dropped);
        return targeted;
    }

    EngineHarness engine;
    SlashCommandListModel commands;
    QQuickView view;
    std::unique_ptr<QQuickItem> root;
};

// QTest types into widgets only; a window gets its keys one by one.
void typeText(QWindow *window, const QString &text);
