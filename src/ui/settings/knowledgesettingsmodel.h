#pragma once

#include "knowledgebaselistmodel.h"
#include "knowledgestore.h"
#include "settingsstore.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration>

// What the Knowledge page shows of the knowledge store and the four things it does there: add a
// folder or an archive, make a base the active one (or none), build a base's wiki, delete a base.
// It owns no data: every text follows the store at once.
class KnowledgeSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings environment")
    Q_PROPERTY(KnowledgeBaseListModel *bases READ bases CONSTANT)
    // "N knowledge base(s)".
    Q_PROPERTY(QString countText READ countText NOTIFY basesChanged)
    // "Active: NAME"; empty when no listed base is active.
    Q_PROPERTY(QString activeText READ activeText NOTIFY activeChanged)
    // The index status while a synchronisation runs, else the line saying every base is searched
    // (empty without bases).
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY statusLineChanged)
    Q_PROPERTY(bool isIngesting READ isIngesting NOTIFY ingestingChanged)
    Q_PROPERTY(QString ingestProgress READ ingestProgress NOTIFY ingestingChanged)
    Q_PROPERTY(bool isWikiBuilding READ isWikiBuilding NOTIFY wikiBuildChanged)
    Q_PROPERTY(QString wikiBuildProgress READ wikiBuildProgress NOTIFY wikiBuildChanged)
    Q_PROPERTY(QStringList wikiPagesWritten READ wikiPagesWritten NOTIFY wikiBuildChanged)
    // "N pages", for the button that opens the list of written pages.
    Q_PROPERTY(QString wikiPagesText READ wikiPagesText NOTIFY wikiBuildChanged)
    // While a build runs, once it wrote a page, and after it failed, so an error stays readable
    // until the next build starts.
    Q_PROPERTY(bool showsWikiStatus READ showsWikiStatus NOTIFY wikiBuildChanged)

public:
    // Both stores must outlive the model.
    KnowledgeSettingsModel(KnowledgeStore &store, SettingsStore &settings, QObject *parent = nullptr);

    KnowledgeBaseListModel *bases() const
    {
        return m_bases;
    }
    QString countText() const;
    QString activeText() const;
    QString statusLine() const;
    bool isIngesting() const
    {
        return m_store.isIngesting();
    }
    QString ingestProgress() const
    {
        return m_store.ingestProgress();
    }
    bool isWikiBuilding() const
    {
        return m_store.isWikiBuilding();
    }
    QString wikiBuildProgress() const
    {
        return m_store.wikiBuildProgress();
    }
    QStringList wikiPagesWritten() const
    {
        return m_store.wikiBuildPagesWritten();
    }
    QString wikiPagesText() const;
    bool showsWikiStatus() const;

    // The desktop's open dialog for a folder, or for a ZIP archive; ignored while one is open.
    Q_INVOKABLE void addFolder();
    Q_INVOKABLE void addZipArchive();
    // Makes the base the active one, or leaves no base active when it already is.
    Q_INVOKABLE void toggleActive(const QString &baseId);
    // Builds that base's wiki with the current model; the active base stays as it is.
    Q_INVOKABLE void buildWiki(const QString &baseId);
    // At once, without asking: the base leaves the list; a folder of the user's stays on disk.
    Q_INVOKABLE void deleteBase(const QString &baseId);

Q_SIGNALS:
    void basesChanged();
    void activeChanged();
    void statusLineChanged();
    void ingestingChanged();
    void wikiBuildChanged();

private:
    KnowledgeStore &m_store;
    SettingsStore &m_settings;
    KnowledgeBaseListModel *m_bases = nullptr;  // a child
};
