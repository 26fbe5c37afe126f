#pragma once

#include <QString>

// A password typed without a keyboard: each character is chosen from the character set by
// turning the main encoder and accepted by pressing it. The display text shows the accepted
// characters as "*", the candidate in red and the rest as the template.
class PasswordEntry
{
public:
    static const QString CHARACTER_SET;
    static const QString TEMPLATE;

    explicit PasswordEntry(const QString &characterSet = CHARACTER_SET,
                           const QString &templateText = TEMPLATE);

    // Starts an entry: nothing accepted, the first character of the set as candidate.
    void reset();
    // Back to the template with no entry in progress; forgets what was typed.
    void clear();
    // The following character of the set (encoder plus), wrapping from the last to the first.
    void next();
    // The preceding character (encoder minus), wrapping from the first to the last.
    void previous();
    // Accepts the candidate; true when this completed the entry.
    bool accept();

    bool isComplete() const { return acceptedCount >= templateText.size(); }
    // The entered characters of a complete entry.
    QString result() const { return isComplete() ? enteredText : QString(); }
    // What the row shows (rich text while an entry is in progress).
    const QString &text() const { return displayText; }
    int count() const { return acceptedCount; }
    QChar candidate() const { return characterSet.at(candidateIndex); }
    const QString &getTemplate() const { return templateText; }

private:
    void update();

    QString characterSet;
    int acceptedCount = 0;
    int candidateIndex = 0;
    QString templateText;
    QString enteredText;
    QString displayText;
};
