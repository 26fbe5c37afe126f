/*
 * Builds a menu from the shell's two unlock flags and checks or changes a password on the row
 * under the cursor. enterAction() rebuilds the rows and their roles, navigate() starts an entry on
 * a row that has a role, and enterCharacter() collects the characters and hands the finished text
 * to completeChange() or completeUnlock(). Both of these end in enterAction(), so the menu follows
 * the flags they may have changed.
 */
#include "cpagepassword.h"

#include "datapool/xmldatenpool.h"
#include "servicemode/accesssettings.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cservicemode.h"

#include <QCryptographicHash>

namespace {

const QString TITLE = QStringLiteral("Password Page");
const QString UNLOCKED = QStringLiteral("unlocked");
const QString BACK = QStringLiteral("BACK");

} // namespace

CPagePassword::CPagePassword(QWidget *parent, int id, CStandardView *view)
    : CStandardPage(parent, id, view)
    , entry(PasswordEntry::CHARACTER_SET, PasswordEntry::TEMPLATE)
{
}

// The hex digits are lowercase, and completeUnlock() compares them as text, so a stored hash must
// have the same form.
QString CPagePassword::passwordHash(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

QString CPagePassword::operatorPasswordHash()
{
    // An empty stored string counts as no password set. The default is hashed here too, so callers
    // get a digest in both cases.
    const QString stored = XmlDatenPool::getString(QLatin1String(OPERATOR_PASSWORD_PATH));
    return stored.isEmpty() ? passwordHash(AccessSettings::defaultOperatorPassword()) : stored;
}

QString CPagePassword::servicePasswordHash()
{
    const QString stored = XmlDatenPool::getString(QLatin1String(SERVICE_PASSWORD_PATH));
    return stored.isEmpty() ? passwordHash(AccessSettings::defaultServicePassword()) : stored;
}

bool CPagePassword::storeOperatorPassword(const QString &text)
{
    return XmlDatenPool::setString(QLatin1String(OPERATOR_PASSWORD_PATH), passwordHash(text));
}

bool CPagePassword::storeServicePassword(const QString &text)
{
    return XmlDatenPool::setString(QLatin1String(SERVICE_PASSWORD_PATH), passwordHash(text));
}

// Appends one row and its role. The role is stored at the index of the right label before the
// count moves on, which keeps rows[] in step with the cursor; a null left text adds a right row
// only.
void CPagePassword::addRow(const char *left, Row row)
{
    if (left)
        leftLabels[leftRowCount++]->setPlainText(QString::fromLatin1(left));
    rows[rightRowCount] = row;
    rightLabels[rightRowCount++]->setPlainText(row == Row::NONE ? UNLOCKED : entry.text());
}

void CPagePassword::enterAction()
{
    CStandardPage::enterAction();
    firstEntry = QString();
    // Cleared before the rows are built, because addRow() shows entry.text() in each row that
    // takes a password.
    entry.clear();
    headerLabels[0]->setText(TITLE);

    const CServiceMode *shell = CServiceMode::instance;
    const bool operatorUnlocked = shell && shell->operatorUnlocked;
    const bool serviceUnlocked = shell && shell->serviceUnlocked;
    leftRowCount = 0;
    rightRowCount = 0;
    // With nothing unlocked there are two password rows and BACK; with only the operator menu
    // unlocked there are four rows, with both unlocked five.
    if (!operatorUnlocked) {
        addRow("Enter operator menu", Row::UNLOCK_OPERATOR);
        addRow("Enter service menu", Row::UNLOCK_SERVICE);
    } else {
        addRow("Enter operator menu", Row::NONE);
        addRow("Change operator password", Row::CHANGE_OPERATOR);
        if (!serviceUnlocked) {
            addRow("Enter service menu", Row::UNLOCK_SERVICE);
        } else {
            addRow("Enter service menu", Row::NONE);
            addRow("Change service password", Row::CHANGE_SERVICE);
        }
    }
    rows[rightRowCount] = Row::NONE;
    rightLabels[rightRowCount++]->setPlainText(BACK);

    hintLabel->show();
    setSoftkeyLegend(LEGEND_USUAL);
    showRows();
}

CPagePassword::Row CPagePassword::cursorRole() const
{
    // Rows past rightRowCount may still hold roles from a longer menu built earlier, so they must
    // not be read.
    if (cursorRow < 0 || cursorRow >= rightRowCount)
        return Row::NONE;
    return rows[cursorRow];
}

void CPagePassword::showEntry()
{
    rightLabels[cursorRow]->setPlainText(entry.text());
}

int CPagePassword::keyPressEvent(int key)
{
    // Keys within the guard time after an action are dropped, never taken as characters.
    if (keyEventKillTimer.isActive())
        return pageId;
    return keyEventsEnabled ? navigate(key) : enterCharacter(key);
}

int CPagePassword::navigate(int key)
{
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        moveSelection(key);
    } else if (isEnterKey(key)) {
        if (isBackSelected())
            return -1;
        // Enter on an "unlocked" row does nothing. On the others the character entry begins, and
        // later keys go to enterCharacter() once the keys are disabled.
        if (cursorRole() != Row::NONE) {
            startKeyRepeat(false);
            entry.reset();
            showEntry();
            hintLabel->setText(QStringLiteral("Enter password"));
            hintLabel->show();
        }
    }
    return pageId;
}

int CPagePassword::enterCharacter(int key)
{
    if (key == Qt::Key_Up) {
        entry.previous();
        showEntry();
    } else if (key == Qt::Key_Down) {
        entry.next();
        showEntry();
    } else if (isEnterKey(key)) {
        // Until accept() reports the entry as finished, Enter only updates the field and the page
        // keeps taking characters.
        if (!entry.accept()) {
            showEntry();
            return pageId;
        }
        // The text is taken out before clear() empties the entry.
        const QString password = entry.result();
        entry.clear();
        const Row role = cursorRole();
        if (role == Row::CHANGE_OPERATOR || role == Row::CHANGE_SERVICE)
            return completeChange(password);
        if (role == Row::UNLOCK_OPERATOR || role == Row::UNLOCK_SERVICE)
            return completeUnlock(password);
    }
    return pageId;
}

int CPagePassword::completeChange(const QString &password)
{
    // The first pass only keeps the text and asks for it again; the second pass compares the two.
    // enterAction() sets firstEntry back to null, so the next change starts with a first pass
    // again.
    if (firstEntry.isNull()) {
        firstEntry = password;
        entry.reset();
        showEntry();
        hintLabel->setText(QStringLiteral("Repeat password"));
        return pageId;
    }

    if (password == firstEntry) {
        // The role decides which password is written, so it is read before enterAction() rebuilds
        // the rows.
        const bool stored = cursorRole() == Row::CHANGE_OPERATOR ? storeOperatorPassword(password)
                                                                 : storeServicePassword(password);
        // Only a password that reached the store counts as changed.
        hintLabel->setText(stored ? QStringLiteral("Password changed!")
                                  : QStringLiteral("Password not saved!"));
    } else {
        hintLabel->setText(QStringLiteral("Passwords don't match!"));
    }
    enterAction();
    startKeyRepeat(true);
    return pageId;
}

int CPagePassword::completeUnlock(const QString &password)
{
    CServiceMode *shell = CServiceMode::instance;
    const bool service = cursorRole() == Row::UNLOCK_SERVICE;
    const bool nothingUnlocked = !shell || (!shell->operatorUnlocked && !shell->serviceUnlocked);
    const QString expected = service ? servicePasswordHash() : operatorPasswordHash();
    // The operator's master code counts only on the operator row while neither menu is unlocked;
    // otherwise the service master code is compared. A null shell counts as nothing unlocked.
    const QString masterCode = !service && nothingUnlocked ? AccessSettings::operatorMasterCode()
                                                           : AccessSettings::serviceMasterCode();
    const bool accepted = passwordHash(password) == expected || password == masterCode;
    if (accepted) {
        hintLabel->setText(QString());
        if (shell) {
            // The service password opens both menus, while the operator password leaves
            // serviceUnlocked as it was.
            if (service)
                shell->serviceUnlocked = true;
            shell->operatorUnlocked = true;
        }
    } else {
        hintLabel->setText(QStringLiteral("Wrong password"));
    }
    enterAction();
    startKeyRepeat(true);
    // Unlike completeChange(), this returns -1 after a wrong password as well as after an accepted
    // one.
    return -1;
}
