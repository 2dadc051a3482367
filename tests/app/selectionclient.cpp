// The application in front, for the desktop tests: a text window that takes commands on its
// standard input, one per line, and tells on its standard output, one JSON object per line, its
// window id once shown and its text after every change.
//
//   text JSON-STRING   replaces the text, the cursor at its end
//   select             selects all of it, as the mouse would: PRIMARY then holds it
//   select-quietly     selects all of it without taking PRIMARY
//   deselect           no selection, the cursor at the end
//   no-copy            Ctrl+C copies nothing from now on
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextCursor>

#include <cstdio>
#include <unistd.h>

namespace {
void tell(const QJsonObject &object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Swallows Ctrl+C, so that only the accessibility bus can tell the selection.
class NoCopy : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_C && (key->modifiers() & Qt::ControlModifier))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QPlainTextEdit editor;
    editor.setWindowTitle(QStringLiteral("Velnora test client"));
    editor.resize(420, 220);
    editor.move(60, 60);
    NoCopy noCopy;
    QObject::connect(&editor, &QPlainTextEdit::textChanged, [&] {
        tell({{QStringLiteral("text"), editor.toPlainText()}});
    });

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            const qsizetype space = line.indexOf(' ');
            const QByteArray command = space < 0 ? line : line.left(space);
            const QByteArray argument = space < 0 ? QByteArray() : line.mid(space + 1);
            if (command == "text") {
                const QJsonDocument text = QJsonDocument::fromJson("[" + argument + "]");
                editor.setPlainText(text.array().at(0).toString());
                editor.moveCursor(QTextCursor::End);
            } else if (command == "select" || command == "select-quietly") {
                editor.selectAll();
                if (command == "select")
                    QApplication::clipboard()->setText(editor.textCursor().selectedText(), QClipboard::Selection);
            } else if (command == "deselect") {
                editor.moveCursor(QTextCursor::End);
            } else if (command == "no-copy") {
                editor.installEventFilter(&noCopy);
            }
            tell({{QStringLiteral("done"), QString::fromLatin1(command)}});
        }
    });

    editor.show();
    tell({{QStringLiteral("window"), QString::number(editor.winId())}});
    return app.exec();
}
