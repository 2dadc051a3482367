/*
 * Holds the built-in table of shortcut sections and offers it as a two-level model: each row is a
 * section, and its lines are a list model of their own for a nested view. The constructor picks
 * the table for its kind, the settings one being derived from the cheat sheet's, and makes the
 * line models as its children. The sections do not change afterwards, so this model emits no
 * change signals; new key texts reach the views through the line models, which listen to the
 * guide.
 */
#include "shortcutsectionmodel.h"

namespace {
using Line = ShortcutListModel::Line;

struct SectionLines {
    QString title;
    QList<Line> lines;
    QString note;  // on the settings page
};

// Each line is a label, a name and a fixed key text, with just one of the last two filled. The
// names must be ones the guide can look up, or their keys show as "—". The order is the order on
// screen, and settingsSections relies on the cheat sheet's own line being the last.
QList<SectionLines> cheatSheetSections()
{
    return {
        {QStringLiteral("Global"),
         {{QStringLiteral("Toggle panel"), QStringLiteral("togglePanel"), {}},
          {QStringLiteral("Paste clipboard as context"), QStringLiteral("pasteAsContext"), {}}},
         QStringLiteral("Global shortcuts fire even when Velnora isn't the frontmost app.")},
        {QStringLiteral("Conversation"),
         {{QStringLiteral("New chat"), QStringLiteral("newChat"), {}},
          {QStringLiteral("New temporary chat"), QStringLiteral("newTempChat"), {}},
          {QStringLiteral("Retry last query"), QStringLiteral("retryLast"), {}},
          {QStringLiteral("Stop generation"), QStringLiteral("stopGeneration"), {}},
          {QStringLiteral("Next thread"), QStringLiteral("cycleThreadNext"), {}},
          {QStringLiteral("Previous thread"), QStringLiteral("cycleThreadPrev"), {}},
          {QStringLiteral("Find a chat"), QStringLiteral("chatSwitcher"), {}},
          {QStringLiteral("Open recent chat 1 to 9"), {}, QStringLiteral("Ctrl+1 … Ctrl+9")},
          {QStringLiteral("Edit your last question"), {}, QStringLiteral("↑")},
          {QStringLiteral("Close panel"), QStringLiteral("closePanel"), {}}},
         QStringLiteral("Ctrl+1 to Ctrl+9 open your nine most recent chats. ↑ in an empty input brings back your "
                        "last question.")},
        {QStringLiteral("Output"),
         {{QStringLiteral("Copy last response"), QStringLiteral("copyLastResponse"), {}},
          {QStringLiteral("Speak last response"), QStringLiteral("speakLastResponse"), {}},
          {QStringLiteral("Insert at cursor"), QStringLiteral("insertAtCursor"), {}}},
         QStringLiteral("Insert at cursor closes the panel and pastes the last response into whichever app you were "
                        "just using.")},
        {QStringLiteral("Panel UI"),
         {{QStringLiteral("Toggle pin"), QStringLiteral("togglePin"), {}},
          {QStringLiteral("Toggle thread sidebar"), QStringLiteral("toggleSidebar"), {}},
          {QStringLiteral("Show this cheat sheet"), QStringLiteral("cheatSheet"), {}}},
         {}},
    };
}

// The recorder rows: the named shortcuts only, the last with a title of its own, and the notes.
QList<SectionLines> settingsSections()
{
    QList<SectionLines> sections = cheatSheetSections();
    // Fixed keys cannot be recorded, so their lines go: Conversation shrinks from ten lines to
    // eight, while the other sections keep theirs.
    for (SectionLines &section : sections)
        section.lines.removeIf([](const Line &line) { return line.name.isEmpty(); });
    // Finds the line by position, so a line or section added at the end of the table would get
    // this label instead.
    sections.last().lines.last().label = QStringLiteral("Show shortcut cheat sheet");
    return sections;
}
}  // namespace

ShortcutSectionModel::ShortcutSectionModel(Kind kind, ShortcutGuide &guide, QObject *parent)
    : QAbstractListModel(parent)
{
    const QList<SectionLines> sections = kind == Kind::CheatSheet ? cheatSheetSections() : settingsSections();
    for (const SectionLines &section : sections) {
        // The cheat sheet gets an empty note even where the table has one.
        m_sections.append({section.title, kind == Kind::Settings ? section.note : QString(),
                           new ShortcutListModel(section.lines, guide, this)});
    }
}

int ShortcutSectionModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_sections.size());
}

QVariant ShortcutSectionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_sections.size())
        return {};
    const Section &section = m_sections.at(index.row());
    switch (role) {
    case TitleRole:
        return section.title;
    case NoteRole:
        return section.note;
    case LinesRole:
        return QVariant::fromValue(section.lines);
    default:
        return {};
    }
}

QHash<int, QByteArray> ShortcutSectionModel::roleNames() const
{
    return {{TitleRole, "title"}, {NoteRole, "note"}, {LinesRole, "lines"}};
}
