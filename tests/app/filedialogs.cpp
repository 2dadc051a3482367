#include "filedialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace FileDialogs {

QFileDialog *shown()
{
    QFileDialog *dialog = nullptr;
    const bool exposed = QTest::qWaitFor(
        [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *candidate = qobject_cast<QFileDialog *>(widget); candidate && candidate->isVisible())
                    dialog = candidate;
            }
            return dialog && QTest::qWaitForWindowExposed(dialog, 100);
        },
        10000);
    return exposed ? dialog : nullptr;
}

bool answer(QFileDialog *dialog, const QString &path)
{
    auto *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!name)
        return false;
    // Pasted rather than typed: typing opens the completer's list, which would take the next click.
    name->setFocus();
    name->setText(path);
    const QPointer<QFileDialog> closing(dialog);
    QTest::keyClick(name, Qt::Key_Return);
    // Gone, not only hidden: until then the desktop may still hand it the pointer.
    return QTest::qWaitFor([closing] { return closing.isNull(); }, 5000);
}

}  // namespace FileDialogs
