// The menu section of the definition against its reference tables: every menu in document
// order with its Global element, every line with its element name, attributes and German
// text; and the rules the menus rely on when they are built (references resolve, value
// tables exist, sub-menu codes name menus, the halves of a double menu name each other).
#include "datapool/repositoryutilities.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QSet>
#include <vector>

namespace {

// Expected form of one line element. Entries are brace-initialised in field order, and the fields
// point to string literals, so nothing has to be freed. An empty attributes string means an
// element without attributes, while a null text means no tr child at all.
struct Line
{
    // Compared with the tag name. Names such as Titel and Back recur in many menus, so a line is
    // identified only together with its menu's element, which is how the label test builds its
    // keys.
    const char *element;
    // "NAME=value" pairs separated by ';'; exactly the attributes of the element.
    const char *attributes;
    // The German text of the child tr element; null when the element has none.
    const char *text;
};

// Expected form of one menu. The Global element is kept apart from lines, so lines[0] corresponds
// to the second child element in the XML and lines[i] to child i + 1.
struct Menu
{
    const char *element;
    // Attributes of the Global element in the same "NAME=value" form as those of a line, for
    // example "ID=1;RIGHT_ID=20".
    const char *global;
    std::vector<Line> lines;
};

// Expected text of the usual Back lines. Menus that close with another word spell it out in their
// entry, as FK_Zusammenfassung does with "OK" and FilterChange with "Nein".
const char *const BACK_TEXT = "back";
const char *const CONTINUE_TEXT = "continue";

// Transcribed from the tables, in document order. Right halves list only their own lines.
const std::vector<Menu> MENUS = {
    {"Alarmgrenzen",
     "ID=1;RIGHT_ID=20",
     {{"Titel", "TITLE=1;ALIGN=RIGHT_ALIGN", "Alarmgrenzen"},
      {"SetAutoAlarmLimits", "SUBMENUID=-3", "Auto-Alarmgrenzen aktivieren"},
      {"AutoAlarmGrenzen", "SUBMENUID=-4;tr=IEP:AUTO_ALARM_LIMITS", nullptr},
      {"MVUp", "SUBMENUID=-4;tr=IEP:MV_HIGH", nullptr},
      {"MVDown", "SUBMENUID=-4;tr=IEP:MV_LOW", nullptr},
      {"fSpontan", "SUBMENUID=-4;tr=IEP:FSP_HIGH", nullptr},
      {"Apnoe", "SUBMENUID=-4;tr=IEP:APNOE_TIME", nullptr},
      {"etCO2UP", "SUBMENUID=-4;tr=IEP:ETCO2_HIGH", nullptr},
      {"etCO2Down", "SUBMENUID=-4;tr=IEP:ETCO2_LOW", nullptr},
      {"cont", "SUBMENUID=30", CONTINUE_TEXT},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"RightAlarmgrenzen",
     "ID=20;LEFT_ID=1;MIN_WIDTH=140",
     {{"Titel", "TITLE=1;ALIGN=LEFT_ALIGN", nullptr},
      {"AutoAlarmGrenzenS", "", nullptr},
      {"AutoAlarmGrenzen", "PARAMETER_ID=30;PARAMETER_UNIT=%", nullptr},
      {"MVUp", "PARAMETER_ID=16;PARAMETER_UNIT=l/min", nullptr},
      {"MVDown", "PARAMETER_ID=17;PARAMETER_UNIT=l/min", nullptr},
      {"fSpontan", "PARAMETER_ID=18;PARAMETER_UNIT=/min", nullptr},
      {"Apnoe", "PARAMETER_ID=19;PARAMETER_UNIT=s", nullptr},
      {"etCO2UP", "PARAMETER_ID=20", nullptr},
      {"etCO2Down", "PARAMETER_ID=21", nullptr}}},
    {"AudioVideo",
     "ID=10;RIGHT_ID=27",
     {{"Titel", "TITLE=1;ALIGN=RIGHT_ALIGN", "Audio/Video"},
      {"Helligkeit", "SUBMENUID=-4;tr=IEP:BRIGHTNESS", nullptr},
      {"HelligkeitNacht", "SUBMENUID=-4;tr=IEP:BRIGHTNESS_NIGHT", nullptr},
      {"audioVolume", "SUBMENUID=-4;tr=IEP:AUDIO_VOLUME", nullptr},
      {"AlarmLED", "SUBMENUID=-4", "Alarm-LED"},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"CO2Konfig",
     "ID=4",
     {{"Titel", "TITLE=1", "CO₂-Konfiguration"},
      {"Active", "TOGGLE=1;PARAMETER_ID=52;tr=IEP:CO2_PUMP_ON", nullptr},
      {"Einheit", "SEPARATOR=1", "Einheit"},
      {"mmHg", "ACTION_GROUP=1;ACTION_VALUE=0;PARAMETER_ID=28;VALUETABLE=28:mmHg", nullptr},
      {"volpercent", "ACTION_GROUP=1;ACTION_VALUE=1;PARAMETER_ID=28;VALUETABLE=28:volpercent",
       nullptr},
      {"kPa", "ACTION_GROUP=1;ACTION_VALUE=2;PARAMETER_ID=28;VALUETABLE=28:kPa", nullptr},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"Neuer_Patient",
     "ID=15",
     {{"Titel", "TITLE=1", "neuer Patient"},
      {"Erwachsener", "SUBMENUID=12;VALUETABLE=31:adult", nullptr},
      {"Kind", "SUBMENUID=12;VALUETABLE=31:child", nullptr},
      {"Kleinkind", "SUBMENUID=12;VALUETABLE=31:infant", nullptr},
      {"BodyLength", "SUBMENUID=39;VALUETABLE=31:length", nullptr},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"BodyLengthMF",
     "ID=39;RIGHT_ID=40",
     {{"Titel", "TITLE=1;ALIGN=RIGHT_ALIGN", "Patient parameters"},
      {"GenderM", "ACTION_GROUP=1;ACTION_VALUE=1;PARAMETER_ID=59;VALUETABLE=59:male", nullptr},
      {"GenderF", "ACTION_GROUP=1;ACTION_VALUE=0;PARAMETER_ID=59;VALUETABLE=59:female", nullptr},
      {"BodyLength", "SUBMENUID=-4", "Body length"},
      {"cont", "SUBMENUID=12", CONTINUE_TEXT},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"BodyLengthMFRight",
     "ID=40;LEFT_ID=39;MIN_WIDTH=100",
     {{"Titel", "TITLE=1;ALIGN=LEFT_ALIGN", nullptr},
      {"GenderM", "", nullptr},
      {"GenderF", "", nullptr},
      {"BodyLength", "PARAMETER_ID=60;PARAMETER_UNIT=cm", nullptr}}},
    {"GasType",
     "ID=14",
     {{"Titel", "TITLE=1;tr=IEP:GAS_TYPE", nullptr},
      {"MED_O2", "ACTION_GROUP=1;ACTION_VALUE=0;PARAMETER_ID=24", "Med.O₂"},
      {"CompAir", "ACTION_GROUP=1;ACTION_VALUE=1;PARAMETER_ID=24", "Druckluft"},
      {"ConcentratorO2", "ACTION_GROUP=1;ACTION_VALUE=2;PARAMETER_ID=24", "Konzentrator O₂"},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"BeatmungsParameter",
     "ID=37;RIGHT_ID=38",
     {{"Titel", "TITLE=1;ALIGN=RIGHT_ALIGN", "Beatmungsparameter"},
      {"PEEP", "SUBMENUID=-4;tr=IEP:PEEP", nullptr},
      {"VT", "SUBMENUID=-4;tr=IEP:VT", nullptr},
      {"PINSP", "SUBMENUID=-4;tr=IEP:PINSP", nullptr},
      {"PMAX", "SUBMENUID=-4;tr=IEP:PMAX", nullptr},
      {"FREQ", "SUBMENUID=-4;tr=IEP:FREQ", nullptr},
      {"I_TO_E", "SUBMENUID=-4;LABEL=I:E", nullptr},
      {"DELTA_P", "SUBMENUID=-4;tr=IEP:DELTA_P", nullptr},
      {"O2", "SUBMENUID=-4;LABEL=FiO₂", nullptr},
      {"cont", "SUBMENUID=6", CONTINUE_TEXT},
      {"StartVent", "SUBMENUID=-3", "Start ventilation"},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"RightBeatmungsParameter",
     "ID=38;LEFT_ID=37;MIN_WIDTH=230",
     {{"Titel", "TITLE=1;ALIGN=LEFT_ALIGN", nullptr},
      {"PEEP", "PARAMETER_ID=0;PARAMETER_UNIT=mbar", nullptr},
      {"VT", "PARAMETER_ID=2;PARAMETER_UNIT=ml", nullptr},
      {"PINSP", "PARAMETER_ID=1;PARAMETER_UNIT=mbar", nullptr},
      {"PMAX", "PARAMETER_ID=51;PARAMETER_UNIT=mbar", nullptr},
      {"FREQ", "PARAMETER_ID=3;PARAMETER_UNIT=/min", nullptr},
      {"TI", "PARAMETER_ID=29", nullptr},
      {"DPASB", "PARAMETER_ID=6", nullptr},
      {"FiO2", "PARAMETER_ID=9", nullptr}}},
    {"BeatmungsParameterExt",
     "ID=6;RIGHT_ID=21",
     {{"Titel", "TITLE=1;ALIGN=RIGHT_ALIGN", "Erweiterte Beatmungsparameter"},
      {"Druckrampe", "SUBMENUID=-4", "Druckrampe"},
      {"Flowrampe", "SUBMENUID=-4", "Flowrampe"},
      {"Flowverlauf", "SEPARATOR=1", "Flowverlauf"},
      {"FlowverlaufAbfallend",
       "ACTION_GROUP=1;ACTION_VALUE=1;PARAMETER_ID=12;VALUETABLE=12:decreasing", nullptr},
      {"FlowverlaufKonstant",
       "ACTION_GROUP=1;ACTION_VALUE=0;PARAMETER_ID=12;VALUETABLE=12:constant", nullptr},
      {"PlateauTime", "SUBMENUID=-4;tr=IEP:PLATEAU_TIME_PERCENT", nullptr},
      {"TriggerSchwellen", "SEPARATOR=1", "Triggerschwellen"},
      {"insp", "SUBMENUID=-4", "Inspiration"},
      {"exsp", "SUBMENUID=-4", "Exspiration"},
      {"twindow", "SUBMENUID=-4", "Trigger window"},
      {"StartVent", "SUBMENUID=-3", "Start ventilation"},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"RightBeatmungsParameterExt",
     "ID=21;LEFT_ID=6;MIN_WIDTH=230",
     {{"Titel", "TITLE=1;ALIGN=LEFT_ALIGN", nullptr},
      {"Druckrampe", "PARAMETER_ID=10", nullptr},
      {"Flowrampe", "PARAMETER_ID=11", nullptr},
      {"FlowVerlauf", "SEPARATOR=1;PARAMETER_ID=12", nullptr},
      {"FlowverlaufDezelerieren", "", nullptr},
      {"FlowverlaufKonstant", "", nullptr},
      {"PlateauTime", "PARAMETER_ID=53;PARAMETER_UNIT=% Ti", nullptr},
      {"TriggerSchwellen", "SEPARATOR=1;PARAMETER_ID=7", nullptr},
      {"insp", "PARAMETER_ID=7;PARAMETER_UNIT=l/min", nullptr},
      {"exsp", "PARAMETER_ID=8;PARAMETER_UNIT=% Flow max", nullptr},
      {"window", "PARAMETER_ID=56;PARAMETER_UNIT=% Te", nullptr}}},
    {"GeraeteDaten",
     "ID=11;MIN_WIDTH=150",
     {{"Titel", "TITLE=1", "Gerätedaten"},
      {"Software1", "SEPARATOR=1", "Softwareversion:"},
      {"Software2", "SEPARATOR=1", nullptr},
      {"Software3", "SEPARATOR=1", nullptr},
      {"Serial", "SEPARATOR=1", nullptr},
      {"DeviceId", "SEPARATOR=1", nullptr},
      {"Sep", "SEPARATOR=1", nullptr},
      {"SepFktTime", "SEPARATOR=1", "Bestandene Funktionskontrolle:"},
      {"FktTime", "SEPARATOR=1", nullptr},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"Bluetooth",
     "ID=35",
     {{"Titel", "TITLE=1", "Bluetooth"},
      {"Active", "TOGGLE=1;PARAMETER_ID=54", "Aktiviert"},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"BackupVentilation",
     "ID=30;RIGHT_ID=31",
     {{"Titel", "TITLE=1;ALIGN=RIGHT_ALIGN", "Apnoe Beatmungsparameter"},
      {"BACKUPACTIVE", "TOGGLE=1;PARAMETER_ID=44", "aktiviert"},
      {"Separator0", "SEPARATOR=1;ALIGN=RIGHT_ALIGN", "Apnoe-Modus"},
      {"Backpress", "ACTION_GROUP=2;ACTION_VALUE=1;PARAMETER_ID=50", "BILEVEL"},
      {"Backvol", "ACTION_GROUP=2;ACTION_VALUE=0;PARAMETER_ID=50", "SIMV"},
      {"Separator", "SEPARATOR=1;ALIGN=RIGHT_ALIGN", "Einstellungen"},
      {"BackPEEP", "SUBMENUID=-4;tr=IEP:PEEP", nullptr},
      {"BackPINSP", "SUBMENUID=-4;tr=IEP:PINSP", nullptr},
      {"BackVT", "SUBMENUID=-4;tr=IEP:VT", nullptr},
      {"BackFREQ", "SUBMENUID=-4;tr=IEP:FREQ", nullptr},
      {"BackITOE", "SUBMENUID=-4", nullptr},
      {"cont", "SUBMENUID=36", CONTINUE_TEXT},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"RightBackupVentilation",
     "ID=31;LEFT_ID=30;MIN_WIDTH=120",
     {{"Titel", "TITLE=1;ALIGN=LEFT_ALIGN", nullptr},
      {"backupActive", "", nullptr},
      {"Sep0", "SEPARATOR=1", nullptr},
      {"pressRight", "", nullptr},
      {"volRight", "", nullptr},
      {"Sep", "SEPARATOR=1;ALIGN=LEFT_ALIGN", nullptr},
      {"BackPEEP", "PARAMETER_ID=45;PARAMETER_UNIT=mbar", nullptr},
      {"BackPINSP", "PARAMETER_ID=46;PARAMETER_UNIT=mbar", nullptr},
      {"BackVT", "PARAMETER_ID=47;PARAMETER_UNIT=ml", nullptr},
      {"BackFREQ", "PARAMETER_ID=48;PARAMETER_UNIT=/min", nullptr},
      {"BackTI", "PARAMETER_ID=49", nullptr}}},
    {"Kurven",
     "ID=2",
     {{"Titel", "TITLE=1", "Kurven"},
      {"view1", "ACTION_GROUP=1", "Druck, Flow"},
      {"view2", "ACTION_GROUP=1", "Druck, CO₂"},
      {"view3", "ACTION_GROUP=1", "Druck, Flow, CO₂"},
      {"view4", "ACTION_GROUP=1", "Druck, Flow, Messwerte"},
      {"view5", "ACTION_GROUP=1", "Druck, CO₂, Messwerte"},
      {"ManometerView", "ACTION_GROUP=1", "Manometer"},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"O2",
     "ID=7;RIGHT_ID=24",
     {{"Titel", "TITLE=1;ALIGN=RIGHT_ALIGN", "O₂-Konzentration"},
      {"O2-Konzentration", "SUBMENUID=-4", "O₂i"}}},
    {"RightO2",
     "ID=24;LEFT_ID=7;MIN_WIDTH=110",
     {{"Titel", "TITLE=1;ALIGN=LEFT_ALIGN", nullptr},
      {"O2-Konzentration", "PARAMETER_ID=9;PARAMETER_UNIT=%", nullptr}}},
    {"DeltaP",
     "ID=8;RIGHT_ID=23",
     {{"Titel", "TITLE=1;ALIGN=RIGHT_ALIGN", "Druckunterstützung"},
      {"deltaP", "SUBMENUID=-4", "ΔpASB"}}},
    {"RightDeltaP",
     "ID=23;LEFT_ID=8;MIN_WIDTH=115",
     {{"Titel", "TITLE=1;ALIGN=LEFT_ALIGN", nullptr},
      {"deltaP", "PARAMETER_ID=6;PARAMETER_UNIT=mbar", nullptr}}},
    {"Trigger",
     "ID=9;RIGHT_ID=32",
     {{"Titel", "TITLE=1;ALIGN=RIGHT_ALIGN", "Triggerschwellen"},
      {"insp", "SUBMENUID=-4", "Inspiration"},
      {"exsp", "SUBMENUID=-4", "Exspiration"},
      {"triggerWindow", "SUBMENUID=-4", "Triggerfenster"}}},
    {"TriggerRight",
     "ID=32;LEFT_ID=9;MIN_WIDTH=200",
     {{"Titel", "TITLE=1;ALIGN=LEFT_ALIGN", nullptr},
      {"insp", "PARAMETER_ID=7;PARAMETER_UNIT=l/min", nullptr},
      {"exsp", "PARAMETER_ID=8;PARAMETER_UNIT=% Flow max", nullptr},
      {"triggerWindow", "PARAMETER_ID=56;PARAMETER_UNIT=% Te", nullptr}}},
    {"Main",
     "ID=0",
     {{"Titel", "TITLE=1", "Hauptmenü"},
      {"SetAutoAlarmLimits", "SUBMENUID=-3", "Auto-Alarmgrenzen aktivieren"},
      {"Alarmgrenzen", "SUBMENUID=1", "Alarmgrenzen"},
      {"Kurven", "SUBMENUID=2", "Kurven"},
      {"EBP", "SUBMENUID=6", "erweiterte Beatmungsparameter"},
      {"Backup", "SUBMENUID=30;PARAMETER_ID=44", "Apnoe Beatmungsparameter"},
      {"AudioVideo", "SUBMENUID=10", "Audio/Video"},
      {"Optionen", "SUBMENUID=3", "Optionen"},
      {"NachtModus", "TOGGLE=1;PARAMETER_ID=34;tr=IEP:NIGHT_MODE", nullptr},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"Modus",
     "ID=12",
     {{"Titel", "TITLE=1", "Modus"},
      {"NIV", "TOGGLE=1;PARAMETER_ID=13;tr=IEP:NIV", nullptr},
      {"Separator", "SEPARATOR=1;FONT=0", nullptr},
      {"BILEVEL", "ACTION_GROUP=1;VALUETABLE=5:BILEVEL;SUBMENUID=37", nullptr},
      {"APCV", "ACTION_GROUP=1;VALUETABLE=5:APCV;SUBMENUID=37", nullptr},
      {"PCV", "ACTION_GROUP=1;VALUETABLE=5:PCV;SUBMENUID=37", nullptr},
      {"CPAPASB", "ACTION_GROUP=1;VALUETABLE=5:CPAPASB;SUBMENUID=37", nullptr},
      {"PRVC", "ACTION_GROUP=1;VALUETABLE=5:PRVC;SUBMENUID=37", nullptr},
      {"IPPV", "ACTION_GROUP=1;VALUETABLE=5:IPPV;SUBMENUID=37", nullptr},
      {"SIPPV", "ACTION_GROUP=1;VALUETABLE=5:SIPPV;SUBMENUID=37", nullptr},
      {"SIMV", "ACTION_GROUP=1;VALUETABLE=5:SIMV;SUBMENUID=37", nullptr},
      {"INHALATION", "ACTION_GROUP=1;VALUETABLE=5:INHALATION;SUBMENUID=17", nullptr},
      {"PREOXYGENATION", "ACTION_GROUP=1;VALUETABLE=5:PREOXYGENATION;SUBMENUID=13", nullptr},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"Optionen",
     "ID=3",
     {{"Titel", "TITLE=1", "Optionen"},
      {"CO2Konfig", "SUBMENUID=4", "CO₂-Konfiguration"},
      {"Datum", "SUBMENUID=28", "Datum, Uhrzeit"},
      {"GeraeteDaten", "SUBMENUID=11", "Gerätedaten"},
      {"Bluetooth", "SUBMENUID=35", "Bluetooth"},
      {"GasType", "SUBMENUID=14", "Druckgasversorgung"},
      {"HygFilter", "SUBMENUID=34", "Hygiene intake filter"},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"PraeOxygenierung",
     "ID=13;RIGHT_ID=22",
     {{"Titel", "TITLE=1;ALIGN=RIGHT_ALIGN", "Präoxygenierung"},
      {"Flow", "SUBMENUID=-4", "Flow"},
      {"StartVent", "SUBMENUID=-3", "Start Ventilation"},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"RightPraeoxygenierung",
     "ID=22;LEFT_ID=13;MIN_WIDTH=140",
     {{"Titel", "TITLE=1;ALIGN=LEFT_ALIGN", nullptr},
      {"Flow", "PARAMETER_ID=23;PARAMETER_UNIT=l/min", nullptr}}},
    {"Inhalation",
     "ID=17;RIGHT_ID=18",
     {{"Titel", "TITLE=1;ALIGN=RIGHT_ALIGN", "Inhalation"},
      {"Flow", "SUBMENUID=-4", "Flow"},
      {"StartVent", "SUBMENUID=-3", "Start ventilation"},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"RightInhalation",
     "ID=18;LEFT_ID=17;MIN_WIDTH=140",
     {{"Titel", "TITLE=1;ALIGN=LEFT_ALIGN", nullptr},
      {"Flow", "PARAMETER_ID=23;PARAMETER_UNIT=l/min", nullptr}}},
    {"Sprache",
     "ID=5;MIN_WIDTH=300",
     {{"Titel", "TITLE=1", "Sprache"},
      {"PT-BR", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Bras. Português", nullptr},
      {"CS-CS", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Česky", nullptr},
      {"ZH-ZH", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Chinese", nullptr},
      {"DA-DK", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Dansk", nullptr},
      {"DE-DE", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Deutsch", nullptr},
      {"EL-GR", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Ελληνικά", nullptr},
      {"EN-GB", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=English", nullptr},
      {"ES-ES", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Español", nullptr},
      {"FR-FR", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Français", nullptr},
      {"IT-IT", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Italiano", nullptr},
      {"JA-JA", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Japanese", nullptr},
      {"HU-HU", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Magyar", nullptr},
      {"NL-NL", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Nederlands", nullptr},
      {"PL-PL", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Polski", nullptr},
      {"PT-PT", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Português", nullptr},
      {"RO-RO", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Română", nullptr},
      {"RU-RU", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Русский", nullptr},
      {"SV-SV", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Svenska", nullptr},
      {"TH-TH", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=ไทย", nullptr},
      {"TR-TR", "ACTION_GROUP=1;SUBMENUID=-2;LABEL=Türkçe", nullptr},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"Funktionskontrolle",
     "ID=16",
     {{"Titel", "TITLE=1", "Funktionskontrolle"},
      {"Hinweistext", "SEPARATOR=1;ALIGN=LEFT_ALIGN",
       "Achtung: Funktionskontrolle nicht mit konnektiertem\n"
       "Patienten durchführen!\n"
       "\n"
       "1. Dichtigkeit und Schlauchsystem nach\n"
       "Gebrauchsanweisung prüfen.\n"
       "2. Flasche aufdrehen.\n"
       "3. Patientenschlauchsystem  anschließen.\n"
       "4. Prüfbeutel anschließen, danach\n"
       "Patientenschlauch und Prüfbeutel nicht berühren.\n"},
      {"start", "SUBMENUID=-3", "Funktionskontrolle starten"},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"FK_Zusammenfassung",
     "ID=26;RIGHT_ID=33",
     {{"Titel", "TITLE=1", "Statusbericht"},
      {"Hinweistext", "SEPARATOR=1;SUBMENUID=-4", nullptr},
      {"SyTaven_good", "SEPARATOR=1;SUBMENUID=-4", "SyTaven"},
      {"Hose_good", "SEPARATOR=1;SUBMENUID=-4", "Schlauchsystem"},
      {"Pneumatic_good", "SEPARATOR=1;SUBMENUID=-4", "Pneumatik"},
      {"Sensors_good", "SEPARATOR=1;SUBMENUID=-4", "Sensoren"},
      {"Keypad_good", "SEPARATOR=1;SUBMENUID=-4", "Tasten und Drehregler"},
      {"Filter_good", "SEPARATOR=1;SUBMENUID=-4", "Ansaugfilter (noch %1 Tage)"},
      {"Back", "SUBMENUID=-2", "OK"}}},
    {"FK_Z_right",
     "ID=33;LEFT_ID=26;MIN_WIDTH=60",
     {{"Titel", "TITLE=1", nullptr},
      {"Hinweistext", "SEPARATOR=1", nullptr},
      {"SyTaven_good", "SEPARATOR=1", nullptr},
      {"Hose_good", "SEPARATOR=1", nullptr},
      {"Pneumatic_good", "SEPARATOR=1", nullptr},
      {"Sensors_good", "SEPARATOR=1", nullptr},
      {"Keypad_good", "SEPARATOR=1", nullptr},
      {"Filter_good", "SEPARATOR=1", nullptr},
      {"BACK", "SUBMENUID=-2", nullptr}}},
    {"FilterChange",
     "ID=34",
     {{"Titel", "TITLE=1", "Ansaugfilter-Wechsel"},
      {"StateText", "SEPARATOR=1", nullptr},
      {"ChangeText", "SEPARATOR=1", "Gebrauchsanweisung lesen.\nIst der Filter gewechselt?"},
      {"yes", "SUBMENUID=-3", "Ja"},
      {"Back", "SUBMENUID=-2", "Nein"}}},
    {"RightAudioVideo",
     "ID=27;LEFT_ID=10;MIN_WIDTH=110",
     {{"Titel", "TITLE=1;ALIGN=LEFT_ALIGN", nullptr},
      {"Helligkeit", "PARAMETER_ID=32;PARAMETER_UNIT=%", nullptr},
      {"HelligkeitNacht", "PARAMETER_ID=41;PARAMETER_UNIT=%", nullptr},
      {"audioVolume", "PARAMETER_ID=33;PARAMETER_UNIT=%", nullptr},
      {"AlarmLED", "PARAMETER_ID=65;PARAMETER_UNIT=%", nullptr}}},
    {"TimeDate",
     "ID=28;RIGHT_ID=29",
     {{"Titel", "TITLE=1;ALIGN=RIGHT_ALIGN", "Datum, Uhrzeit"},
      {"Year", "SUBMENUID=-4", "Jahr"},
      {"Month", "SUBMENUID=-4", "Monat"},
      {"Day", "SUBMENUID=-4", "Tag"},
      {"Hour", "SUBMENUID=-4", "Stunde"},
      {"Minute", "SUBMENUID=-4", "Minute"},
      {"Back", "SUBMENUID=-2", BACK_TEXT}}},
    {"RightTimeDate",
     "ID=29;LEFT_ID=28;MIN_WIDTH=90",
     {{"Titel", "TITLE=1;ALIGN=LEFT_ALIGN", nullptr},
      {"Year", "PARAMETER_ID=35", nullptr},
      {"Month", "PARAMETER_ID=36", nullptr},
      {"Day", "PARAMETER_ID=37", nullptr},
      {"Hour", "PARAMETER_ID=38", nullptr},
      {"Minute", "PARAMETER_ID=39", nullptr}}},
};

// The menu ids of the menu set, by element.
const QMap<QString, int> MENU_IDS = {
    {"Main", 0},
    {"Alarmgrenzen", 1},
    {"Kurven", 2},
    {"Optionen", 3},
    {"CO2Konfig", 4},
    {"Sprache", 5},
    {"BeatmungsParameterExt", 6},
    {"O2", 7},
    {"DeltaP", 8},
    {"Trigger", 9},
    {"AudioVideo", 10},
    {"GeraeteDaten", 11},
    {"Modus", 12},
    {"PraeOxygenierung", 13},
    {"GasType", 14},
    {"Neuer_Patient", 15},
    {"Funktionskontrolle", 16},
    {"Inhalation", 17},
    {"RightInhalation", 18},
    {"RightAlarmgrenzen", 20},
    {"RightBeatmungsParameterExt", 21},
    {"RightPraeoxygenierung", 22},
    {"RightDeltaP", 23},
    {"RightO2", 24},
    {"FK_Zusammenfassung", 26},
    {"RightAudioVideo", 27},
    {"TimeDate", 28},
    {"RightTimeDate", 29},
    {"BackupVentilation", 30},
    {"RightBackupVentilation", 31},
    {"TriggerRight", 32},
    {"FK_Z_right", 33},
    {"FilterChange", 34},
    {"Bluetooth", 35},
    {"BeatmungsParameter", 37},
    {"RightBeatmungsParameter", 38},
    {"BodyLengthMF", 39},
    {"BodyLengthMFRight", 40},
};

// The one sub-menu code that names no menu: the backup menu's "cont" line, shown only while
// a mode preview is open, which never happens on the paths that reach that menu.
constexpr int UNUSED_MENU_CODE = 36;

// Attribute names accepted on a Global element; linesReadByTheMenus() fails on any other. The set
// is wider than what the table uses, since menu() already compares the exact attributes. A new
// attribute name therefore has to be entered both here and in the menu's table entry.
const QSet<QString> GLOBAL_ATTRIBUTES
    = {"ID",   "LEFT_ID", "RIGHT_ID", "MIN_WIDTH", "ALIGN", "FONT", "TCOL", "TBCOL",
       "SCOL", "SBCOL",   "BCOL",     "DCOL",      "DBCOL", "HCOL", "HTCOL"};
// The item attributes the menu reads, plus the reference the repository resolves.
const QSet<QString> ITEM_ATTRIBUTES = {"LABEL",        "SUBMENUID",
                                       "TITLE",        "SEPARATOR",
                                       "DISABLED",     "TOGGLE",
                                       "ACTION_GROUP", "ACTION_VALUE",
                                       "PARAMETER_ID", "PARAMETER_UNIT",
                                       "VALUETABLE",   "FONT",
                                       "ALIGN",        "tr"};

// Has no trailing slash, unlike a path prefix: callers add the separator themselves, and the row
// names of the label test cut one character more than this length.
const QString MENUS_KEY = QStringLiteral("/MainApplication/MenuSection");
const QString PARAMETERS_KEY
    = QStringLiteral("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER");

// Turns "ID=1;RIGHT_ID=20" into a map from ID to 1 and RIGHT_ID to 20. The map is ordered by name,
// so the order in which a table entry lists its attributes has no effect on comparisons. If a name
// occurs twice, the later value wins.
QMap<QString, QString> parseAttributes(const char *text)
{
    QMap<QString, QString> map;
    // The table holds labels such as "FiO₂" and Greek or Thai names, so the bytes have to be
    // decoded as UTF-8.
    const QString all = QString::fromUtf8(text);
    // Splitting an empty string yields one empty piece, which would put an entry with an empty
    // name into the map. It would then never equal the empty map that attributesOf() returns for
    // an element without attributes.
    if (all.isEmpty())
        return map;
    for (const QString &pair : all.split(QLatin1Char(';'))) {
        // Cuts at the first equals sign, so the rest, including colons as in "LABEL=I:E", stays in
        // the value. A piece without an equals sign would become both name and value, so each pair
        // needs one.
        const int at = pair.indexOf(QLatin1Char('='));
        map.insert(pair.left(at), pair.mid(at + 1));
    }
    return map;
}

// Counterpart of parseAttributes() for the real document. QDomNamedNodeMap gives no useful order,
// so the attributes are collected in a sorted map that can be compared directly with a parsed
// table entry.
QMap<QString, QString> attributesOf(const QDomElement &element)
{
    QMap<QString, QString> map;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        map.insert(a.name(), a.value());
    }
    return map;
}

// Collects only elements, so white space and XML comments between them do not shift the indexes
// the tests rely on. The list holds handles to the document's nodes, not copies of them. A null
// parent gives an empty list, which lets callers pass the result of a failed lookup.
QList<QDomElement> childElements(const QDomElement &parent)
{
    QList<QDomElement> children;
    for (QDomElement child = parent.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        children << child;
    return children;
}

// Returns a pointer into the constant table, valid for the whole run, or null when no menu has
// that element name. Callers have to check it before use.
const Menu *findMenu(const QString &element)
{
    for (const Menu &menu : MENUS) {
        if (element == QLatin1String(menu.element))
            return &menu;
    }
    return nullptr;
}

} // namespace

// The definition is loaded once in initTestCase() and only read afterwards, so the tests do not
// depend on each other's results. They do share one log, which several of them require to be
// empty, so a message logged by one test can also fail a later one.
class TestMenuDefinition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusInDocumentOrder();
    void menu_data();
    void menu();
    void doubleMenusNameEachOther();
    void linesReadByTheMenus();
    void labelsThroughTheRepository_data();
    void labelsThroughTheRepository();

private:
    TestIoManager *io = nullptr;
    RepositoryUtilities *repository = nullptr;
    // Owns the parsed tree; section and the elements in parametersById are handles into it.
    QDomDocument document;
    QDomElement section;
    // Settings keyed by the number in their ID attribute, because the menu lines refer to them by
    // number in PARAMETER_ID and in the first part of VALUETABLE.
    QMap<int, QDomElement> parametersById;
};

void TestMenuDefinition::initTestCase()
{
    // Created ahead of the repository and deleted after it, so the io manager is there for the
    // repository's whole lifetime and anything it reports can be checked.
    io = new TestIoManager;
    repository = new RepositoryUtilities;
    // The XML is also parsed directly here, which gives the tests a view of the definition that
    // does not pass through the repository.
    QFile file(QStringLiteral(":/Resources/mainapplication.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(document.setContent(&file));
    section = document.documentElement().firstChildElement(QStringLiteral("MenuSection"));
    // If the section is missing, initTestCase fails and QtTest runs none of the test functions, so
    // they can use section without checking it again.
    QVERIFY(!section.isNull());
    // Looking up a child of a null element just gives another null element. A missing section
    // therefore leaves parametersById empty, which shows up in linesReadByTheMenus() as settings
    // that cannot be found.
    const QDomElement parameters
        = document.documentElement()
              .firstChildElement(QStringLiteral("EinstellParameterSection"))
              .firstChildElement(QStringLiteral("EINSTELL_PARAMETER"));
    // An ID that cannot be read as a number counts as 0, and a repeated ID replaces the earlier
    // entry.
    for (const QDomElement &parameter : childElements(parameters))
        parametersById.insert(parameter.attribute(QStringLiteral("ID")).toInt(), parameter);
    QCOMPARE(io->lines.size(), 0);
}

void TestMenuDefinition::cleanupTestCase()
{
    // Reverse order of creation: the repository goes before the io manager.
    delete repository;
    delete io;
}

void TestMenuDefinition::menusInDocumentOrder()
{
    // A fixed count, so that adding or dropping a menu has to be a deliberate change here as well
    // as in the table and in MENU_IDS.
    QCOMPARE(int(MENUS.size()), 38);
    QStringList expected;
    QSet<int> ids;
    for (const Menu &menu : MENUS) {
        expected << QString::fromLatin1(menu.element);
        const int id = parseAttributes(menu.global).value(QStringLiteral("ID")).toInt();
        // The default of -1 matters: a menu absent from MENU_IDS would otherwise read as 0, which
        // is the id of Main. No menu has a negative id, so an absent one fails.
        QCOMPARE(id, MENU_IDS.value(QString::fromLatin1(menu.element), -1));
        ids.insert(id);
    }
    // As many distinct ids as menus means that no two menus share one.
    QCOMPARE(ids.size(), 38);
    // The ids run from 0 to 40, which is 41 numbers; without these three gaps, 38 remain. The gap
    // at 36 is also the code exempted by UNUSED_MENU_CODE.
    for (const int unused : {19, 25, 36})
        QVERIFY(!ids.contains(unused));

    // The repository lists the menus the way the menu set creates them.
    QStringList keys;
    // Compares whole lists, so a menu in the wrong place fails just like a missing or additional
    // one.
    QVERIFY(repository->getKeyList(MENUS_KEY, &keys));
    QCOMPARE(keys, expected);
    QCOMPARE(io->lines.size(), 0);
}

void TestMenuDefinition::menu_data()
{
    // Each row passes only the position in MENUS, which spares registering the struct with Qt's
    // meta-type system. The row is named after the menu, so a failure report shows which one is
    // affected.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(MENUS.size()); ++i)
        QTest::newRow(MENUS[i].element) << i;
}

// Compares one menu of the document with its table entry from the outside in: first the Global
// element, then the sequence of line names, then attributes and text line by line. A failed check
// leaves the function at once, so later steps can build on what the earlier ones have established.
void TestMenuDefinition::menu()
{
    QFETCH(int, index);
    const Menu &menu = MENUS[index];
    const QDomElement element = section.firstChildElement(QString::fromLatin1(menu.element));
    QVERIFY(!element.isNull());

    const QList<QDomElement> children = childElements(element);
    // Has to come first, since taking the first element of an empty list is not allowed.
    QVERIFY(!children.isEmpty());
    // The menu's own settings must be the first child. The loops below and linesReadByTheMenus()
    // skip index 0 on that basis.
    QCOMPARE(children.first().tagName(), QStringLiteral("Global"));
    QCOMPARE(attributesOf(children.first()), parseAttributes(menu.global));
    QVERIFY(childElements(children.first()).isEmpty());

    QStringList names;
    for (const Line &line : menu.lines)
        names << QString::fromUtf8(line.element);
    QStringList actual;
    for (int i = 1; i < children.size(); ++i)
        actual << children.at(i).tagName();
    // Equal lists also mean equal lengths, so children.at(i + 1) in the next loop stays within
    // range. The order of the lines is part of what is checked.
    QCOMPARE(actual, names);

    for (int i = 0; i < int(menu.lines.size()); ++i) {
        const Line &line = menu.lines[i];
        const QDomElement item = children.at(i + 1);
        const QString where = QStringLiteral("line %1 %2").arg(i).arg(item.tagName());
        // Both maps must be equal, so an additional attribute in the document fails just like a
        // missing or changed one.
        QVERIFY2(attributesOf(item) == parseAttributes(line.attributes), qPrintable(where));

        // At most one child: the tr element with the German text.
        const QList<QDomElement> itemChildren = childElements(item);
        if (line.text) {
            // Exactly one child is required before first() is used, which also rules out a second
            // element next to the text.
            QCOMPARE(itemChildren.size(), 1);
            QCOMPARE(itemChildren.first().tagName(), QStringLiteral("tr"));
            // The comparison is exact, including line breaks and double spaces, which matters for
            // the long Hinweistext of Funktionskontrolle.
            QCOMPARE(itemChildren.first().text(), QString::fromUtf8(line.text));
        } else {
            QVERIFY2(itemChildren.isEmpty(), qPrintable(where));
        }
    }
    // Every menu starts with its title line.
    QCOMPARE(attributesOf(children.at(1)).value(QStringLiteral("TITLE")), QStringLiteral("1"));
}

// Follows every menu that has a RIGHT_ID to its partner and checks the way back. For Alarmgrenzen,
// RIGHT_ID=20 leads through MENU_IDS to RightAlarmgrenzen, whose LEFT_ID=1 must equal the ID of
// Alarmgrenzen. It works on the table alone; menu() ties the table to the document.
void TestMenuDefinition::doubleMenusNameEachOther()
{
    int pairs = 0;
    for (const Menu &menu : MENUS) {
        const QMap<QString, QString> global = parseAttributes(menu.global);
        // A menu can be a left or a right half, but never both, so pairs cannot form chains.
        QVERIFY(!(global.contains("LEFT_ID") && global.contains("RIGHT_ID")));
        if (!global.contains(QStringLiteral("RIGHT_ID")))
            continue;
        ++pairs;
        const int rightId = global.value(QStringLiteral("RIGHT_ID")).toInt();
        // Reverse lookup from id to element name; an unknown id gives an empty string, which the
        // next check rejects.
        const QString right = MENU_IDS.key(rightId);
        QVERIFY2(!right.isEmpty(), menu.element);
        const Menu *partner = findMenu(right);
        // Checked before the pointer is used: MENU_IDS may know a name that the table does not
        // have.
        QVERIFY(partner);
        const QMap<QString, QString> partnerGlobal = parseAttributes(partner->global);
        QCOMPARE(partnerGlobal.value(QStringLiteral("LEFT_ID")),
                 global.value(QStringLiteral("ID")));
        // Only the right half has to state a minimum width; none of the left halves in the table
        // has one.
        QVERIFY2(partnerGlobal.contains(QStringLiteral("MIN_WIDTH")), partner->element);
        // The right half has a line for every value and nothing beyond the left half.
        QVERIFY2(partner->lines.size() <= menu.lines.size(), menu.element);
    }
    // Counts the left halves, so that the loop cannot pass merely because no menu had a RIGHT_ID.
    QCOMPARE(pairs, 13);
    // Every right half belongs to one of those pairs.
    int rightHalves = 0;
    for (const Menu &menu : MENUS)
        rightHalves += parseAttributes(menu.global).contains(QStringLiteral("LEFT_ID"));
    // Each pair has its own right half, because a LEFT_ID can equal only one of the distinct menu
    // ids. With 13 pairs, exactly 13 menus with a LEFT_ID means that none is left without a
    // partner.
    QCOMPARE(rightHalves, 13);
}

// What the menus assert or log as fatal when they are built: only known attributes, value
// tables that exist, action values with a group and a setting, settings and sub-menus that
// exist.
void TestMenuDefinition::linesReadByTheMenus()
{
    // Iterating a QMap yields its values, here the ids, which gives a quick test for whether a
    // sub-menu code names a menu.
    QSet<int> menuIds;
    for (const int id : MENU_IDS)
        menuIds.insert(id);

    // Walks the document and not the table, so the rules also cover a menu or line that is absent
    // from the table.
    for (const QDomElement &menu : childElements(section)) {
        const QList<QDomElement> children = childElements(menu);
        for (const QString &name : attributesOf(children.first()).keys())
            QVERIFY2(GLOBAL_ATTRIBUTES.contains(name), qPrintable(menu.tagName() + ": " + name));
        // Starts behind the Global element, whose attributes were checked against their own set
        // above.
        for (int i = 1; i < children.size(); ++i) {
            const QDomElement &item = children.at(i);
            const QMap<QString, QString> attributes = attributesOf(item);
            const QString where = menu.tagName() + QLatin1Char('/') + item.tagName();
            for (const QString &name : attributes.keys())
                QVERIFY2(ITEM_ATTRIBUTES.contains(name), qPrintable(where + ": " + name));

            // The numeric id must belong to a setting of the same document; an id that is not a
            // number would be looked up as 0.
            if (attributes.contains(QStringLiteral("PARAMETER_ID"))) {
                QVERIFY2(parametersById.contains(attributes.value("PARAMETER_ID").toInt()),
                         qPrintable(where));
            }
            if (attributes.contains(QStringLiteral("ACTION_VALUE"))) {
                // A missing group converts to 0, so this one comparison rejects both an absent
                // group and one below 1. The reverse is allowed: the Kurven entries have a group
                // but no action value.
                QVERIFY2(attributes.value("ACTION_GROUP").toInt() >= 1, qPrintable(where));
                QVERIFY2(attributes.contains(QStringLiteral("PARAMETER_ID")), qPrintable(where));
            }
            if (attributes.contains(QStringLiteral("VALUETABLE"))) {
                // The form is setting id, colon, entry name: "28:mmHg" gives 28 and mmHg. The size
                // is checked before the second part is read.
                const QStringList parts = attributes.value("VALUETABLE").split(QLatin1Char(':'));
                QCOMPARE(parts.size(), 2);
                // An unknown id yields a null element, which the next check turns into a failure
                // naming the line.
                const QDomElement parameter = parametersById.value(parts.at(0).toInt());
                QVERIFY2(!parameter.isNull(), qPrintable(where));
                QDomElement table = parameter.firstChildElement(QStringLiteral("ValueTable"));
                // A setting may borrow another one's table. Its own ValueTable then names that
                // setting's element in ref, and the entry is looked up in the ValueTable found
                // there. Only one such step is followed, so the lending setting has to hold the
                // entries itself.
                const QString lent = table.attribute(QStringLiteral("ref"));
                if (!lent.isEmpty())
                    table = parameter.parentNode().firstChildElement(lent).firstChildElement(
                        QStringLiteral("ValueTable"));
                QVERIFY2(!table.firstChildElement(parts.at(1)).isNull(), qPrintable(where));
                // When a line names its setting twice, both numbers must agree, as 28 does in the
                // CO2Konfig lines. The Modus lines give only the table, so the comparison is
                // conditional.
                if (attributes.contains(QStringLiteral("PARAMETER_ID")))
                    QCOMPARE(attributes.value("PARAMETER_ID"), parts.at(0));
            }
            if (attributes.contains(QStringLiteral("SUBMENUID"))) {
                bool ok = false;
                // The ok flag separates a real 0, the id of Main, from text that is not a number.
                const int code = attributes.value("SUBMENUID").toInt(&ok);
                QVERIFY2(ok && code >= -4, qPrintable(where));
                // Codes from -4 to -1 are accepted without a lookup because they name no menu.
                // From 0 on, the code must be a known menu id, with UNUSED_MENU_CODE as the single
                // exception.
                if (code >= 0 && code != UNUSED_MENU_CODE)
                    QVERIFY2(menuIds.contains(code), qPrintable(where));
            }
            if (attributes.contains(QStringLiteral("tr"))) {
                const QString reference = attributes.value(QStringLiteral("tr"));
                QVERIFY2(reference.startsWith(QLatin1String("IEP:")), qPrintable(where));
                // A label by reference, never together with an own text.
                QVERIFY2(item.firstChildElement(QStringLiteral("tr")).isNull(), qPrintable(where));
                // The four characters of "IEP:" are cut off, so "IEP:MV_HIGH" leads to the setting
                // element MV_HIGH. That setting must have a tr child, or the line would have no
                // text to show. A missing step on the way gives a null element and fails the same
                // check.
                const QDomElement target = document.documentElement()
                                               .firstChildElement("EinstellParameterSection")
                                               .firstChildElement("EINSTELL_PARAMETER")
                                               .firstChildElement(reference.mid(4));
                QVERIFY2(!target.firstChildElement(QStringLiteral("tr")).isNull(),
                         qPrintable(where));
            }
        }
    }
}

// Builds one row for each line whose label can be told from the table. An own text comes first,
// then a reference, then a LABEL attribute. Lines with none of these are left out, such as the
// titles of the right halves and the lines that only name a value table.
void TestMenuDefinition::labelsThroughTheRepository_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    for (const Menu &menu : MENUS) {
        for (const Line &line : menu.lines) {
            // Same form as the repository's keys, for example
            // "/MainApplication/MenuSection/Main/Titel".
            const QString key = MENUS_KEY + QLatin1Char('/') + menu.element + QLatin1Char('/')
                + QString::fromUtf8(line.element);
            const QMap<QString, QString> attributes = parseAttributes(line.attributes);
            QString label;
            if (line.text) {
                label = QString::fromUtf8(line.text);
            } else if (attributes.contains(QStringLiteral("tr"))) {
                // The leading equals sign marks a reference that the test still has to resolve:
                // "IEP:PEEP" becomes "=PEEP". None of the literal labels in the table starts with
                // this character, so the two kinds cannot be confused.
                label = QStringLiteral("=") + attributes.value(QStringLiteral("tr")).mid(4);
            } else if (attributes.contains(QStringLiteral("LABEL"))) {
                label = attributes.value(QStringLiteral("LABEL"));
            } else {
                continue;
            }
            // The row name drops the common prefix and the slash after it, which leaves for
            // example "Main/Titel".
            QTest::newRow(qPrintable(key.mid(MENUS_KEY.size() + 1))) << key << label;
        }
    }
}

// The default (German) label each line shows; a reference shows the setting's label.
void TestMenuDefinition::labelsThroughTheRepository()
{
    QFETCH(QString, key);
    QFETCH(QString, label);
    if (label.startsWith(QLatin1Char('='))) {
        const QString target = PARAMETERS_KEY + QLatin1Char('/') + label.mid(1);
        // The expected text of a reference is asked from the repository under the setting's own
        // key, so "=PEEP" compares the line's label with that of the PEEP setting. QFETCH makes a
        // local copy, so overwriting label leaves the row data unchanged.
        label = repository->getLabel(target);
        // Without this check, two failed lookups that both return an empty string would count as
        // equal.
        QVERIFY(!label.isEmpty());
    }
    QCOMPARE(repository->getLabel(key), label);
    // The right label is not enough: looking it up must not have logged anything either.
    QCOMPARE(io->lines.size(), 0);
}

CORVANA_TEST_MAIN(TestMenuDefinition)
#include "tst_menudefinition.moc"
