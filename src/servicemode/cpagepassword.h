#pragma once

#include "servicemode/cstandardpage.h"
#include "servicemode/passwordentry.h"

#include <QString>

// The first page of the service mode: unlocks the operator and the service menu and, once a
// menu is unlocked, changes its password. Passwords are kept in the service-mode store as the
// lowercase MD5 hex of their text; the defaults and master codes come from AccessSettings.
// The page is in navigation while its keys are enabled and takes a password while they are
// not.
class CPagePassword : public CStandardPage
{
public:
    static constexpr const char *OPERATOR_PASSWORD_PATH = "password/op";
    static constexpr const char *SERVICE_PASSWORD_PATH = "password/sm";

    CPagePassword(QWidget *parent, int id, CStandardView *view);

    void enterAction() override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;

    // The MD5 digest of the text's ASCII bytes as 32 lowercase hex digits.
    static QString passwordHash(const QString &text);
    // The stored hash, or the hash of the default password while the store holds none.
    static QString operatorPasswordHash();
    static QString servicePasswordHash();
    // Writes the hash of the text into the store at once; false when it was not written.
    static bool storeOperatorPassword(const QString &text);
    static bool storeServicePassword(const QString &text);

private:
    // What Enter on a right row starts; NONE for the "unlocked" and BACK rows.
    enum class Row { NONE, UNLOCK_OPERATOR, UNLOCK_SERVICE, CHANGE_OPERATOR, CHANGE_SERVICE };

    int navigate(int key);
    int enterCharacter(int key);
    int completeChange(const QString &password);
    int completeUnlock(const QString &password);
    void addRow(const char *left, Row row);
    Row cursorRole() const;
    void showEntry();

    PasswordEntry entry;
    // The first of the two entries of a new password; null outside a password change.
    QString firstEntry;
    Row rows[CStandardView::ROW_COUNT] = {};
};
