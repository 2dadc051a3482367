#include "indextokenizer.h"

#include "fts5interface.h"

#include <algorithm>

namespace {

// An in-memory connection only lends the engine's tokenizer; no table is ever made in it.
class EngineTokenizer {
public:
    EngineTokenizer()
    {
        if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return;
        fts5_api *api = Fts5Interface::of(m_db);
        void *userData = nullptr;
        if (!api || api->xFindTokenizer(api, "unicode61", &userData, &m_methods) != SQLITE_OK)
            return;
        const char *arguments[] = {"remove_diacritics", "2"};
        if (m_methods.xCreate(userData, arguments, 2, &m_tokenizer) != SQLITE_OK)
            m_tokenizer = nullptr;
    }
    ~EngineTokenizer()
    {
        if (m_tokenizer)
            m_methods.xDelete(m_tokenizer);
        sqlite3_close(m_db);
    }
    EngineTokenizer(const EngineTokenizer &) = delete;
    EngineTokenizer &operator=(const EngineTokenizer &) = delete;

    bool run(QByteArrayView utf8,
             const std::function<void(QByteArrayView token, qsizetype start, qsizetype end)> &token)
    {
        if (!m_tokenizer)
            return false;
        const auto callback = [](void *context, int, const char *text, int size, int start, int end) {
            (*static_cast<decltype(&token)>(context))(QByteArrayView(text, size), start, end);
            return SQLITE_OK;
        };
        m_methods.xTokenize(m_tokenizer, const_cast<void *>(static_cast<const void *>(&token)), FTS5_TOKENIZE_DOCUMENT,
                            utf8.data(), int(utf8.size()), callback);
        return true;
    }

private:
    sqlite3 *m_db = nullptr;
    fts5_tokenizer m_methods{};
    Fts5Tokenizer *m_tokenizer = nullptr;
};

EngineTokenizer &engine()
{
    thread_local EngineTokenizer tokenizer;
    return tokenizer;
}

}  // namespace

namespace IndexTokenizer {

bool forEachToken(QByteArrayView utf8,
                  const std::function<void(QByteArrayView token, qsizetype start, qsizetype end)> &token)
{
    return engine().run(utf8, token);
}

QStringList tokens(QStringView text)
{
    QStringList result;
    const QByteArray utf8 = text.toUtf8();
    forEachToken(utf8, [&](QByteArrayView token, qsizetype, qsizetype) { result.append(QString::fromUtf8(token)); });
    return result;
}

QByteArray foldUtf8(QByteArrayView utf8)
{
    // For ASCII the engine's folding is lower-casing: its tokens are letters and digits, and
    // everything else is kept as it stands anyway.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; }))
        return utf8.toByteArray().toLower();
    QByteArray folded;
    folded.reserve(utf8.size());
    qsizetype copied = 0;
    forEachToken(utf8, [&](QByteArrayView token, qsizetype start, qsizetype end) {
        folded.append(utf8.sliced(copied, start - copied));
        folded.append(token);
        copied = end;
    });
    folded.append(utf8.sliced(copied));
    return folded;
}

QString fold(QStringView text)
{
    return QString::fromUtf8(foldUtf8(text.toUtf8()));
}

}  // namespace IndexTokenizer
