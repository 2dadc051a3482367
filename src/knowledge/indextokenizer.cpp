#include "indextokenizer.h"

#include "fts5interface.h"

#include <algorithm>
#include <vector>

namespace {

// One character of a token: where its bytes start and end in the token, and whether it is CJK.
struct TokenCharacter {
    int start;
    int end;
    bool cjk;
};

char32_t decodeAt(const char *text, int size, int at, int *length)
{
    const auto byte = [&](int i) { return uchar(text[i]); };
    const uchar lead = byte(at);
    int count = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (at + count > size)
        count = size - at;
    char32_t c = count == 1 ? lead : lead & (0xFF >> (count + 1));
    for (int i = 1; i < count; ++i)
        c = (c << 6) | (byte(at + i) & 0x3F);
    *length = std::max(count, 1);
    return c;
}

// The index's tokenizer: unicode61 with diacritics removed, its CJK runs cut into pairs.
class CjkTokenizer {
public:
    using Emit = int (*)(void *, int, const char *, int, int, int);

    static int create(void *api, const char **, int, Fts5Tokenizer **out)
    {
        auto *self = new CjkTokenizer;
        auto *fts = static_cast<fts5_api *>(api);
        void *userData = nullptr;
        const char *arguments[] = {"remove_diacritics", "2"};
        if (fts->xFindTokenizer(fts, "unicode61", &userData, &self->m_inner) != SQLITE_OK
            || self->m_inner.xCreate(userData, arguments, 2, &self->m_tokenizer) != SQLITE_OK) {
            delete self;
            return SQLITE_ERROR;
        }
        *out = reinterpret_cast<Fts5Tokenizer *>(self);
        return SQLITE_OK;
    }

    static void destroy(Fts5Tokenizer *tokenizer)
    {
        auto *self = reinterpret_cast<CjkTokenizer *>(tokenizer);
        self->m_inner.xDelete(self->m_tokenizer);
        delete self;
    }

    static int tokenize(Fts5Tokenizer *tokenizer, void *context, int flags, const char *text, int size, Emit emit)
    {
        auto *self = reinterpret_cast<CjkTokenizer *>(tokenizer);
        Run run{context, emit, (flags & FTS5_TOKENIZE_DOCUMENT) != 0, {}};
        return self->m_inner.xTokenize(self->m_tokenizer, &run, flags, text, size, &CjkTokenizer::split);
    }

private:
    struct Run {
        void *context;
        Emit emit;
        bool document;
        std::vector<TokenCharacter> characters;
    };

    // Source offsets of a part of a token: the token's own where folding kept its length.
    static std::pair<int, int> offsets(int tokenSize, int start, int end, int partStart, int partEnd)
    {
        if (end - start != tokenSize)
            return {start, end};
        return {start + partStart, start + partEnd};
    }

    static int split(void *state, int flags, const char *token, int size, int start, int end)
    {
        auto &run = *static_cast<Run *>(state);
        if (std::all_of(token, token + size, [](char c) { return uchar(c) < 0xE1; }))
            return run.emit(run.context, flags, token, size, start, end);
        run.characters.clear();
        for (int at = 0; at < size;) {
            int length = 1;
            const char32_t c = decodeAt(token, size, at, &length);
            run.characters.push_back({at, at + length, IndexTokenizer::isCjk(c)});
            at += length;
        }
        const auto emitPart = [&](int first, int last, int partFlags) {  // characters first..last
            const int from = run.characters[first].start;
            const int to = run.characters[last].end;
            const auto [s, e] = offsets(size, start, end, from, to);
            return run.emit(run.context, partFlags, token + from, to - from, s, e);
        };
        const int count = int(run.characters.size());
        for (int i = 0; i < count;) {
            int j = i;
            while (j + 1 < count && run.characters[j + 1].cjk == run.characters[i].cjk)
                ++j;
            int result = SQLITE_OK;
            if (!run.characters[i].cjk || i == j) {
                result = emitPart(i, j, flags);
            } else {
                for (int k = i; k < j && result == SQLITE_OK; ++k)
                    result = emitPart(k, k + 1, flags);
                // The last character in the place of the last pair, so that a one-character
                // prefix finds it at a run's end too.
                if (result == SQLITE_OK && run.document)
                    result = emitPart(j, j, FTS5_TOKEN_COLOCATED);
            }
            if (result != SQLITE_OK)
                return result;
            i = j + 1;
        }
        return SQLITE_OK;
    }

    fts5_tokenizer m_inner{};
    Fts5Tokenizer *m_tokenizer = nullptr;
};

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

bool registerWith(sqlite3 *db)
{
    fts5_api *api = Fts5Interface::of(db);
    if (!api)
        return false;
    fts5_tokenizer methods{&CjkTokenizer::create, &CjkTokenizer::destroy, &CjkTokenizer::tokenize};
    return api->xCreateTokenizer(api, tokenizerName, api, &methods, nullptr) == SQLITE_OK;
}

bool isCjk(char32_t c)
{
    return (c >= 0x1100 && c <= 0x11FF)  // Hangul Jamo
        || (c >= 0x2E80 && c <= 0x2FDF)  // CJK and Kangxi radicals
        || (c >= 0x3005 && c <= 0x3007)  // 々 〆 〇
        || (c >= 0x3021 && c <= 0x3029)  // Hangzhou numerals
        || (c >= 0x3031 && c <= 0x3035)  // kana repeat marks
        || (c >= 0x3040 && c <= 0x30FF)  // Hiragana, Katakana
        || (c >= 0x3100 && c <= 0x318F)  // Bopomofo, Hangul compatibility Jamo
        || (c >= 0x31A0 && c <= 0x31BF)  // Bopomofo extended
        || (c >= 0x31F0 && c <= 0x31FF)  // Katakana phonetic extensions
        || (c >= 0x3400 && c <= 0x4DBF)  // CJK extension A
        || (c >= 0x4E00 && c <= 0x9FFF)  // CJK unified ideographs
        || (c >= 0xA960 && c <= 0xA97F)  // Hangul Jamo extended A
        || (c >= 0xAC00 && c <= 0xD7FF)  // Hangul syllables, Jamo extended B
        || (c >= 0xF900 && c <= 0xFAFF)  // CJK compatibility ideographs
        || (c >= 0xFF66 && c <= 0xFFDC)  // half-width Katakana and Hangul
        || (c >= 0x20000 && c <= 0x3FFFF);  // CJK extensions B and later
}

bool hasCjk(QStringView text)
{
    for (const char32_t c : text.toUcs4()) {
        if (isCjk(c))
            return true;
    }
    return false;
}

bool forEachToken(QByteArrayView utf8,
                  const std::function<void(QByteArrayView token, qsizetype start, qsizetype end)> &token)
{
    return engine().run(utf8, token);
}

QStringList tokens(QStringView text)
{
    QStringList result;
    const QByteArray utf8 = text.toUtf8();
    forEachToken(utf8, [&](QByteArrayView token, qsizetype, qsizetype) {
        const QString folded = QString::fromUtf8(token);
        if (!hasCjk(folded)) {
            result.append(folded);
            return;
        }
        // Runs of one kind: "q3予算" is "q3" and "予算".
        const QList<uint> characters = folded.toUcs4();
        qsizetype first = 0;
        for (qsizetype i = 1; i <= characters.size(); ++i) {
            if (i < characters.size() && isCjk(characters[i]) == isCjk(characters[first]))
                continue;
            result.append(
                QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()) + first, i - first));
            first = i;
        }
    });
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
