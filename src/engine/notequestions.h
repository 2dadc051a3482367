#pragma once

#include "aiservice.h"
#include "searchindex.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class KnowledgeStore;
class UserDefaults;

// The starter questions an empty chat offers about the user's notes. The model writes them at
// most once a day for one set of knowledge bases: they are kept in the user defaults under
// "Velnora.noteQuestions" with the signature they were made for, and a load on the same day for
// the same bases takes them from there. One generation runs at a time; nothing cancels it, and
// one that yields nothing writes nothing, so the next load tries again. Lives on the GUI thread.
class NoteQuestions : public QObject {
    Q_OBJECT
public:
    static const QString cacheKey;  // "Velnora.noteQuestions"

    // The stores must outlive the object. `makeService` gives the client of each generation;
    // `now` is the current local time.
    NoteQuestions(KnowledgeStore &knowledge, UserDefaults &defaults, std::function<AIServicePtr()> makeService,
                  std::function<QDateTime()> now, QObject *parent = nullptr);

    // Empty until questions were loaded or made; kept when a later load finds nothing.
    QStringList questions() const
    {
        return m_questions;
    }
    bool isGenerating() const
    {
        return m_generating;
    }

    // Takes the cached questions when they were made today for these bases, else starts a
    // generation unless one runs. Without a knowledge base nothing happens.
    void load();

    // The bases' ids (upper-case UUID texts) sorted and joined with ",", then "|" and the day as
    // yyyy-MM-dd.
    static QString signature(const QList<SearchIndex::Source> &sources, const QDate &day);

Q_SIGNALS:
    void questionsChanged();
    // A generation ended, with questions or without.
    void generationFinished();

private:
    QCoro::Task<> generate(QList<SearchIndex::Source> sources, QString signature, AIServicePtr service);
    // The cached questions when the entry holds this signature; none for any other entry.
    std::optional<QStringList> cached(const QString &signature) const;
    void store(const QString &signature, const QStringList &questions);
    void setQuestions(const QStringList &questions);

    KnowledgeStore &m_knowledge;
    UserDefaults &m_defaults;
    std::function<AIServicePtr()> m_makeService;
    std::function<QDateTime()> m_now;
    QStringList m_questions;
    bool m_generating = false;
};
