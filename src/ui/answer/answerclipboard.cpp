/*
 * Passes answer Markdown on to copyAsRichText and holds no state.
 */
#include "answerclipboard.h"

#include "richcopy.h"

AnswerClipboard::AnswerClipboard(QObject *parent) : QObject(parent) {}

void AnswerClipboard::copy(const QString &markdown)
{
    copyAsRichText(markdown);
}
