#pragma once

#include "knowledgestore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration>

// The knowledge menu of the input row in the forms QML reads: which base is active, the bases as
// plain records, and the choices the menu offers. Follows the store at once, so a base added,
// removed or activated elsewhere shows without further action.
class KnowledgeToggle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(KnowledgeStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY activeChanged)
    Q_PROPERTY(QString activeId READ activeId NOTIFY activeChanged)
    Q_PROPERTY(QString activeName READ activeName NOTIFY activeChanged)
    Q_PROPERTY(QString toolTip READ toolTip NOTIFY activeChanged)
    Q_PROPERTY(QVariantList bases READ bases NOTIFY basesChanged)
    Q_PROPERTY(bool isIngesting READ isIngesting NOTIFY isIngestingChanged)

public:
    explicit KnowledgeToggle(QObject *parent = nullptr);

    KnowledgeStore *store() const;
    void setStore(KnowledgeStore *store);

    // A base id is set, whether or not a base carries it.
    bool isActive() const;
    // The active id as the bases' records write it; empty when none is set.
    QString activeId() const;
    // The active base's name; empty when no base carries the active id.
    QString activeName() const;
    QString toolTip() const;
    // One map per base, in the store's order: "id" and "name". Activating a base leaves the list
    // as it is, so a menu showing it is not rebuilt under the choice being made.
    QVariantList bases() const;
    bool isIngesting() const;

    // Activates the base with this id, or deactivates it when it is the active one.
    Q_INVOKABLE void choose(const QString &id);
    Q_INVOKABLE void addFolder();
    Q_INVOKABLE void addZipArchive();

Q_SIGNALS:
    void storeChanged();
    void activeChanged();
    void basesChanged();
    void isIngestingChanged();

private:
    QPointer<KnowledgeStore> m_store;
};
