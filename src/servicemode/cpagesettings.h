#pragma once

#include "servicemode/cstandardpage.h"
#include "servicemode/passwordentry.h"

#include <QString>
#include <map>

// "User Settings": the device language, the configuration bits of OPMODESETTINGS that decide
// what the device screen offers, and the tidal-volume factor VtKg. The two alarm options are
// shown once the alarm-options password (AccessSettings) was entered on this page. The page
// is in navigation while its keys are enabled and edits a value while they are not.
class CPageSettings : public CStandardPage
{
public:
    // OPMODESETTINGS bits of this page.
    static constexpr int BIT_GAS_TYPE = 4;
    static constexpr int BIT_PATIENT_HEIGHT = 8;
    static constexpr int BIT_EMERGENCY_BILEVEL = 16;
    static constexpr int BIT_AUDIO_VOLUME_ZERO = 32;
    static constexpr int BIT_ALARM_LED_OFF = 64;

    // Rows with their own action.
    static constexpr int ROW_LANGUAGE = 0;
    static constexpr int ROW_EMERGENCY_MODE = 1;
    static constexpr int ROW_VT_KG = 2;
    static constexpr int ROW_ALARM_OPTIONS = 5;

    CPageSettings(QWidget *parent, int id, CStandardView *view);

    void enterAction() override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;

    // The language's label in the language menu followed by " (", the code and ")".
    static QString languageLabel(const QString &code);
    static void setOpModeSettings(int value);
    // Flips the bit of OPMODESETTINGS; true when it is set afterwards.
    static bool toggleOpModeSetting(int bit);

    bool areAlarmOptionsUnlocked() const { return alarmOptionsUnlocked; }

private:
    int navigate(int key);
    int editValue(int key);
    void editLanguage(int key);
    void editVtKg(int key);
    void editAlarmOptionsPassword(int key);
    void addRow(const QString &left, const QString &right);
    void addBitRow(const char *left, int bit);
    // The code of the shown entry of the language list; empty when there is none.
    QString selectedCode() const;

    int selectedLanguage = 0;
    // Row index -> the OPMODESETTINGS bit the row toggles.
    std::map<int, int> rowBits;
    int vtKg = 0;
    // Lasts as long as the page.
    bool alarmOptionsUnlocked = false;
    PasswordEntry entry;
};
