#pragma once

#include "keycombination.h"
#include "shortcutname.h"

#include <QObject>
#include <QString>

#include <optional>

class QSettings;

// The user's combinations for named shortcuts, one user-defaults entry per name under a fixed prefix,
// as JSON text. An absent entry means the name's default; an empty entry means the user cleared it.
// Every write goes to disk at once.
class ShortcutStore : public QObject {
    Q_OBJECT
public:
    static inline const QString keyPrefix = QStringLiteral("Velnora.shortcut.");

    // The settings object is not owned and must outlive the store.
    explicit ShortcutStore(QSettings *defaults, QObject *parent = nullptr);

    static QString keyFor(const ShortcutName &name);

    // The combination in force: the stored one, the default when nothing (or nothing readable) is
    // stored, none when the user cleared it.
    std::optional<KeyCombination> combination(const ShortcutName &name) const;
    // Records a combination; none clears the name so that it never fires.
    void setCombination(const ShortcutName &name, std::optional<KeyCombination> combination);
    // Forgets the user's choice, so the default applies again.
    void reset(const ShortcutName &name);

Q_SIGNALS:
    void changed(const QString &name);

private:
    void keepUnreadableValue(const QString &key);

    QSettings *m_defaults;
};
