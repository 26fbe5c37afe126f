#pragma once

#include <QString>

// The service-access codes: the default passwords, the master codes and the alarm-options
// password. They live in the INI file "corvana.conf" in the data directory (group "access");
// a missing file or key gives the built-in default. A value that is not four characters of
// 0-9 and a-z (the password page could never type it) is ignored with a level-3 line naming
// the setting, and the built-in default stays. The file is read on every call, so an edit
// takes effect without a restart; only a regular file is read. None of these values is ever
// logged.
class AccessSettings
{
public:
    static constexpr const char *FILE_NAME = "corvana.conf";

    // Reads the file once and reports at level 3 what cannot be used: a file that is not a
    // regular file or cannot be read, one that is no valid INI file, and every code of the
    // wrong form. A missing file is no fault. Called at the program's start, so that a
    // mistake shows before anyone types a code.
    static void check();

    // The operator password while the service-mode store holds none.
    static QString defaultOperatorPassword();
    // The service password while the service-mode store holds none.
    static QString defaultServicePassword();
    // Accepted on the rows that unlock the service menu.
    static QString serviceMasterCode();
    // Accepted on the row that unlocks the operator menu while nothing is unlocked.
    static QString operatorMasterCode();
    // Shows the alarm options of the user settings page.
    static QString alarmOptionsPassword();

    static QString filePath();

private:
    static QString value(const char *key, const char *defaultValue);
};
