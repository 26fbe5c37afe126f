#pragma once

#include "app/startoptions.h"
#include "datapool/datenpool.h"
#include "platform/kavixbatteryinfo.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>

class AlarmViewManager;
class AtomDisplayUnit;
class CorvanaTransportSteuernProcess;
class DatenReduzieren;
class DisplayUnitSet;
class DisplayUnitSetSet;
class IAlarm_Basic;

// The device screen: every display unit of the definition's screen layout, the setting
// fields, the mode displays, the soft-key sets and the emergency fields. It holds no
// ventilation logic; the controller drives it and it shows what the data pool holds.
class AkkuAnzeige;
class CurveDisplay;

class CorvanaTransportSteuernView : public QWidget
{
    Q_OBJECT

public:
    // The soft-key assignment; the value is the index of the soft-key set shown.
    enum SK_BELEGUNG {
        SK_BEATMUNG = 0,
        SK_MENU = 1,
        SK_VALUEMENU = 2,
        SK_STARTMENU = 3,
        SK_STARTMENU_AFTER_FUNKTIONSKONTROLLE = 4,
    };
    Q_ENUM(SK_BELEGUNG)
    static constexpr int NUM_SK_BELEGUNG = 5;

    // What the status line shows while no alarm is shown.
    enum STATUSLINE {
        STATUSLINE_NONE = 0,
        STATUSLINE_TIME = 1,
        STATUSLINE_FUNKTIONSKONTROLLE_AKTIV = 2,
        STATUSLINE_FUNKTIONSKONTROLLE_BEENDET = 3,
    };
    Q_ENUM(STATUSLINE)

    // Battery pictures by id: empty, 20, 40, 60 and 80 %, the same while charging, defective.
    enum AkkuPicture {
        AKKU_NONE = 0,
        AKKU_00 = 1,
        AKKU_20 = 2,
        AKKU_40 = 3,
        AKKU_60 = 4,
        AKKU_80 = 5,
        AKKU_CHARGING_OFFSET = 5,
        AKKU_DEFEKT = 11,
    };

    static constexpr int SCREEN_WIDTH = 800;
    static constexpr int SCREEN_HEIGHT = 480;

    // IDs of the fixed fields (group FIXED_TEXT_FIELD).
    enum FixedField {
        FIELD_VTE = 0,
        FIELD_FREQUENCY = 1,
        FIELD_MVE = 2,
        FIELD_ETCO2 = 3,
        FIELD_PEEP = 4,
        FIELD_PINSP = 5,
        FIELD_VT = 6,
        FIELD_FREQ = 7,
        FIELD_TI = 8,
        FIELD_SMALL_MODE = 9,
        FIELD_ALARM_LINE = 10,
        FIELD_O2 = 11,
        FIELD_BATTERY = 12,
        FIELD_SPONTANEOUS = 13,
        FIELD_LARGE_MODE = 14,
        FIELD_SYMBOL_INFANT = 15,
        FIELD_SYMBOL_CHILD = 16,
        FIELD_SYMBOL_ADULT = 17,
        FIELD_EMERGENCY_INFANT = 18,
        FIELD_EMERGENCY_CHILD = 19,
        FIELD_EMERGENCY_ADULT = 20,
        FIELD_CONFIRM = 21,
        FIELD_HINT = 22,
        FIELD_WARNING = 23,
        FIELD_TI_POPUP = 24,
        FIELD_PMAX = 25,
        FIELD_PRAEOXY = 26,
    };

    // Period of the emergency fields, the setting fields and the confirmation field.
    static constexpr int FLASH_PERIOD_MS = 250;

    // The options go to the controller.
    explicit CorvanaTransportSteuernView(QWidget *parent, const StartOptions &options);
    ~CorvanaTransportSteuernView() override;

    CorvanaTransportSteuernView(const CorvanaTransportSteuernView &) = delete;
    CorvanaTransportSteuernView &operator=(const CorvanaTransportSteuernView &) = delete;

    // Texts of every field and soft key in the active language, then the layout again.
    void updateLanguageFromRepository();

    // group 0 infant, 1 child, 2 adult; off hides the field unless keepVisible.
    void setNotfallFlashing(int group, bool on, bool keepVisible);
    // The first start-menu field counts down; a negative value shows its plain text.
    void displayStartMenuTimeout(int seconds);

    // flashColourId 0 stops the field's flashing, any other flashes it in that colour.
    void displayEinstellParameterValue(unsigned int parameterId, int value, int flashColourId);
    void displayEinstellParameter(unsigned int parameterId);
    void displayAllEinstellParameterValues();
    // The field of a setting; null (logged) for a setting without one.
    AtomDisplayUnit *getDisplayUnitByEinstellParameterID(unsigned int parameterId);

    void showEncoderBestaetigung(bool show, bool restart);
    // tiMs, frequency and vt are -1 when not given.
    void showTiPopup(bool show, int tiMs, int frequency, int vt);
    // Marks the fields of the coupled settings; those no longer listed get their colour back.
    void highlightDuForEpId(const EntangledList &list);
    void updateBluetoothDisplay();

    void updateSmallModusAnzeige();
    void showModusAnzeige(bool show);
    // font, or the same font made smaller until text is at most width pixels wide.
    static QFont fittingFont(QFont font, const QString &text, int width);

    // Forwarded to the curve display.
    void drawCurveValues();
    void clearCurves();

    // Refreshes one measured-value field (0 Vte, 1 rate with 13, 2 MVe, 3 etCO2, 11 O2).
    void displayUnitValue(unsigned int id);
    // The measured values, the O2 field's texts and the curve display together.
    void showMessfelder(bool show);
    void updateStatusLine(CorvanaTransportSteuernView::STATUSLINE line);
    void setStatusLineText(const QString &text);
    // recolour false renews only the text.
    void updateAlarmDisplay(bool recolour);
    void updateAkkuAnzeige(const kavix_battery_info &info);
    void showNotForPatientUse();
    void showSimulationMode(bool show);
    // Hides the warning field, or shows it again when it still has a text.
    void hideSimWidget(bool hide);
    void showHintDisplay(bool show, const QString &text);
    void showSauerstoff100(bool show);

    // A measured value as a decimal, "--" when negative.
    static void setMeasuredValueText(AtomDisplayUnit *label, int value);
    // The battery picture for a battery record (AkkuPicture).
    static unsigned int akkuPictureIdFor(const kavix_battery_info &info);

    SK_BELEGUNG getSkBelegung() const { return skBelegung; }
    STATUSLINE getStatusLine() const { return statusLine; }
    QString getStatusText() const { return statusText; }
    // The battery picture shown last, AKKU_NONE before the first record.
    unsigned int getShownAkkuPicture() const { return lastAkkuPicture; }
    CurveDisplay *getCurveDisplay() const { return curveDisplay; }
    AlarmViewManager *getAlarmViewManager() const { return alarmViewManager.get(); }
    // The controller, created last and owned; null while it is being built.
    CorvanaTransportSteuernProcess *getController() const { return controller.get(); }
    DisplayUnitSet *getFixedFields() const { return fixedFields.get(); }
    DisplayUnitSetSet *getSoftkeySets() const { return softkeySets.get(); }
    // The mode text by mode id (CPPV is -1); empty for an unknown id.
    QString getModusText(int mode) const { return modusTexte.value(mode); }

public slots:
    void setDisplayUnitsToBeatmungsModus();
    void hideEncoderFields();
    void updateNachtModus();
    void setSkBelegung(CorvanaTransportSteuernView::SK_BELEGUNG mode);
    void epChanged(int id, int value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void createDisplayUnits();
    bool getDisplayUnitsByKeys(DisplayUnitSet *set, const QString &key);
    void readBeatmungsModusTexteFromRepository();
    // Lays out the setting fields for the mode.
    void setDisplayUnitsToBeatmungsModus(int mode);
    // Raises the soft-key set shown over the fields beneath; the ventilation set is the bottom.
    void raiseSoftkeySet();
    void showSimWidget(bool show, const QString &text);
    void showLeftMeasureFields(bool show);
    // Reports the alarm texts that are wider than the alarm line.
    void checkAlarmLineTexts();
    // Limit parameter id to its active alarm; empty until the controller gives the list.
    QMap<int, IAlarm_Basic *> activeLimitAlarms() const;
    // Flashes a limit child in the colour of its parameter's active alarm.
    void markLimit(AtomDisplayUnit *limit, int parameterId,
                   const QMap<int, IAlarm_Basic *> &alarms) const;
    // The limit-alarm symbol, crossed out while the audio pause is on.
    void showLimitMark(AtomDisplayUnit *mark) const;

    // The controller's start menu is shown (in either state) / on its patient page; false
    // while there is no controller.
    bool startMenuShown() const;
    bool startMenuOnPatientPage() const;
    AtomDisplayUnit *fixedField(unsigned int id) const;

    DatenReduzieren *reducedValues = nullptr;
    std::unique_ptr<AlarmViewManager> alarmViewManager;
    // A child widget, built with the display units.
    CurveDisplay *curveDisplay = nullptr;
    std::unique_ptr<AkkuAnzeige> akkuAnzeige;
    std::unique_ptr<DisplayUnitSetSet> softkeySets;
    std::unique_ptr<DisplayUnitSet> fixedFields;
    QMap<int, QString> modusTexte;
    QString statusText;
    bool nachtModusShown = false;
    bool firstScreenDrawn = false;
    SK_BELEGUNG skBelegung = SK_BEATMUNG;
    QColor modusColor;
    // The fonts of the mode displays as the definition gives them; a long text gets a smaller one.
    QFont smallModusFont;
    QFont largeModusFont;
    QPixmap LaryP;
    QPixmap MaskP;
    QPixmap NoCO2P;
    QPixmap BtConnP;
    QPixmap BtDisconnP;
    // Parameter id to the fill colour its field had before it was highlighted.
    std::map<int, QColor> highlighted;
    STATUSLINE statusLine = STATUSLINE_NONE;
    unsigned int lastAkkuPicture = AKKU_NONE;
    // How each crossed-out limit mark looked when it was drawn: while its look stays, the
    // drawn picture stands.
    struct MarkLook
    {
        QSize size;
        QRgb fill = 0;
        QRgb pen = 0;
        bool operator==(const MarkLook &other) const
        {
            return size == other.size && fill == other.fill && pen == other.pen;
        }
    };
    mutable std::map<const AtomDisplayUnit *, MarkLook> crossedMarks;
    // Declared last, so destroyed first, while everything it drives still exists.
    std::unique_ptr<CorvanaTransportSteuernProcess> controller;
};
