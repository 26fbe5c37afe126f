#pragma once

#include "datapool/integereinstellparameter.h"

#include <QObject>
#include <QString>
#include <vector>

// Every setting parameter, in the order of the definition; the one place where a
// parameter is found by its id and where every change is heard.
class EinstellParameterSet : public QObject
{
    Q_OBJECT

public:
    // Parameter ids (the ID attributes of the definition), spelled like the elements.
    static constexpr int PEEP = 0;
    static constexpr int PINSP = 1;
    static constexpr int VT = 2;
    static constexpr int FREQ = 3;
    static constexpr int B_MODE = 5;
    static constexpr int DELTA_P = 6;
    static constexpr int TRIGGER_INSP = 7;
    static constexpr int TRIGGER_EXSP = 8;
    static constexpr int O2 = 9;
    static constexpr int PRESSURE_RAMP = 10;
    static constexpr int FLOW_RAMP = 11;
    static constexpr int FLOW_DECREASING = 12;
    static constexpr int NIV = 13;
    static constexpr int VT_HIGH = 14;
    static constexpr int VT_LOW = 15;
    static constexpr int MV_HIGH = 16;
    static constexpr int MV_LOW = 17;
    static constexpr int FSP_HIGH = 18;
    static constexpr int APNOE_TIME = 19;
    static constexpr int ETCO2_HIGH = 20;
    static constexpr int ETCO2_LOW = 21;
    static constexpr int CO2I_HIGH = 22;
    static constexpr int PRAEOXY = 23;
    static constexpr int GAS_TYPE = 24;
    static constexpr int Absaugrate = 25;
    static constexpr int TRIGGER_ON_OFF = 26;
    static constexpr int Manometer_ON_OFF = 27;
    static constexpr int CO2_UNIT = 28;
    static constexpr int TI = 29;
    static constexpr int AUTO_ALARM_LIMITS = 30;
    static constexpr int PATIENT = 31;
    static constexpr int BRIGHTNESS = 32;
    static constexpr int AUDIO_VOLUME = 33;
    static constexpr int NIGHT_MODE = 34;
    static constexpr int Year = 35;
    static constexpr int Month = 36;
    static constexpr int Day = 37;
    static constexpr int Hour = 38;
    static constexpr int Minute = 39;
    static constexpr int CO2Module = 40;
    static constexpr int BRIGHTNESS_NIGHT = 41;
    static constexpr int CURVE_VIEW = 42;
    static constexpr int PreoxyPressure = 43;
    static constexpr int BACKUPVENTILATION = 44;
    static constexpr int BACKUP_PEEP = 45;
    static constexpr int BACKUP_PINSP = 46;
    static constexpr int BACKUP_VT = 47;
    static constexpr int BACKUP_FREQ = 48;
    static constexpr int BACKUP_TI = 49;
    static constexpr int BACKUP_PRESS_CONTROL = 50;
    static constexpr int PMAX = 51;
    static constexpr int CO2_PUMP_ON = 52;
    static constexpr int PLATEAU_TIME_PERCENT = 53;
    static constexpr int BLUETOOTH_ENABLE = 54;
    static constexpr int ALARM_MUTE = 55;
    static constexpr int TRIGGER_WINDOW = 56;
    static constexpr int FLOWTRIGGERACTIVE = 57;
    static constexpr int OPMODESETTINGS = 58;
    static constexpr int GenderMF = 59;
    static constexpr int BodyHeight = 60;
    static constexpr int ScreenshotNo = 61;
    static constexpr int VtKg = 62;
    static constexpr int HygFilter_s = 63;
    static constexpr int HygFilterWear = 64;
    static constexpr int ALARMLED_BRIGHTNESS = 65;
    static constexpr int CO2_SCALE_FACTOR = 66;

    EinstellParameterSet();
    ~EinstellParameterSet() override;

    bool fillFromRepository(const QString &base);

    // Null (after a level-4 entry) when no parameter has that id; callers check.
    IntegerEinstellParameter *getEPByID(unsigned int id) const;

    const std::vector<IntegerEinstellParameter *> &getEinstellParameter() const
    {
        return einstellParameter;
    }

    bool updateTranslations();

signals:
    void einstellParameterChanged(int id, int value);

private:
    // Ids of the definition are small; a larger one is found by the walk through the list.
    static constexpr int MAX_INDEXED_ID = 1024;

    void index(IntegerEinstellParameter *einstParam);

    std::vector<IntegerEinstellParameter *> einstellParameter;
    // The parameters by id (ids below MAX_INDEXED_ID); null where no parameter has the id.
    std::vector<IntegerEinstellParameter *> byId;
};
