#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQmlIntegration>

class ShortcutGuide;

// The lines of one section of a list of shortcuts: each a label with the key text of a named
// shortcut (read again whenever a combination changes) or a fixed key text, and for a named one
// why it does not work everywhere.
class ShortcutListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shortcut guide")

public:
    enum Role {
        LabelRole = Qt::UserRole + 1,
        NameRole,  // empty for a fixed key
        KeysRole,
        ProblemRole,
        GuideRole,  // the guide itself, for the rows that record
    };

    struct Line {
        QString label;
        QString name;
        QString fixedKeys;
    };

    ShortcutListModel(QList<Line> lines, ShortcutGuide &guide, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Line> &lines() const
    {
        return m_lines;
    }

private:
    void refresh();

    QList<Line> m_lines;
    ShortcutGuide &m_guide;
};
