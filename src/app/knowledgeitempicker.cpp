#include "knowledgeitempicker.h"

#include "paneldialog.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <chrono>

QCoro::Task<std::optional<QString>> KnowledgeItemPicker::pick(KnowledgeStore::Pick kind, QPointer<QWindow> owner)
{
    const PanelDialog::FileDialog dialog = PanelDialog::fileDialog(owner);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (kind == KnowledgeStore::Pick::Folder) {
        dialog->setWindowTitle(QStringLiteral("Choose a folder to use as a knowledge base"));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setWindowTitle(QStringLiteral("Choose a ZIP archive to use as a knowledge base"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(QStringLiteral("ZIP archives (*.zip *.ZIP)"));
    }

    // Listen before showing, so no answer can slip past.
    auto finished = qCoro(dialog.get(), &QDialog::finished, std::chrono::milliseconds(-1));
    dialog->open();
    const std::optional<int> response = co_await finished;
    if (!response || *response != QDialog::Accepted)
        co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty() || chosen.constFirst().isEmpty())
        co_return std::nullopt;
    co_return chosen.constFirst();
}
