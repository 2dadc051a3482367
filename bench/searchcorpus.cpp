/*
 * Builds a repeatable tree of notes, source files and PDFs below a root folder and counts what it
 * wrote. One Writer, seeded with the number of notes, takes every random choice from a single
 * generator, so the result depends on the order of the draws: one added or moved changes those
 * that follow. Its constructor first fixes a vocabulary for each language, and words are then
 * built up into sentences, paragraphs and whole notes. generate() writes these as UTF-8 files,
 * Markdown first, then code, then PDFs, and adds their sizes to the Summary.
 */
#include "searchcorpus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The frequent words of each language are real; the long tail is made of its syllables, so the
// vocabulary has the shape of real notes: a few words everywhere, most words in a few notes.
struct Language {
    // Separated by spaces, the most frequent word first: the position becomes the rank that sets
    // how often word() returns it.
    const char *words;
    const char *syllables;
};

// The position in this table is the language number used throughout. Entry 0 must stay English,
// since code(), link targets and PDF titles ask for it by number. A new entry also needs a weight
// in pickLanguage() and a new divisor in writePdf().
const Language languages[] = {
    {"the project team meeting plan budget review customer release notes decision draft schedule deadline "
     "report quarter sales design feature issue update contract invoice travel hiring office server "
     "database migration rollout feedback research summary proposal agenda action owner status risk "
     "estimate cost revenue support account partner launch market campaign workshop training policy "
     "process quality testing deployment backup security login account password network storage cloud "
     "interview candidate onboarding vacation expense receipt payment order delivery supplier warehouse "
     "inventory product roadmap milestone sprint backlog ticket bug fix performance latency monitoring "
     "alert incident postmortem architecture service client library version document template",
     "ka lo mi ter van dor sel bri tha qua ren zo pel mar ix on ast el"},
    {"das projekt team besprechung plan haushalt prüfung kunde freigabe notizen entscheidung entwurf "
     "zeitplan frist bericht quartal vertrieb gestaltung funktion problem aktualisierung vertrag "
     "rechnung reise einstellung büro miete kaution wohnung vermieter nebenkosten versicherung steuer "
     "erklärung termin arzt schule kinder urlaub ausgaben quittung zahlung bestellung lieferung "
     "lieferant lager bestand produkt meilenstein übersicht straße größe prüfer änderung",
     "ber ung ge lich keit schaft hau mer stein wald feld über äu ö ü tz"},
    {"le projet équipe réunion plan budget révision client version notes décision brouillon calendrier "
     "échéance rapport trimestre ventes conception fonction problème mise contrat facture voyage "
     "recrutement bureau serveur données migration déploiement retour recherche résumé proposition "
     "ordre du jour responsable état risque coût revenu soutien compte partenaire lancement marché",
     "é è ça lé mou rin ette eau ier ton ville bre"},
    {"el proyecto equipo reunión plan presupuesto revisión cliente versión notas decisión borrador "
     "calendario plazo informe trimestre ventas diseño función problema actualización contrato "
     "factura viaje contratación oficina servidor datos migración despliegue comentarios investigación",
     "ción ña ñe do ra lla mi ro que ga ble"},
    {"проект команда встреча план бюджет обзор клиент выпуск заметки решение черновик график срок "
     "отчёт квартал продажи дизайн функция проблема обновление договор счёт поездка найм офис сервер "
     "база данных миграция развёртывание отзыв исследование итоги предложение повестка ответственный",
     "ка ро ва ни ст ель ов ий ша щи ёж"},
    {"το έργο ομάδα συνάντηση σχέδιο προϋπολογισμός αναθεώρηση πελάτης έκδοση σημειώσεις απόφαση "
     "πρόχειρο πρόγραμμα προθεσμία αναφορά τρίμηνο πωλήσεις σχεδιασμός λειτουργία πρόβλημα ενημέρωση "
     "σύμβαση τιμολόγιο ταξίδι πρόσληψη γραφείο διακομιστής",
     "κα λο μι τέ ρα σο πή νι ός ες"},
};

// Japanese and Chinese lines are written without spaces, as they are.
const char *cjkLines[] = {
    "会議の議事録と次の予定について確認しました。",
    "予算の見直しは来週の会議で決定します。",
    "プロジェクトの進捗は順調です。",
    "项目计划和预算已经更新。",
    "下周的会议讨论客户反馈。",
    "请在周五之前提交报告。",
};

// Languages are passed as numbers: 0 to 5 select a vocabulary, and 6, which pickLanguage() can
// also return, stands for cjkLines. sentence() and paragraph() take all seven, word() only the
// first six.
class Writer {
public:
    explicit Writer(unsigned seed) : m_random(seed)
    {
        for (const Language &language : languages) {
            Vocabulary vocabulary;
            for (const QString &word : QString::fromUtf8(language.words).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                vocabulary.words.append(word);
            const QStringList syllables = QString::fromUtf8(language.syllables).split(QLatin1Char(' '));
            std::uniform_int_distribution<qsizetype> pick(0, syllables.size() - 1);
            std::uniform_int_distribution<int> length(2, 5);
            // These words follow the listed ones, so they get the higher ranks and the smaller
            // weights. Each has two to five syllables, and the same word may come up twice.
            for (int i = 0; i < 4000; ++i) {
                QString word;
                for (int n = length(m_random); n > 0; --n)
                    word += syllables[pick(m_random)];
                vocabulary.words.append(word);
            }
            // Zipf: the word of rank r has weight 1 / (r + 2).
            double total = 0;
            // Running totals, 0.5, 0.833, 1.083 and so on. They must keep rising, because word()
            // searches them by bisection.
            for (qsizetype r = 0; r < vocabulary.words.size(); ++r)
                vocabulary.cumulative.push_back(total += 1.0 / double(r + 2));
            m_vocabularies.push_back(std::move(vocabulary));
        }
    }

    // A person's or place's name of nine letters, as notes mention them: most only once or twice.
    QString name()
    {
        static const char consonants[] = "bcdfghjklmnprstvwz";
        static const char vowels[] = "aeiou";
        QString text;
        for (int i = 0; i < 9; ++i) {
            // Even positions take a consonant and odd ones a vowel, five and four in all. With 18
            // consonants and 5 vowels that allows about 1.18 billion names, so a repeat is rare.
            const char *letters = i % 2 ? vowels : consonants;
            const int count = int(std::strlen(letters));
            text += QLatin1Char(letters[between(0, count - 1)]);
        }
        text[0] = text[0].toUpper();
        return text;
    }

    // True for `percent` of the 100 equally likely values: chance(10) holds for 0 to 9. Each call
    // uses up a draw, whatever the answer.
    int chance(int percent)
    {
        return std::uniform_int_distribution<int>(0, 99)(m_random) < percent;
    }
    // Both ends are included, so an index into a list needs its size less one as `high`.
    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }

    // Mostly English and German, as the notes of one person tend to be.
    qsizetype pickLanguage()
    {
        // The weights add up to 100 and follow the order of `languages`, with the seventh for
        // cjkLines. Drawing changes a distribution object, hence the copy of the constant one.
        static const std::discrete_distribution<qsizetype> weights{40, 25, 10, 8, 7, 5, 5};
        auto distribution = weights;
        return distribution(m_random);
    }

    QString word(qsizetype language)
    {
        const Vocabulary &vocabulary = m_vocabularies[language];
        // A point on the running totals picks the first rank whose total reaches it: 0.6 lies
        // above 0.5 but not above 0.833, so it gives rank 1. Rank 0 owns 0.5 of a total near 7.9,
        // about one word in sixteen.
        const double at = std::uniform_real_distribution<double>(0, vocabulary.cumulative.back())(m_random);
        const auto rank = std::lower_bound(vocabulary.cumulative.begin(), vocabulary.cumulative.end(), at)
            - vocabulary.cumulative.begin();
        return vocabulary.words[qsizetype(rank)];
    }

    QString sentence(qsizetype language)
    {
        // Must come before word() is called, which has no vocabulary for this number.
        if (language >= qsizetype(m_vocabularies.size()))
            return QString::fromUtf8(cjkLines[between(0, int(std::size(cjkLines)) - 1)]);
        QString text;
        const int words = between(5, 18);
        for (int i = 0; i < words; ++i) {
            QString next = word(language);
            if (i == 0)
                next[0] = next[0].toUpper();
            text += (i ? QStringLiteral(" ") : QString()) + next;
            // The last word gets no comma, as the closing mark or an addition follows it.
            if (i + 1 < words && chance(8))
                text += QLatin1Char(',');
        }
        if (chance(4))
            text += QStringLiteral(" with ") + name();
        // The number is padded to four digits, as in (INV-2021-0007).
        if (chance(10))
            text += QStringLiteral(" (INV-%1-%2)")
                        .arg(between(2019, 2025))
                        .arg(between(1, 9999), 4, 10, QLatin1Char('0'));
        // Ends in exactly one mark, which callers that want a title cut off with chopped(1).
        return text + (chance(10) ? QStringLiteral("?") : QStringLiteral("."));
    }

    QString paragraph(qsizetype language)
    {
        QStringList sentences;
        for (int i = between(2, 6); i > 0; --i)
            sentences.append(sentence(language));
        return sentences.join(QLatin1Char(' '));
    }

    // A note of about `bytes` bytes.
    QString note(int number, qsizetype bytes)
    {
        const qsizetype language = pickLanguage();
        // Headings, tags and link texts need single words, which cjkLines cannot give. A note in
        // language 6 therefore takes them from vocabulary 5, while its sentences stay Japanese or
        // Chinese.
        const qsizetype prose = std::min<qsizetype>(language, qsizetype(m_vocabularies.size()) - 1);
        QString text;
        if (chance(30)) {
            // Days stop at 28 so that the date exists in every month.
            text += QStringLiteral("---\ntitle: %1\ntags: [%2, %3]\ndate: 2024-%4-%5\n---\n\n")
                        .arg(sentence(prose).chopped(1), word(prose), word(prose))
                        .arg(between(1, 12), 2, 10, QLatin1Char('0'))
                        .arg(between(1, 28), 2, 10, QLatin1Char('0'));
        }
        text += QStringLiteral("# %1 %2\n\n").arg(word(prose), QString::number(number));
        // The length is tested before a piece is added, so the last piece may run past it.
        while (text.size() < bytes) {
            // Out of 100 pieces about 12 are section headings, 4 subheadings, 14 lists, 4 code
            // blocks, 4 lines with links and the other 62 paragraphs.
            const int kind = between(0, 99);
            if (kind < 12)
                text += QStringLiteral("\n## %1 %2\n\n").arg(word(prose), word(prose));
            else if (kind < 16)
                text += QStringLiteral("### %1\n\n").arg(word(prose));
            else if (kind < 30) {
                for (int i = between(2, 6); i > 0; --i)
                    text += QStringLiteral("- %1\n").arg(sentence(language));
                text += QLatin1Char('\n');
            } else if (kind < 34) {
                // Vocabulary 0 is plain ASCII, which keeps the function name, and the link address
                // below, free of accents and other scripts.
                text += QStringLiteral("```python\ndef %1(value):\n    return value * %2\n```\n\n")
                            .arg(word(0))
                            .arg(between(2, 99));
            } else if (kind < 38) {
                text += QStringLiteral("See [%1](https://example.org/%2) and [[%3]].\n\n")
                            .arg(word(prose), word(0), word(prose));
            } else {
                text += paragraph(language) + QStringLiteral("\n\n");
            }
        }
        return text;
    }

    QString code(int number)
    {
        QString text = QStringLiteral("# Module %1\nimport os\n\n").arg(number);
        for (int i = between(3, 30); i > 0; --i) {
            text += QStringLiteral("def %1_%2(items):\n    \"\"\"%3\"\"\"\n    total = 0\n    for item in items:\n"
                                   "        total += item.%4\n    return total\n\n")
                        .arg(word(0), word(0), sentence(0), word(0));
        }
        return text;
    }

    // Log-normal sizes around 5 KB, from a few hundred bytes to 200 KB.
    qsizetype noteSize()
    {
        // The median is e^8.3, about 4,020, and the mean about 5,540, because a few long notes
        // pull it up. The clamp cuts off the rare extremes on both sides.
        const double size = std::lognormal_distribution<double>(8.3, 0.8)(m_random);
        return qsizetype(std::clamp(size, 300.0, 200'000.0));
    }

private:
    // Both members have the same length and share the rank as index.
    struct Vocabulary {
        QStringList words;
        std::vector<double> cumulative;
    };

    std::mt19937 m_random;
    std::vector<Vocabulary> m_vocabularies;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Everything before the last slash is the folder: root/Journal/2015/note-0.md gives
    // root/Journal/2015. Folders that exist already are fine.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    // A short write ends the program as well, so that no run goes on with an incomplete tree.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void writePdf(const QString &path, Writer &writer, int pages)
{
    QPdfWriter pdf(path);
    pdf.setTitle(writer.sentence(0).chopped(1));
    // Declared after `pdf`, so it is destroyed first and finishes the document. The file is
    // complete only once this function returns.
    QPainter painter(&pdf);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    // Baselines lie at 2 to 51 sixtieths of the page height, so the 50 lines fit with a margin
    // above and below.
    const int lineHeight = pdf.height() / 60;
    for (int page = 0; page < pages; ++page) {
        // The writer starts out with its first page, so only later ones are added.
        if (page > 0)
            pdf.newPage();
        // The remainder turns language 6 into 0, so the PDFs hold English in place of Japanese or
        // Chinese lines.
        for (int line = 0; line < 50; ++line)
            painter.drawText(QPointF(300, lineHeight * (line + 2)), writer.sentence(writer.pickLanguage() % 6));
    }
}

}  // namespace

namespace SearchCorpus {

// Files of the same name are overwritten, but nothing is deleted: use an empty root, or notes from
// an earlier, larger run remain in the tree.
Summary generate(const QString &root, int notes)
{
    Writer writer{static_cast<unsigned>(notes)};
    Summary summary;
    const QStringList areas{QStringLiteral("Journal"),    QStringLiteral("Projects"),   QStringLiteral("Meetings"),
                            QStringLiteral("Areas/Home"), QStringLiteral("Areas/Work"), QStringLiteral("Archive")};
    for (int i = 0; i < notes; ++i) {
        // Note 7 goes to Projects/2022. The two remainders repeat together after 30 notes, so
        // there are at most 30 folders.
        const QString folder = areas[i % areas.size()] + QStringLiteral("/%1").arg(2015 + i % 10);
        const bool crlf = writer.chance(10);
        QByteArray bytes = writer.note(i, writer.noteSize()).toUtf8();
        if (crlf) {
            // The generated text has bare line feeds only, so no carriage return is doubled. This
            // comes before the size is added, which then includes the extra bytes.
            bytes.replace("\n", "\r\n");
            ++summary.crlf;
        }
        writeFile(root + QLatin1Char('/') + folder + QStringLiteral("/note-%1.md").arg(i), bytes);
        summary.bytes += bytes.size();
        ++summary.markdown;
    }
    for (int i = 0; i < notes / 20; ++i) {
        const QByteArray bytes = writer.code(i).toUtf8();
        // Files 0, 1 and 2 become src/module0.py, src/web/app1.js and data/records2.json. Only the
        // name varies; code() gives all of them text of the same form.
        const QString name = i % 3 == 0 ? QStringLiteral("src/module%1.py").arg(i)
            : i % 3 == 1                ? QStringLiteral("src/web/app%1.js").arg(i)
                                        : QStringLiteral("data/records%1.json").arg(i);
        writeFile(root + QLatin1Char('/') + name, bytes);
        summary.bytes += bytes.size();
        ++summary.code;
    }
    // Two PDFs up to 5,999 notes, then one for every full 2,000: 10,000 notes give five, of three
    // to eight pages each.
    for (int i = 0; i < std::max(2, notes / 2000); ++i) {
        const QString path = root + QStringLiteral("/Documents/report-%1.pdf").arg(i);
        QDir().mkpath(root + QStringLiteral("/Documents"));
        writePdf(path, writer, 3 + i % 6);
        summary.bytes += QFileInfo(path).size();
        ++summary.pdf;
    }
    return summary;
}

}  // namespace SearchCorpus
