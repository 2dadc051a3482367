// Submitting the input: the slash commands, the memory commands, the query modes and plain
// questions, and the notes the assistant writes itself.

#include "commandbarviewmodel.h"

#include "graphemes.h"
#include "labs.h"
#include "memorystore.h"
#include "skillstore.h"
#include "threadstore.h"
#include "todostore.h"
#include "unicodespace.h"

#include <QStringList>

namespace {

// Counted in graphemes, so an emoji or an accented letter made of several code units counts as one
// and is not cut apart.
constexpr qsizetype rememberedPreviewCharacters = 120;

const QString quote = QStringLiteral("\"");

// What follows a command word, trimmed; the prefixes are ASCII, so lower-casing kept their length.
QString argumentAfter(const QString &text, qsizetype prefixLength)
{
    return text.mid(prefixLength).trimmed();
}

// One row of the mode table; the default question is sent when the word stands alone.
struct ModeCommand {
    QString word;  // with the slash, without the blank
    CommandBarViewModel::QueryMode mode;
    QString defaultQuestion;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const QList<ModeCommand> &modeCommands()
{
    using Mode = CommandBarViewModel::QueryMode;
    static const QList<ModeCommand> commands{
        {QStringLiteral("/explore"), Mode::explore, QStringLiteral("Start an exploration.")},
        {QStringLiteral("/plan"), Mode::planning, QStringLiteral("Help me plan my next steps.")},
        {QStringLiteral("/brainstorm"), Mode::brainstorming, QStringLiteral("Let's brainstorm.")},
        {QStringLiteral("/verify"), Mode::verify,
         QStringLiteral("Verify the plan or work above for coverage, consistency, gaps, and risks.")},
    };
    return commands;
}

}  // namespace

// The first check that matches clears the input and returns; text that matches none is sent whole
// as a plain question. The order therefore decides between equal names: /new is tested before the
// skills, so a skill called new cannot take it, while a skill called plan wins over the bare
// /plan.
void CommandBarViewModel::submit()
{
    const QString text = m_inputText.trimmed();
    if (text.isEmpty())
        return;
    if (m_services.stopDictation)
        m_services.stopDictation();
    // Used only to recognise commands. Arguments are cut from the original text, so their capitals
    // survive.
    const QString key = text.toLower();

    if (key == QLatin1String("/new")) {
        setInputText(QString());
        startNewChat(false);
        return;
    }

    if (text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1String("/ "))
        && m_stores.labs.isEnabled(Labs::Feature::skills)) {
        // The whole rest of the text must equal the skill's name, ignoring case. A skill called
        // plan matches /plan but not /plan my week, which goes on to the mode commands. Without a
        // match nothing has been changed yet, and the checks continue.
        const QString name = text.mid(1).toLower();
        const QList<Skill> skills = m_stores.skills.skills();
        const auto skill = std::find_if(skills.cbegin(), skills.cend(),
                                        [&name](const Skill &candidate) { return candidate.name.toLower() == name; });
        if (skill != skills.cend()) {
            m_stores.skills.setActiveSkill(*skill);
            setInputText(QString());
            appendLocalAssistantMessage(QStringLiteral("Skill **") + skill->name
                                        + QStringLiteral("** activated. Ask your question now."));
            return;
        }
    }

    if (key.startsWith(QLatin1String("/remember ")) || key.startsWith(QLatin1String("remember:"))) {
        // The numbers are the lengths of the two prefixes: 10 for /remember with its blank, 9 for
        // remember with its colon. "Remember: Tea at four" thus stores "Tea at four".
        const QString memory = argumentAfter(text, key.startsWith(QLatin1Char('/')) ? 10 : 9);
        setInputText(QString());
        // Reached by a bare "remember:". The bare /remember does not get here: trimming took its
        // blank, so the prefix no longer matches and it is sent as a question.
        if (memory.isEmpty())
            return;
        m_stores.memories.add(memory, MemoryCategory::Instruction);
        appendLocalAssistantMessage(QStringLiteral("Got it — I'll remember: ") + quote + memory + quote);
        return;
    }

    if (key == QLatin1String("remember this") || key == QLatin1String("remember that")) {
        setInputText(QString());
        const std::optional<QString> answer = lastAssistantText();
        if (!answer) {
            appendLocalAssistantMessage(QStringLiteral("Nothing to remember yet — send a message first."));
            return;
        }
        // The full answer is stored; only the note shown in the chat is shortened.
        m_stores.memories.add(*answer, MemoryCategory::Context);
        // Taking one character more than the limit shows whether there is a rest without counting
        // the whole answer. A long answer gives a head of 121, which is cut to 120 and gets the
        // ellipsis; one of exactly 120 is shown unchanged.
        const QString head = Graphemes::left(*answer, rememberedPreviewCharacters + 1);
        const QString preview = Graphemes::count(head) > rememberedPreviewCharacters
            ? Graphemes::left(head, rememberedPreviewCharacters) + QStringLiteral("…")
            : head;
        appendLocalAssistantMessage(QStringLiteral("Saved to memory: ") + quote + preview + quote);
        return;
    }

    // These two commands only put a lead in front of the argument and send it as a normal
    // question: "/calculate 2+2" becomes "Calculate: 2+2".
    for (const auto &[prefix, lead] : {std::pair{QStringLiteral("/search "), QStringLiteral("Search the web for: ")},
                                       std::pair{QStringLiteral("/calculate "), QStringLiteral("Calculate: ")}}) {
        if (!key.startsWith(prefix))
            continue;
        const QString argument = argumentAfter(text, prefix.size());
        setInputText(QString());
        if (!argument.isEmpty())
            send(lead + argument, {}, QueryMode::normal);
        return;
    }

    if (key.startsWith(QLatin1String("/todo "))) {
        const QString argument = argumentAfter(text, 6);
        setInputText(QString());
        if (argument.isEmpty())
            return;
        QStringList lines;
        for (const QString &line : argument.split(QLatin1Char('\n'))) {
            // Only blanks and tabs go; a carriage return before the line feed stays.
            const QString item = UnicodeSpace::trimmed(line);
            if (!item.isEmpty())
                lines.append(item);
        }
        for (const QString &line : lines)
            m_stores.todos.add(line);
        appendLocalAssistantMessage(lines.size() == 1 ? QStringLiteral("Added: ") + quote + lines.first() + quote
                                                      : QStringLiteral("Added %1 todos.").arg(lines.size()));
        return;
    }

    for (const ModeCommand &command : modeCommands()) {
        // The blank is part of the prefix, so /planning is not taken for /plan. Either the bare
        // word or the word with a blank after it matches.
        const QString withBlank = command.word + QLatin1Char(' ');
        if (key != command.word && !key.startsWith(withBlank))
            continue;
        const QString argument = key == command.word ? QString() : argumentAfter(text, withBlank.size());
        setInputText(QString());
        // The mode stays set after the question is sent, which is what handOffToNextMode later
        // goes by. Files that are pending are not sent with a mode command and remain pending.
        setActiveMode(command.mode);
        send(argument.isEmpty() ? command.defaultQuestion : argument, {}, command.mode);
        return;
    }

    // A plain question ends a working mode, so each further question in that mode needs its
    // command again.
    setActiveMode(QueryMode::normal);
    // Taken before the pending files are cleared, since the question is sent with this copy.
    const QList<FileAttachment> attachments = m_attachments.pending();
    setInputText(QString());
    m_attachments.clearPending();
    send(text, attachments, QueryMode::normal);
}

void CommandBarViewModel::appendLocalAssistantMessage(const QString &note)
{
    // The note belongs to the chat on screen, as a question does: a switch still loading is given
    // up, or the note would be stored in a chat the user is leaving.
    m_chats.keepActive();
    m_stores.threads.append(StoredMessage::make(StoredMessage::Role::Assistant, note));
    // A running answer keeps the bar; it says done itself when it ends.
    if (!m_isStreaming)
        setState(BarState::done());
}

// Exploring and brainstorming both lead to planning, and planning leads to verifying, where the
// chain ends. The mode is set before sending so that the input's hint and the question's prompt
// agree.
void CommandBarViewModel::handOffToNextMode()
{
    switch (m_activeMode) {
    case QueryMode::planning:
        setActiveMode(QueryMode::verify);
        send(QStringLiteral("Verify this plan for coverage, consistency, missing steps, and risks."), {},
             QueryMode::verify);
        return;
    case QueryMode::brainstorming:
        setActiveMode(QueryMode::planning);
        send(QStringLiteral("The design is approved. Create a detailed implementation plan for it."), {},
             QueryMode::planning);
        return;
    case QueryMode::explore:
        setActiveMode(QueryMode::planning);
        send(QStringLiteral("Based on the exploration above, create a detailed implementation plan."), {},
             QueryMode::planning);
        return;
    // Neither has a next step, so the call changes nothing.
    case QueryMode::normal:
    case QueryMode::verify:
        return;
    }
}
