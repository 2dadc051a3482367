#pragma once

#include "shortcutlistmodel.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQmlIntegration>

class ShortcutGuide;

// The titled sections of a list of shortcuts, in order, each with its lines and the note that
// closes it (empty for none): the cheat sheet's four (the sixteen names and the input's two fixed
// keys) or the settings page's four (a recorder row per name, three notes).
class ShortcutSectionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shortcut guide")

public:
    enum class Kind { CheatSheet, Settings };
    enum Role {
        TitleRole = Qt::UserRole + 1,
        NoteRole,
        LinesRole,
    };

    ShortcutSectionModel(Kind kind, ShortcutGuide &guide, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    struct Section {
        QString title;
        QString note;
        ShortcutListModel *lines = nullptr;  // a child
    };
    const QList<Section> &sections() const
    {
        return m_sections;
    }

private:
    QList<Section> m_sections;
};
