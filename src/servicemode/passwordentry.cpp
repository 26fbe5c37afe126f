/*
 * Builds a fixed-length entry one character at a time, with the template's length setting how many
 * are needed. Call reset before the first accept, because clear does not put a candidate into the
 * entered text.
 */
#include "passwordentry.h"

const QString PasswordEntry::CHARACTER_SET = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
const QString PasswordEntry::TEMPLATE = QStringLiteral("xxxx");

namespace {

const QString CANDIDATE_START = QStringLiteral("<font size=4 color=#ff4040>");
const QString CANDIDATE_END = QStringLiteral("</font>");

} // namespace

PasswordEntry::PasswordEntry(const QString &characterSet, const QString &templateText)
    : characterSet(characterSet.isEmpty() ? CHARACTER_SET : characterSet)
    , templateText(templateText)
{
    clear();
}

void PasswordEntry::reset()
{
    enteredText = templateText;
    acceptedCount = 0;
    candidateIndex = 0;
    update();
}

void PasswordEntry::clear()
{
    enteredText = templateText;
    acceptedCount = 0;
    candidateIndex = 0;
    displayText = templateText;
}

void PasswordEntry::next()
{
    if (isComplete())
        return;
    candidateIndex = (candidateIndex + 1) % characterSet.size();
    update();
}

void PasswordEntry::previous()
{
    if (isComplete())
        return;
    // Adding the size less one steps back without going negative: with 36 characters, index 0
    // becomes 35.
    candidateIndex = (candidateIndex + characterSet.size() - 1) % characterSet.size();
    update();
}

bool PasswordEntry::accept()
{
    if (isComplete())
        return true;
    ++acceptedCount;
    candidateIndex = 0;
    if (isComplete())
        return true;
    update();
    return false;
}

void PasswordEntry::update()
{
    if (isComplete())
        return;
    // The candidate is stored on every change, so accept only has to advance the count.
    enteredText[acceptedCount] = candidate();
    displayText = QString(acceptedCount, QLatin1Char('*')) + CANDIDATE_START + candidate()
        + CANDIDATE_END + templateText.mid(acceptedCount + 1);
}
