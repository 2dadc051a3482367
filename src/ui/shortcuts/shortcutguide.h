#pragma once

#include "shortcutsectionmodel.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

class GlobalShortcutService;
class ShortcutStore;

// The named shortcuts as the views show and change them: the text of each one's current
// combination ("—" when it has none), a combination recorded from a key press or cleared, and why
// a global one is not in force. Until the shortcuts are handed over it knows none. While a
// recording runs the global shortcuts are let go, so that their keys can be recorded too. GUI
// thread.
class ShortcutGuide : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel")
    Q_PROPERTY(ShortcutSectionModel *cheatSheet READ cheatSheet CONSTANT)
    Q_PROPERTY(ShortcutSectionModel *settingsSections READ settingsSections CONSTANT)
    Q_PROPERTY(bool recording READ isRecording WRITE setRecording NOTIFY recordingChanged)

public:
    explicit ShortcutGuide(QObject *parent = nullptr);
    ~ShortcutGuide() override;

    // Neither is owned; both must outlive the guide, or be handed over again as none.
    void setShortcuts(ShortcutStore *store, GlobalShortcutService *service);

    ShortcutSectionModel *cheatSheet() const
    {
        return m_cheatSheet;
    }
    ShortcutSectionModel *settingsSections() const
    {
        return m_settingsSections;
    }
    bool isRecording() const
    {
        return m_recording;
    }
    void setRecording(bool recording);

    // "Ctrl+Shift+Space"; "—" for a name without a combination (cleared, or unknown).
    QString keysOf(const QString &name) const;
    // Why the name's combination does not work everywhere, empty when it does.
    Q_INVOKABLE QString problemOf(const QString &name) const;
    // The combination as key caps: one per modifier, then the key's name ("Ctrl", "Shift",
    // "Space"); none for a name without a combination.
    Q_INVOKABLE QStringList keyCapsOf(const QString &name) const;

    // Records the key of a press (its X11 keycode, Qt's modifiers and the text it types) for the
    // name. A key that types text needs Ctrl, Alt or Meta with it, and a key that is only a modifier
    // is none: both are refused with false, changing nothing.
    Q_INVOKABLE bool record(const QString &name, quint32 keyCode, int modifiers, int key, const QString &text);
    // The name no longer fires.
    Q_INVOKABLE void clear(const QString &name);

Q_SIGNALS:
    // A combination, or whether one works, changed.
    void changed();
    void recordingChanged();

private:
    ShortcutStore *m_store = nullptr;
    GlobalShortcutService *m_service = nullptr;
    ShortcutSectionModel *m_cheatSheet = nullptr;  // a child
    ShortcutSectionModel *m_settingsSections = nullptr;  // a child
    bool m_recording = false;
    QList<QMetaObject::Connection> m_connections;
};
