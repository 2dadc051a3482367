// The grounding tracker reading back what the knowledge tools showed and the citations and quotes
// of an answer. The input is a tool's output, its arguments, the answer and the question, apart
// by zero bytes; the tools ran over a small indexed notes folder.
#include "groundingtracker.h"
#include "searchindex.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// The order of the members matters: `source` takes its path from `folder`, and the index, declared
// last, is destroyed before the folder with its database is removed.
struct Notes {
    QTemporaryDir folder;
    SearchIndex::Source source{QStringLiteral("8D2F5C7E-1B44-4C1A-9E0B-3A6F0D1C2B3A"), QStringLiteral("Notes"),
                               folder.filePath(QStringLiteral("notes"))};
    std::unique_ptr<SearchIndex> index;

    Notes()
    {
        QDir(folder.path()).mkpath(QStringLiteral("notes/sub"));
        // The three files differ in what makes quotes and line numbers hard to match: 60 numbered
        // lines with CR LF, a sentence broken across lines with emphasis and typographic marks,
        // and bytes that are not UTF-8 with a lone CR.
        QByteArray plan;
        for (int i = 1; i <= 60; ++i)
            plan += "text " + QByteArray::number(i) + "\r\n";
        write(QStringLiteral("notes/plan.md"), plan);
        write(QStringLiteral("notes/sub/lease.md"),
              "# Lease\nThe tenant pays a *deposit* of three months\xe2\x80\x99 rent \xe2\x80\x93 due\n"
              "on the first working day.\n");
        write(QStringLiteral("notes/latin.txt"), "caf\xe9 cr\xe8me\rnext\n");
        index = std::make_unique<SearchIndex>(folder.filePath(QStringLiteral("search.sqlite")));
        index->index(source);
    }
    void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(folder.filePath(path));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The application keeps referring to argc and argv, so they must live as long as it does. It
    // and the indexed notes are set up once and serve every input.
    static int argc = 1;
    static char name[] = "fuzz_grounding";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Notes notes;

    QByteArrayList parts = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    // Missing parts count as empty, and parts after the fourth are ignored: an input without a
    // zero byte is all tool output.
    while (parts.size() < 4)
        parts.append(QByteArray());
    const QString output = QString::fromUtf8(parts[0]);
    const QString input = QString::fromUtf8(parts[1]);

    // A new tracker for each input, so nothing recorded earlier affects the result and a failure
    // can be repeated from its input alone.
    GroundingTracker tracker({notes.source}, *notes.index);
    // The same output is recorded under each tool name, so one input exercises the reading of all
    // three.
    for (const char *tool : {"kb_search", "kb_read_file", "kb_list_files"})
        tracker.record(QString::fromLatin1(tool), input, output);
    const Grounding grounding = tracker.verify(QString::fromUtf8(parts[2]), QString::fromUtf8(parts[3]));
    for (const GroundingTracker::Seen &seen : tracker.seen) {
        if (!seen.lines.empty() && *seen.lines.begin() <= 0)
            fail("a seen line that is not above 0");
    }
    // Written to JSON and read back, the grounding must compare equal, whatever the answer
    // contained.
    if (Grounding::fromJson(toJson(grounding)) != grounding)
        fail("the grounding does not read back as written");
    return 0;
}
