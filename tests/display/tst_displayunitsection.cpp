// The screen's display units in the compiled-in definition: every unit and child as the
// screen layout specifies it, the sets the main view, the curve display and the key test
// build from it, and their texts in every language: each fits its unit and has its glyphs in
// the compiled-in font, which is the only font this test program sees.
#include "datapool/repositoryutilities.h"
#include "display/atomdisplayunit.h"
#include "display/displayunitset.h"
#include "display/fontcollection.h"
#include "support/isolatedfonts.h"
#include "support/testiomanager.h"
#include "support/testlanguages.h"
#include "support/testmain.h"

#include <QDomDocument>
#include <QFile>
#include <QFontMetrics>
#include <QMap>
#include <memory>
#include <vector>

namespace {

// The trailing slash lets a group name or an Element path be appended directly: SECTION +
// "SK0/Modus" is the full repository key of that unit. The same string serves as key for
// getKeyList and getAttributes and as constructor argument of AtomDisplayUnit.
const QString SECTION = QStringLiteral("/MainApplication/DisplayUnitSection/");

// Groups the main view builds into sets, with their number of top-level units.
const QList<QPair<QString, int>> SETS
    = {{"SK0", 4}, {"SK1", 4}, {"SK2", 4}, {"SK3", 3}, {"SK4", 3}, {"FIXED_TEXT_FIELD", 27}};
// Groups that are one unit each (the curve display's measure fields, the key test page).
const QStringList SINGLE_UNITS = {"Measurefields", "TastenTest"};

// One element of the section: its path below the section, the attributes the layout gives
// for it (others are free), its untranslated LABEL and its translated text (null: none).
struct Element
{
    // Written without SECTION and without a leading slash, the form collectPaths produces, because
    // everyElementIsSpecified compares the two lists as strings. It also names the test row in
    // element_data.
    const char *path;
    // NAME=VALUE pairs separated by spaces, so a value cannot hold a space itself. A pair listed
    // here must match exactly; an attribute left out is not compared, so leave out what the layout
    // does not fix.
    const char *attributes;
    // Compared with the LABEL entry that the repository does not mark as translated, such as "--"
    // or "mbar".
    const char *label;
    // Compared with the LABEL entry marked as translated. Read as UTF-8, since texts such as
    // "etCO₂" are not Latin-1. Each row with a text also counts towards the number of translated
    // units expected in textsFitInEveryLanguage.
    const char *text;
};

// Colours by role: measured values black on light grey; setting fields and soft keys white
// on dark grey, black on grey while flashing; mode displays and hint white on dark blue.
#define MEASURED " FCOL=16 PCOL=1"
// These fragments begin with a space because they are joined to the literal before them: "ID=0
// FONT=11" SETTING must become "ID=0 FONT=11 FCOL=15 ...". Without the space the last value would
// swallow the next name, giving FONT the value "11FCOL=15".
#define SETTING " FCOL=15 FCOL_FLASH=14 PCOL=0 PCOL_FLASH=1"
// Gives no flash colours, so the rows built with it leave FCOL_FLASH and PCOL_FLASH unchecked.
#define MODE " FCOL=7 PCOL=0"
// Kept apart from the colours because some rows with the same colours are aligned differently, for
// instance the LEFT captions of the measure fields or the right-aligned bottom values.
#define CENTERED " ALIGN=CENTER"
// The three BOTTOM parts tile a field of the bottom row: the label takes x 0 to 62, the value
// starts at 62 and is 44 wide, the unit starts at 106 and is 50 wide, together 62 + 44 + 50 = 156,
// the field's WIDTH. Changing one width means moving its neighbours. They start without a space
// because they open their row's string.
#define BOTTOM_LABEL "ID=0 ULX=0 WIDTH=62 FONT=11" SETTING CENTERED
// ACTION_TYPE=1 is the mark of the child that receives the value; settingFieldsByParameter expects
// getDisplayValueItem to return this child, ID 1, for the bottom fields.
#define BOTTOM_VALUE "ID=1 ULX=62 WIDTH=44 FONT=15 ACTION_TYPE=1 ALIGN=RIGHT_VCENTER" SETTING
// The last part of the field; its right edge at 106 + 50 = 156 is exactly the parent's, so one
// more pixel would fail unitsLieInsideTheirParent.
#define BOTTOM_UNIT "ID=2 ULX=106 WIDTH=50 FONT=10" SETTING CENTERED

// Rows follow the order of the definition, not the IDs: a parent comes directly before its
// children, and text4 with ID 13 stands between text1 and text2. everyElementIsSpecified compares
// this order, so a new row has to go where its element stands. The group elements FIXED_TEXT_FIELD
// and SK0 to SK4 have no row; Measurefields and TastenTest have one, being units themselves.
const Element ELEMENTS[] = {
    // Measured values.
    {"FIXED_TEXT_FIELD/text0", "ID=0 ULX=50 ULY=55 WIDTH=130 HEIGHT=89 FCOL=16 VISIBLE=0", nullptr,
     nullptr},
    {"FIXED_TEXT_FIELD/text0/Text_0", "ID=0 FONT=13" MEASURED CENTERED, nullptr, "Vte"},
    {"FIXED_TEXT_FIELD/text0/Text_1", "ID=1 FONT=10" MEASURED CENTERED, nullptr, "ml"},
    {"FIXED_TEXT_FIELD/text0/Text_2",
     "ID=2 WIDTH=130 HEIGHT=59 FONT=16 ACTION_TYPE=1" MEASURED CENTERED, "--", nullptr},
    {"FIXED_TEXT_FIELD/text1", "ID=1 ULX=50 ULY=149 WIDTH=130 HEIGHT=89 FCOL=16 VISIBLE=0", nullptr,
     nullptr},
    {"FIXED_TEXT_FIELD/text1/Text_0", "ID=0 FONT=13" MEASURED CENTERED, nullptr, "f(fsp)"},
    {"FIXED_TEXT_FIELD/text1/Text_1", "ID=1" MEASURED CENTERED, nullptr, "1/min"},
    {"FIXED_TEXT_FIELD/text1/Text_2",
     "ID=2 WIDTH=65 HEIGHT=39 FONT=16 ACTION_TYPE=1" MEASURED CENTERED, "--", nullptr},
    {"FIXED_TEXT_FIELD/text1/Text_3",
     "ID=3 ULX=73 ULY=69 WIDTH=57 HEIGHT=20 PCOL_FLASH=1" MEASURED CENTERED, "+", nullptr},
    {"FIXED_TEXT_FIELD/text1/Text_4", "ID=4 ULX=57 ULY=69 WIDTH=16 HEIGHT=20" MEASURED CENTERED,
     nullptr, nullptr},
    {"FIXED_TEXT_FIELD/text1/Text_5", "ID=5 ULX=0 ULY=69 WIDTH=57 HEIGHT=20" MEASURED CENTERED,
     nullptr, nullptr},
    {"FIXED_TEXT_FIELD/text4", "ID=13 ULX=115 ULY=179 WIDTH=65 HEIGHT=39 FCOL=16 VISIBLE=0",
     nullptr, nullptr},
    {"FIXED_TEXT_FIELD/text4/Text_0", "ID=0 FONT=14 ACTION_TYPE=1" MEASURED CENTERED, "--", nullptr},
    {"FIXED_TEXT_FIELD/text4/Text_1", "ID=1" MEASURED CENTERED, "(", nullptr},
    {"FIXED_TEXT_FIELD/text4/Text_2", "ID=2" MEASURED CENTERED, ")", nullptr},
    {"FIXED_TEXT_FIELD/text2", "ID=2 ULX=50 ULY=243 WIDTH=130 HEIGHT=89 FCOL=16 VISIBLE=0", nullptr,
     nullptr},
    {"FIXED_TEXT_FIELD/text2/Text_0", "ID=0 FONT=13" MEASURED CENTERED, nullptr, "MVe"},
    {"FIXED_TEXT_FIELD/text2/Text_1", "ID=1 FONT=16 ACTION_TYPE=1" MEASURED CENTERED, "--", nullptr},
    {"FIXED_TEXT_FIELD/text2/Text_2", "ID=2" MEASURED CENTERED, nullptr, "l/min"},
    {"FIXED_TEXT_FIELD/text2/Text_3", "ID=3 PCOL_FLASH=1" MEASURED CENTERED, "+", nullptr},
    {"FIXED_TEXT_FIELD/text2/Text_4", "ID=4" MEASURED CENTERED, nullptr, nullptr},
    {"FIXED_TEXT_FIELD/text2/Text_5", "ID=5 PCOL_FLASH=1" MEASURED CENTERED, "-", nullptr},
    {"FIXED_TEXT_FIELD/text3", "ID=3 ULX=50 ULY=337 WIDTH=130 HEIGHT=88 FCOL=16 VISIBLE=0", nullptr,
     nullptr},
    {"FIXED_TEXT_FIELD/text3/Text_0", "ID=0 WIDTH=76 FONT=13" MEASURED CENTERED, nullptr, "etCO₂"},
    {"FIXED_TEXT_FIELD/text3/Text_1", "ID=1 WIDTH=54 FONT=9" MEASURED CENTERED, "mmHg", nullptr},
    {"FIXED_TEXT_FIELD/text3/Text_2", "ID=2 FONT=16 ACTION_TYPE=1" MEASURED CENTERED, "--", nullptr},
    {"FIXED_TEXT_FIELD/text3/Text_3", "ID=3" MEASURED CENTERED, "+", nullptr},
    {"FIXED_TEXT_FIELD/text3/Text_4", "ID=4" MEASURED CENTERED, nullptr, nullptr},
    {"FIXED_TEXT_FIELD/text3/Text_5", "ID=5" MEASURED CENTERED, "-", nullptr},
    // Setting fields of the bottom row.
    {"FIXED_TEXT_FIELD/BottomField_0",
     "ID=4 ULX=0 ULY=430 WIDTH=156 HEIGHT=50 FCOL=15 PARAMETER_ID=0", nullptr, nullptr},
    {"FIXED_TEXT_FIELD/BottomField_0/Text_0", BOTTOM_LABEL, nullptr, nullptr},
    {"FIXED_TEXT_FIELD/BottomField_0/Text_1", BOTTOM_VALUE, "02", nullptr},
    {"FIXED_TEXT_FIELD/BottomField_0/Text_2", BOTTOM_UNIT, "mbar", nullptr},
    {"FIXED_TEXT_FIELD/BottomField_1",
     "ID=5 ULX=161 ULY=430 WIDTH=156 HEIGHT=50 FCOL=15 PARAMETER_ID=1", nullptr, nullptr},
    {"FIXED_TEXT_FIELD/BottomField_1/Text_0", BOTTOM_LABEL, nullptr, nullptr},
    {"FIXED_TEXT_FIELD/BottomField_1/Text_1", BOTTOM_VALUE, nullptr, nullptr},
    {"FIXED_TEXT_FIELD/BottomField_1/Text_2", BOTTOM_UNIT, "mbar", nullptr},
    {"FIXED_TEXT_FIELD/BottomField_1a",
     "ID=6 ULX=161 ULY=430 WIDTH=156 HEIGHT=50 FCOL=15 PARAMETER_ID=2", nullptr, nullptr},
    {"FIXED_TEXT_FIELD/BottomField_1a/Text_0", "ID=0 ULX=0 WIDTH=50" SETTING CENTERED, nullptr,
     nullptr},
    {"FIXED_TEXT_FIELD/BottomField_1a/Text_1", "ID=1 ULX=50 WIDTH=76 ACTION_TYPE=1" SETTING CENTERED,
     nullptr, nullptr},
    {"FIXED_TEXT_FIELD/BottomField_1a/Text_2", "ID=2 ULX=126 WIDTH=30" SETTING CENTERED, "ml",
     nullptr},
    {"FIXED_TEXT_FIELD/BottomField_2",
     "ID=25 ULX=322 ULY=430 WIDTH=156 HEIGHT=50 FCOL=15 PARAMETER_ID=51", nullptr, nullptr},
    {"FIXED_TEXT_FIELD/BottomField_2/Text_0", BOTTOM_LABEL, nullptr, nullptr},
    {"FIXED_TEXT_FIELD/BottomField_2/Text_1", BOTTOM_VALUE, nullptr, nullptr},
    {"FIXED_TEXT_FIELD/BottomField_2/Text_2", BOTTOM_UNIT, "mbar", nullptr},
    {"FIXED_TEXT_FIELD/BottomField_3",
     "ID=7 ULX=483 ULY=430 WIDTH=156 HEIGHT=50 FCOL=15 PARAMETER_ID=3", nullptr, nullptr},
    {"FIXED_TEXT_FIELD/BottomField_3/Text_0", BOTTOM_LABEL, nullptr, nullptr},
    {"FIXED_TEXT_FIELD/BottomField_3/Text_1", BOTTOM_VALUE, nullptr, nullptr},
    {"FIXED_TEXT_FIELD/BottomField_3/Text_2", BOTTOM_UNIT, "/min", nullptr},
    {"FIXED_TEXT_FIELD/BottomField_4",
     "ID=8 ULX=644 ULY=430 WIDTH=156 HEIGHT=50 FCOL=15 FCOL_FLASH=15 PARAMETER_ID=29", nullptr,
     nullptr},
    {"FIXED_TEXT_FIELD/BottomField_4/Text_0", "ID=0 ULX=0 WIDTH=50" SETTING CENTERED, nullptr,
     nullptr},
    {"FIXED_TEXT_FIELD/BottomField_4/Text_1", "ID=1 ULX=50 WIDTH=106 ACTION_TYPE=1" SETTING CENTERED,
     nullptr, nullptr},
    {"FIXED_TEXT_FIELD/BottomFieldFlow",
     "ID=26 ULX=644 ULY=430 WIDTH=156 HEIGHT=50 FCOL=15 FCOL_FLASH=15 PARAMETER_ID=23", nullptr,
     nullptr},
    {"FIXED_TEXT_FIELD/BottomFieldFlow/Text_0", "ID=0" SETTING CENTERED, nullptr, "Flow"},
    {"FIXED_TEXT_FIELD/BottomFieldFlow/Text_1", "ID=1 ACTION_TYPE=1" SETTING, nullptr, nullptr},
    {"FIXED_TEXT_FIELD/BottomFieldFlow/Text_2", "ID=2" SETTING CENTERED, nullptr, "l/min"},
    // Top row: small mode display, alarm and status line, O2 with Bluetooth, battery.
    {"FIXED_TEXT_FIELD/TopField_0", "ID=9 ULX=644 ULY=0 WIDTH=156 HEIGHT=50 FCOL=7", nullptr,
     nullptr},
    {"FIXED_TEXT_FIELD/TopField_0/Text_0", "ID=0 FONT=15 ACTION_TYPE=1" MODE CENTERED, nullptr,
     nullptr},
    {"FIXED_TEXT_FIELD/TopField_1", "ID=10 ULX=184 ULY=0 WIDTH=455 HEIGHT=50 FCOL=15", nullptr,
     nullptr},
    {"FIXED_TEXT_FIELD/TopField_1/Text_0", "ID=0 FONT=13 PCOL=0" CENTERED, nullptr, nullptr},
    {"FIXED_TEXT_FIELD/TopField_1/Text_1", "ID=1 ULX=1000", nullptr,
     "Funktionskontrolle aktiv"},
    {"FIXED_TEXT_FIELD/TopField_1/Text_2", "ID=2 ULX=1000", nullptr,
     "Funktionskontrolle beendet"},
    {"FIXED_TEXT_FIELD/TopField_1/Text_3", "ID=3 ULX=1000", nullptr, "MV"},
    {"FIXED_TEXT_FIELD/TopField_2", "ID=11 ULX=89 ULY=0 WIDTH=90 HEIGHT=50 FCOL=16", nullptr,
     nullptr},
    {"FIXED_TEXT_FIELD/TopField_2/Text_0",
     "ID=0 ULX=25 ULY=25 WIDTH=65 HEIGHT=25 FONT=12 ACTION_TYPE=1" MEASURED CENTERED, "--",
     nullptr},
    {"FIXED_TEXT_FIELD/TopField_2/Text_1",
     "ID=1 ULX=25 ULY=0 WIDTH=65 HEIGHT=25 FONT=11" MEASURED CENTERED, "O₂i", nullptr},
    {"FIXED_TEXT_FIELD/TopField_2/Text_2", "ID=2 ULX=0 ULY=0 WIDTH=25 HEIGHT=50" MEASURED,
     nullptr, nullptr},
    {"FIXED_TEXT_FIELD/TopField_3", "ID=12 ULX=0 ULY=0 WIDTH=89 HEIGHT=50 FCOL=16", nullptr,
     nullptr},
    // Large mode display, sized when shown.
    {"FIXED_TEXT_FIELD/ModusAnzeige", "ID=14 FCOL=7", nullptr, nullptr},
    {"FIXED_TEXT_FIELD/ModusAnzeige/Text_0", "ID=0 FONT=17" MODE CENTERED, nullptr, nullptr},
    // Patient groups and emergency fields.
    {"FIXED_TEXT_FIELD/Kleinkind",
     "ID=15 ULX=0 ULY=55 WIDTH=45 HEIGHT=120 FCOL=29 FCOL_FLASH=14 BITMAP=kleinkind", nullptr,
     nullptr},
    {"FIXED_TEXT_FIELD/Kind",
     "ID=16 ULX=0 ULY=180 WIDTH=45 HEIGHT=120 FCOL=27 FCOL_FLASH=14 BITMAP=kind", nullptr, nullptr},
    {"FIXED_TEXT_FIELD/Erwachsener",
     "ID=17 ULX=0 ULY=305 WIDTH=45 HEIGHT=120 FCOL=28 FCOL_FLASH=14 BITMAP=erwachsener", nullptr,
     nullptr},
    {"FIXED_TEXT_FIELD/Notfall_Kleinkind",
     "ID=18 ULX=0 ULY=55 WIDTH=317 HEIGHT=120 FCOL=29 FCOL_FLASH=14", nullptr, nullptr},
    {"FIXED_TEXT_FIELD/Notfall_Kleinkind/Text_0",
     "ID=0 ULX=45 ULY=0 WIDTH=272 HEIGHT=120 FONT=13 FCOL=29 PCOL=1 PCOL_FLASH=1" CENTERED, nullptr,
     "Notfall\nKleinkind"},
    {"FIXED_TEXT_FIELD/Notfall_Kind",
     "ID=19 ULX=0 ULY=180 WIDTH=317 HEIGHT=120 FCOL=27 FCOL_FLASH=14", nullptr, nullptr},
    {"FIXED_TEXT_FIELD/Notfall_Kind/Text_0",
     "ID=0 ULX=45 ULY=0 WIDTH=272 HEIGHT=120 FONT=13 FCOL=27 PCOL=1 PCOL_FLASH=1" CENTERED, nullptr,
     "Notfall\nKind"},
    {"FIXED_TEXT_FIELD/Notfall_Erwachsener",
     "ID=20 ULX=0 ULY=305 WIDTH=317 HEIGHT=120 FCOL=28 FCOL_FLASH=14", nullptr, nullptr},
    {"FIXED_TEXT_FIELD/Notfall_Erwachsener/Text_0",
     "ID=0 ULX=45 ULY=0 WIDTH=272 HEIGHT=120 FONT=13 FCOL=28 PCOL=0 PCOL_FLASH=1" CENTERED, nullptr,
     "Notfall\nErwachsener"},
    // Encoder confirmation, hint field, warning field, Ti popup.
    {"FIXED_TEXT_FIELD/BottomConfirm",
     "ID=21 ULX=644 ULY=430 WIDTH=156 HEIGHT=50 FCOL=15 FCOL_FLASH=14 VISIBLE=0 "
     "BITMAP=arrowDownLeftSmall",
     nullptr, nullptr},
    {"FIXED_TEXT_FIELD/Sauerstoff100", "ID=22 FCOL=7", nullptr, nullptr},
    {"FIXED_TEXT_FIELD/Sauerstoff100/Text_0", "ID=0 FONT=13" MODE CENTERED, nullptr, "100% O₂i"},
    // Flashes between white text and an empty field, both dark magenta.
    {"FIXED_TEXT_FIELD/SimulationMode",
     "ID=23 ULX=310 ULY=52 WIDTH=350 HEIGHT=35 FCOL=11 FCOL_FLASH=11 FONT=14 PCOL=0 PCOL_FLASH=11",
     nullptr, nullptr},
    {"FIXED_TEXT_FIELD/TiPopup", "ID=24 ULX=470 ULY=395 WIDTH=330 HEIGHT=35 FCOL=15 FCOL_FLASH=15",
     nullptr, nullptr},
    {"FIXED_TEXT_FIELD/TiPopup/Text_0",
     "ID=0 WIDTH=330 HEIGHT=35 FONT=14 PCOL=0 PCOL_FLASH=1 FCOL_FLASH=14" CENTERED, nullptr,
     nullptr},
    // The curve display's measure fields.
    {"Measurefields", "WIDTH=540 HEIGHT=88", nullptr, nullptr},
    {"Measurefields/mess1", "ID=0 WIDTH=129 HEIGHT=88 FCOL=16", nullptr, nullptr},
    {"Measurefields/mess1/Text_0", "ID=0 ULY=5 WIDTH=72 HEIGHT=30 FONT=10 ALIGN=LEFT" MEASURED,
     nullptr, "pPeak"},
    {"Measurefields/mess1/Text_1", "ID=1 ULX=77 ULY=5 HEIGHT=28 FONT=8" MEASURED, nullptr, "mbar"},
    {"Measurefields/mess1/Text_2",
     "ID=2 ULX=5 ULY=34 WIDTH=120 HEIGHT=47 FONT=15 ACTION_TYPE=1" MEASURED CENTERED, "--",
     nullptr},
    {"Measurefields/mess2", "ID=1 WIDTH=129 HEIGHT=88 FCOL=16", nullptr, nullptr},
    {"Measurefields/mess2/Text_0", "ID=0 ULY=5 WIDTH=72 HEIGHT=30 FONT=10 ALIGN=LEFT" MEASURED,
     nullptr, "pPlat"},
    {"Measurefields/mess2/Text_1", "ID=1 ULX=77 ULY=5 HEIGHT=28 FONT=8" MEASURED, nullptr, "mbar"},
    {"Measurefields/mess2/Text_2",
     "ID=2 ULX=5 ULY=34 WIDTH=120 HEIGHT=47 FONT=15 ACTION_TYPE=1" MEASURED CENTERED, "--",
     nullptr},
    {"Measurefields/mess3", "ID=2 WIDTH=129 HEIGHT=88 FCOL=16", nullptr, nullptr},
    {"Measurefields/mess3/Text_0", "ID=0 ULY=5 WIDTH=72 HEIGHT=30 FONT=10 ALIGN=LEFT" MEASURED,
     nullptr, "pMean"},
    {"Measurefields/mess3/Text_1", "ID=1 ULX=77 ULY=5 HEIGHT=28 FONT=8" MEASURED, nullptr, "mbar"},
    {"Measurefields/mess3/Text_2",
     "ID=2 ULX=5 ULY=34 WIDTH=120 HEIGHT=47 FONT=15 ACTION_TYPE=1" MEASURED CENTERED, "--",
     nullptr},
    {"Measurefields/mess4", "ID=3 WIDTH=129 HEIGHT=88 FCOL=16", nullptr, nullptr},
    {"Measurefields/mess4/Text_0", "ID=0 ULY=5 WIDTH=72 HEIGHT=30 FONT=10 ALIGN=LEFT" MEASURED,
     nullptr, "Vleak"},
    {"Measurefields/mess4/Text_1", "ID=1 ULX=77 ULY=5 HEIGHT=28 FONT=8" MEASURED, nullptr, "% Vti"},
    {"Measurefields/mess4/Text_2",
     "ID=2 ULX=5 ULY=34 WIDTH=120 HEIGHT=47 FONT=15 ACTION_TYPE=1" MEASURED CENTERED, "--",
     nullptr},
    // Soft keys while ventilating.
    {"SK0/Modus", "ID=0 ULX=720 ULY=55 WIDTH=80 HEIGHT=120 FCOL=15 PARAMETER_ID=13", nullptr,
     nullptr},
    {"SK0/Modus/Text_0", "ID=0 ULX=0 ULY=40 WIDTH=80 HEIGHT=45 FONT=11" SETTING CENTERED, nullptr,
     "Modus"},
    {"SK0/Modus/Text_1", "ID=1 ULX=0 ULY=0 WIDTH=80 HEIGHT=40 ACTION_TYPE=1" SETTING CENTERED,
     nullptr, nullptr},
    {"SK0/Modus/Text_2", "ID=2 ULX=0 ULY=85 WIDTH=80 HEIGHT=25" SETTING, nullptr, nullptr},
    {"SK0/DeltaP", "ID=1 ULX=720 ULY=305 WIDTH=80 HEIGHT=120 FCOL=15 PARAMETER_ID=6", nullptr,
     nullptr},
    {"SK0/DeltaP/Text_0", "ID=0 ULY=0 HEIGHT=40 FONT=11" SETTING CENTERED, nullptr, nullptr},
    {"SK0/DeltaP/Text_1", "ID=1 ULY=40 HEIGHT=40 FONT=15 ACTION_TYPE=1" SETTING CENTERED, nullptr,
     nullptr},
    {"SK0/DeltaP/Text_2", "ID=2 ULY=80 HEIGHT=40 FONT=11" SETTING CENTERED, "mbar", nullptr},
    {"SK0/Trigger", "ID=2 ULX=720 ULY=180 WIDTH=80 HEIGHT=120 FCOL=15 PARAMETER_ID=7", nullptr,
     nullptr},
    // "Inspiration" is wider than the key in the screen font: it is hyphenated, and the label
    // reaches 2 pixels under the value so that its two lines fit.
    {"SK0/Trigger/Text_0", "ID=0 WIDTH=80 HEIGHT=52 FONT=11" SETTING CENTERED, nullptr,
     "Inspi-\nration"},
    {"SK0/Trigger/Text_1",
     "ID=1 ULX=0 ULY=50 WIDTH=80 HEIGHT=30 FONT=15 ACTION_TYPE=1" SETTING CENTERED, nullptr,
     nullptr},
    {"SK0/Trigger/Text_2", "ID=2 ULX=0 ULY=80" SETTING CENTERED, "l/min", nullptr},
    {"SK0/Trigger/Text_3",
     "ID=3 ULX=0 ULY=50 WIDTH=80 HEIGHT=70 FONT=11 ACTION_TYPE=1" SETTING CENTERED, nullptr, "aus"},
    {"SK0/Trigger/Text_4", "ID=4 ULX=1000", nullptr, "aus"},
    {"SK0/TriggerWindow", "ID=3 ULX=720 ULY=305 WIDTH=80 HEIGHT=120 FCOL=15 PARAMETER_ID=56",
     nullptr, nullptr},
    {"SK0/TriggerWindow/Text_0", "ID=0 BITMAP=triggerwindow", nullptr, nullptr},
    {"SK0/TriggerWindow/Text_1", "ID=1 FONT=15 ACTION_TYPE=1" SETTING CENTERED, nullptr, nullptr},
    {"SK0/TriggerWindow/Text_2", "ID=2" SETTING CENTERED, "% Te", nullptr},
    // Soft keys of an open menu and of a value menu.
    {"SK1/DU0", "ID=0 ULX=720 ULY=55 WIDTH=80 HEIGHT=120 FCOL=7 BITMAP=arrowUp", nullptr, nullptr},
    {"SK1/DU1", "ID=1 ULX=720 ULY=180 WIDTH=80 HEIGHT=120 FCOL=7 BITMAP=arrowDown", nullptr,
     nullptr},
    {"SK1/DU2", "ID=2 ULX=720 ULY=305 WIDTH=80 HEIGHT=120 FCOL=7 BITMAP=arrowDownLeft", nullptr,
     nullptr},
    {"SK1/DU3", "ID=3 ULX=644 ULY=430 WIDTH=156 HEIGHT=50 FCOL=7 BITMAP=turnArrows", nullptr,
     nullptr},
    {"SK2/DU0", "ID=0 ULX=720 ULY=55 WIDTH=80 HEIGHT=120 FCOL=7 BITMAP=cross", nullptr, nullptr},
    {"SK2/DU1", "ID=1 ULX=720 ULY=180 WIDTH=80 HEIGHT=120 FCOL=7 BITMAP=subtractor", nullptr,
     nullptr},
    {"SK2/DU2", "ID=2 ULX=720 ULY=305 WIDTH=80 HEIGHT=120 FCOL=7 BITMAP=arrowDownLeft", nullptr,
     nullptr},
    {"SK2/DU3", "ID=3 ULX=644 ULY=430 WIDTH=156 HEIGHT=50 FCOL=7 BITMAP=turnArrows", nullptr,
     nullptr},
    // Start menu, before and after the function check.
    {"SK3/DU0", "ID=0 ULX=482 ULY=55 WIDTH=318 HEIGHT=120 FCOL=15", nullptr, nullptr},
    {"SK3/DU0/Text_0", "ID=0 FONT=13 PCOL=0" CENTERED, nullptr, nullptr},
    {"SK3/DU0/Text_1", "ID=1 ULX=1000", nullptr, "Letzter Patient\nin"},
    {"SK3/DU0/Text_2", "ID=2 ULX=1000", nullptr, "Letzter Patient"},
    {"SK3/DU1", "ID=1 ULX=482 ULY=180 WIDTH=318 HEIGHT=120 FCOL=15", nullptr, nullptr},
    {"SK3/DU1/Text_0", "ID=0 FONT=13 PCOL=0" CENTERED, nullptr, "Neuer Patient"},
    {"SK3/DU2", "ID=2 ULX=482 ULY=305 WIDTH=318 HEIGHT=120 FCOL=15", nullptr, nullptr},
    {"SK3/DU2/Text_0", "ID=0 FONT=13 PCOL=0" CENTERED, nullptr, "Funktionskontrolle"},
    {"SK4/DU0", "ID=0 ULX=482 ULY=55 WIDTH=318 HEIGHT=120 FCOL=15 VISIBLE=0", nullptr, nullptr},
    {"SK4/DU0/Text_0", "ID=0 FONT=13 PCOL=0" CENTERED, nullptr, "Start ventilation"},
    {"SK4/DU1", "ID=1 ULX=482 ULY=180 WIDTH=318 HEIGHT=120 FCOL=15 VISIBLE=0", nullptr, nullptr},
    {"SK4/DU1/Text_0", "ID=0 FONT=13 PCOL=0" CENTERED, nullptr, "Alarmgrenzen"},
    {"SK4/DU2", "ID=2 ULX=482 ULY=305 WIDTH=318 HEIGHT=120 FCOL=15 VISIBLE=0", nullptr, nullptr},
    {"SK4/DU2/Text_0", "ID=0 FONT=13 PCOL=0" CENTERED, nullptr, "back"},
    // The key test's description.
    {"TastenTest", "ID=0 ULX=80 ULY=60 WIDTH=430 HEIGHT=290", nullptr, nullptr},
    {"TastenTest/txt0", "ID=0 FCOL=0 PCOL=1 ALIGN=LEFT FONT=11 WIDTH=430 HEIGHT=290", nullptr,
     "Abbruch durch Doppelbetätigung\nder Menütaste\n\nEin / Aus Taste bitte nicht betätigen\n\n"
     "Während der automatischen Prüfung\nbitte alle Tasten und Drehregler\neinmal betätigen"},
};

// Turns an Element's attribute string into a map from name to value: "ID=4 ULX=0" gives ID with
// "4" and ULX with "0". The map replaces an earlier value on a repeated name, so a name given both
// in a row and in its macro counts with the later one.
QMap<QString, QString> parseAttributes(const char *text)
{
    QMap<QString, QString> map;
    // Empty parts are dropped so that a leading or doubled space, easily made when literals are
    // joined, does not put an entry with an empty name into the map.
    const QStringList pairs = QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        // The split is at the first equals sign, so a further one would stay part of the value.
        const int at = pair.indexOf(QLatin1Char('='));
        map.insert(pair.left(at), pair.mid(at + 1));
    }
    return map;
}

// Paths of the section's units in document order ("tr" holds a text, it is no unit).
void collectPaths(const QDomElement &parent, const QString &path, QStringList &paths)
{
    // Walking by child elements passes over comments and white space between the tags, which are
    // nodes of the document too.
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("tr"))
            continue;
        // At the top level path is empty and no slash is put in front, so the results read "SK0",
        // "SK0/Modus", "SK0/Modus/Text_0", just as the paths in ELEMENTS do.
        const QString p = path.isEmpty() ? e.tagName() : path + QLatin1Char('/') + e.tagName();
        // Appending before descending puts each parent ahead of its children, which is the order
        // the rows of ELEMENTS keep.
        paths.append(p);
        collectPaths(e, p, paths);
    }
}

// Keeps "no text" as a null QString, the same state that actualLabel and actualText have in
// element() when the repository delivers no such entry.
QString textOf(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Appends the unit and then, depth first, all its descendants, so the caller needs to pass just
// the top units.
void collectUnits(AtomDisplayUnit *unit, QList<AtomDisplayUnit *> &units)
{
    units.append(unit);
    // Follows the unit's own list of children, not the widget tree; allUnits therefore must not
    // hand in a unit that is already a child of another.
    for (AtomDisplayUnit *child : unit->getChildren())
        collectUnits(child, units);
}

// Text sources outside the screen that the program copies elsewhere.
bool isTextSource(const AtomDisplayUnit *unit)
{
    // x() is relative to the parent. The rows for such units use ULX=1000, beyond the 800 pixel
    // wide screen, for example the two count-down texts SK3/DU0/Text_1 and Text_2, while the
    // largest ULX of a shown unit is 720.
    return unit->x() >= 1000;
}

// The screen as the main view, the curve display and the key test build it.
struct Screen
{
    // The globals are set before the first unit is made, since a unit is given just its path,
    // parent and window flags, and neither repository nor fonts. One Screen at a time may exist,
    // because a second one would redirect the globals and its destructor would clear them.
    Screen()
    {
        global::repository = &repository;
        global::fonts = fonts.get();
        for (const auto &group : SETS) {
            // Sets are added in the order of SETS, so both lists share their index; set() and
            // buildsWithoutComplaint depend on that.
            sets.push_back(std::make_unique<DisplayUnitSet>());
            QStringList names;
            // The top units come from the repository's key list, not from ELEMENTS, so the screen
            // is built from what the definition holds. The counts in SETS then tell whether a unit
            // is missing or too many.
            repository.getKeyList(SECTION + group.first, &names);
            for (const QString &name : names)
                sets.back()->addDisplayUnit(
                    new AtomDisplayUnit(SECTION + group.first + QLatin1Char('/') + name, &view,
                                        Qt::FramelessWindowHint | Qt::CustomizeWindowHint));
        }
        // Here the group itself is the unit, so its path is used as it is, and its elements such
        // as mess1 or txt0 are reached through getChildren.
        for (const QString &group : SINGLE_UNITS)
            singles.push_back(new AtomDisplayUnit(
                SECTION + group, &view, Qt::FramelessWindowHint | Qt::CustomizeWindowHint));
    }
    // The sets are destroyed first, while view and the globals are still there for the units. The
    // single units stay with view, their parent widget, which deletes them when the members are
    // destroyed after this body.
    ~Screen()
    {
        sets.clear();
        global::repository = nullptr;
        global::fonts = nullptr;
    }

    // Finds the set by its group name and returns a reference into sets, valid as long as this
    // Screen lives.
    DisplayUnitSet &set(const QString &group)
    {
        for (int i = 0; i < SETS.size(); ++i) {
            if (SETS.at(i).first == group)
                return *sets.at(i);
        }
        // A name that is not in SETS is a mistake in the test itself, so the program stops here;
        // that is also why no value is returned after the loop.
        qFatal("no set %s", qPrintable(group));
    }

    // Lists every unit of the sets and the single units together, each top unit followed by its
    // descendants.
    QList<AtomDisplayUnit *> allUnits()
    {
        QList<AtomDisplayUnit *> units;
        // Limited to direct children because collectUnits descends by itself; a full search would
        // list nested units a second time, and the count of translated texts would come out too
        // high.
        for (AtomDisplayUnit *top :
             view.findChildren<AtomDisplayUnit *>(QString(), Qt::FindDirectChildrenOnly))
            collectUnits(top, units);
        return units;
    }

    // The order of these members matters: io is built first and destroyed last, so it is there to
    // take log lines while the repository, the fonts and the units come and go. view stands before
    // sets, so it outlives them.
    TestIoManager io;
    RepositoryUtilities repository;
    // Created by its initializer, hence before the constructor body hands the pointer to
    // global::fonts.
    std::unique_ptr<FontCollection> fonts = std::make_unique<FontCollection>();
    // Parent of every top unit and never shown; the tests look at geometry and text without
    // painting.
    QWidget view;
    std::vector<std::unique_ptr<DisplayUnitSet>> sets;
    // Plain pointers without ownership, in the order of SINGLE_UNITS; view deletes the units.
    std::vector<AtomDisplayUnit *> singles;
};

} // namespace

// Checks the definition in steps: first the raw XML against ELEMENTS, then each element as the
// repository delivers it, then the widgets built from it. Qt Test runs the slots in the order
// declared here and feeds each test from the _data slot of the same name. There are no fields: a
// test builds its own repository or Screen, so its units and log lines end with it.
class TestDisplayUnitSection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyElementIsSpecified();
    void element_data();
    void element();
    void buildsWithoutComplaint();
    void unitsLieInsideTheirParent();
    void settingFieldsByParameter_data();
    void settingFieldsByParameter();
    void textsFitInEveryLanguage_data();
    void textsFitInEveryLanguage();
};

// Runs once before the other slots. The text sizes measured later depend on the font, so the run
// stops here if the compiled-in font cannot be added or if FontCollection would pick a different
// family.
void TestDisplayUnitSection::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
    QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Kavix Sans"));
}

// Compares the complete list of elements in both directions: an element without a row fails, and
// so does a row without an element or one in the wrong place. It reads the XML itself and not
// through the repository, so the list does not depend on the code that the other tests exercise.
void TestDisplayUnitSection::everyElementIsSpecified()
{
    QFile file(QStringLiteral(":/Resources/mainapplication.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    // The section is looked for directly below the document's root element; a null element means
    // it is absent.
    const QDomElement section
        = document.documentElement().firstChildElement(QStringLiteral("DisplayUnitSection"));
    QVERIFY(!section.isNull());
    QStringList paths;
    collectPaths(section, QString(), paths);

    QStringList expected;
    // The groups in document order. They are needed besides ELEMENTS because the group elements
    // without a row of their own have to be inserted at the right places.
    const QStringList order
        = {"FIXED_TEXT_FIELD", "Measurefields", "SK0", "SK1", "SK2", "SK3", "SK4", "TastenTest"};
    for (const QString &group : order) {
        // For SK0 this gives "SK0", then "SK0/Modus", "SK0/Modus/Text_0" and so on. Measurefields
        // and TastenTest are left out because the loop below finds them as rows; adding them here
        // would list them twice.
        if (group != QLatin1String("Measurefields") && group != QLatin1String("TastenTest"))
            expected.append(group);
        for (const Element &element : ELEMENTS) {
            const QString path = QString::fromLatin1(element.path);
            // The equality catches the row of the group itself. The slash in the prefix keeps a
            // group from taking the rows of another whose name merely starts the same way, as SK1
            // would with an SK10.
            if (path == group || path.startsWith(group + QLatin1Char('/')))
                expected.append(path);
        }
    }
    QCOMPARE(paths, expected);
}

// One test row per element, named by its path, so that a failure shows which element is wrong and
// a single one can be run by name.
void TestDisplayUnitSection::element_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    for (const Element &element : ELEMENTS)
        QTest::newRow(element.path)
            << QString::fromLatin1(element.path) << QString::fromUtf8(element.attributes)
            << textOf(element.label) << textOf(element.text);
}

// The attributes the layout gives, the untranslated label and the German text, as the
// repository delivers them without an active language.
void TestDisplayUnitSection::element()
{
    QFETCH(QString, path);
    QFETCH(QString, attributes);
    QFETCH(QString, label);
    QFETCH(QString, text);

    // No Screen is needed, as no widget is built. The log collector exists before the repository
    // so that it also takes what the repository logs, which the last check requires to be nothing.
    TestIoManager io;
    RepositoryUtilities repository;
    std::list<NameValue> list;
    QVERIFY(repository.getAttributes(SECTION + path, &list));
    QMap<QString, QString> actual;
    QString actualLabel;
    QString actualText;
    for (const NameValue &entry : list) {
        if (entry.name == QLatin1String("LABEL")) {
            // An element can deliver LABEL twice, once translated and once not, and the flag
            // decides which of the two strings it fills. The string is still null the first time;
            // if it is not, a second entry of the same kind has arrived and would overwrite the
            // first.
            QVERIFY2((entry.translated ? actualText : actualLabel).isNull(), "LABEL twice");
            (entry.translated ? actualText : actualLabel) = entry.value;
        } else {
            actual.insert(entry.name, entry.value);
        }
    }
    // The string goes back to UTF-8 because parseAttributes works on the form used in ELEMENTS.
    const QMap<QString, QString> wanted = parseAttributes(attributes.toUtf8().constData());
    // Only the wanted names are looked up, so further attributes in the definition do no harm. A
    // missing one yields an empty string and fails: without PCOL the message reads: PCOL is "",
    // not "1".
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        QVERIFY2(actual.value(it.key()) == it.value(),
                 qPrintable(QStringLiteral("%1 is \"%2\", not \"%3\"")
                                .arg(it.key(), actual.value(it.key()), it.value())));
    // For text0/Text_2 the label is "--" and the text null; for text0/Text_0 the label is null and
    // the text "Vte". Comparing both also catches a text that has moved from one kind to the
    // other.
    QCOMPARE(actualLabel, label);
    QCOMPARE(actualText, text);
    QCOMPARE(io.lines.size(), 0);
}

// Builds the whole screen once and expects the right number of units and an empty log.
void TestDisplayUnitSection::buildsWithoutComplaint()
{
    Screen screen;
    // FIXED_TEXT_FIELD, for example, must hold 27 units, whose IDs run from 0 to 26 in ELEMENTS.
    // Children such as Text_0 do not count, because just the top units are added to the set.
    for (int i = 0; i < SETS.size(); ++i)
        QCOMPARE(int(screen.sets.at(i)->size()), SETS.at(i).second);
    QCOMPARE(int(screen.singles.size()), int(SINGLE_UNITS.size()));
    // Unknown attributes, pictures that do not load and duplicate ids would all be logged.
    for (const TestIoManager::LogLine &line : screen.io.lines)
        qWarning("%s", qPrintable(line.text));
    // The lines were printed as warnings beforehand, since this comparison would report no more
    // than their number.
    QCOMPARE(screen.io.lines.size(), 0);
    QVERIFY(!screen.io.hasFailure());
}

// A unit reaching out of its parent is cut off; units at x 1000 are text sources only, and a
// unit without a size is sized when it is shown.
void TestDisplayUnitSection::unitsLieInsideTheirParent()
{
    // The geometry is taken as built from the definition, before anything is shown or laid out.
    Screen screen;
    // Fields may touch the edge: BottomField_4 ends at 644 + 156 = 800 and 430 + 50 = 480 and is
    // still contained.
    const QRect deviceScreen(0, 0, 800, 480);
    for (AtomDisplayUnit *unit : screen.allUnits()) {
        const QString name = unit->getInternalName();
        if (unit->parentWidget() == &screen.view) {
            // Four cases for top units. One without a size must have no position either, as with
            // ModusAnzeige and Sauerstoff100. The key test page has to end above y 425, clear of
            // the bottom row that starts at 430; it ends at 60 + 290 = 350. Measurefields is
            // exempt, and its row gives no position. The others must lie on the screen.
            if (unit->size().isEmpty())
                QVERIFY2(unit->pos().isNull(), qPrintable(name));
            else if (name.endsWith(QLatin1String("/TastenTest")))
                QVERIFY2(QRect(0, 0, 800, 425).contains(unit->geometry()), qPrintable(name));
            else if (!name.endsWith(QLatin1String("/Measurefields")))
                QVERIFY2(deviceScreen.contains(unit->geometry()), qPrintable(name));
            continue;
        }
        const QWidget *parent = unit->parentWidget();
        // Below a parent that has no size yet there is nothing to measure against, so its children
        // are passed over as well.
        if (isTextSource(unit) || parent->size().isEmpty())
            continue;
        // A child's geometry is relative to its parent, so the parent's rectangle is taken from
        // 0,0 and not from its place on the screen. In BottomField_0 the unit ends at 106 + 50 =
        // 156, exactly the parent's width.
        QVERIFY2(QRect(QPoint(0, 0), parent->size()).contains(unit->geometry()), qPrintable(name));
        // Also covers children whose row leaves WIDTH and HEIGHT open: inside a sized parent they
        // must end up with a size.
        QVERIFY2(!unit->size().isEmpty(), qPrintable(name));
    }
}

// Each row names the group, the PARAMETER_ID, the ID of the field within its group and the ID of
// the value child. PEEP reads: parameter 0 belongs to BottomField_0, which has ID 4, and its value
// goes to Text_1. The numbers have to be changed together with those in ELEMENTS.
void TestDisplayUnitSection::settingFieldsByParameter_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("valueChild");
    QTest::newRow("PEEP") << "FIXED_TEXT_FIELD" << 0 << 4 << 1;
    QTest::newRow("PINSP") << "FIXED_TEXT_FIELD" << 1 << 5 << 1;
    QTest::newRow("VT") << "FIXED_TEXT_FIELD" << 2 << 6 << 1;
    QTest::newRow("FREQ") << "FIXED_TEXT_FIELD" << 3 << 7 << 1;
    QTest::newRow("PRAEOXY") << "FIXED_TEXT_FIELD" << 23 << 26 << 1;
    QTest::newRow("TI") << "FIXED_TEXT_FIELD" << 29 << 8 << 1;
    QTest::newRow("PMAX") << "FIXED_TEXT_FIELD" << 51 << 25 << 1;
    QTest::newRow("DELTA_P") << "SK0" << 6 << 1 << 1;
    // The value, not the "off" text that shares the value mark.
    QTest::newRow("TRIGGER_INSP") << "SK0" << 7 << 2 << 1;
    // Parameter 13 belongs to the soft key SK0/Modus, whose value child lies above the caption.
    QTest::newRow("NIV") << "SK0" << 13 << 0 << 1;
    // Shares its place on the screen, 720,305, with the DELTA_P key, so the two are told apart by
    // the parameter and not by position.
    QTest::newRow("TRIGGER_WINDOW") << "SK0" << 56 << 3 << 1;
}

// The view finds a setting's field by the parameter and writes into its value label.
void TestDisplayUnitSection::settingFieldsByParameter()
{
    QFETCH(QString, group);
    QFETCH(int, parameter);
    QFETCH(int, unit);
    QFETCH(int, valueChild);
    Screen screen;
    // The lookup goes through the set, which knows its top units; the group therefore has to be
    // the one that holds the field.
    AtomDisplayUnit *field = screen.set(group).getDisplayUnitByEinstellParameterID(parameter);
    QVERIFY(field);
    // The casts give both sides of the comparison the same type, which QCOMPARE demands.
    QCOMPARE(int(field->getID()), unit);
    // In SK0/Trigger both Text_1 and Text_3 carry ACTION_TYPE=1, so this also pins which of the
    // two is returned: the one with ID 1.
    AtomDisplayUnit *value = field->getDisplayValueItem();
    QVERIFY(value);
    QCOMPARE(int(value->getID()), valueChild);
    // Child 0 is the caption in these fields, or the picture in TriggerWindow, and has to be there
    // beside the value.
    QVERIFY(field->getAtomDisplayUnitByID(0));
    QCOMPARE(screen.io.lines.size(), 0);
}

// One row per language code, so a text that is too long is reported under its language and the
// other languages are still tested.
void TestDisplayUnitSection::textsFitInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &language : TestLanguages::codes())
        QTest::newRow(qPrintable(language)) << language;
}

// Builds the screen, switches the language, has the units fetch their texts again and then
// measures each translated text with the unit's own font against the unit's own size.
void TestDisplayUnitSection::textsFitInEveryLanguage()
{
    QFETCH(QString, language);
    Screen screen;
    // The units exist already and got their texts without this language, so the switch alone is
    // not enough: the update calls below bring the new texts into the labels.
    QVERIFY(screen.repository.setActiveLanguage(language.toLatin1().constData()));
    QStringList reports;
    // Connected before the update so that errors raised while the texts are fetched are collected;
    // all of them are then shown in one message.
    connect(&screen.repository, &RepositoryUtilities::translationError,
            [&reports](TransErData data) { reports << data.key + QLatin1Char(' ') + data.error; });

    // The update stands to the left of the && so that it is called for every set and unit even
    // after one has failed. The other way round the first failure would skip the rest, and their
    // translation errors would not be reported.
    bool updated = true;
    for (const auto &set : screen.sets)
        updated = set->updateLanguageFromRepository() && updated;
    for (AtomDisplayUnit *unit : screen.singles)
        updated = unit->updateLanguageFromRepository() && updated;
    QVERIFY(updated);
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join(QLatin1Char('\n'))));
    // Missing glyphs are logged by the size check.
    for (const TestIoManager::LogLine &line : screen.io.lines)
        qWarning("%s", qPrintable(line.text));
    QCOMPARE(screen.io.lines.size(), 0);

    // A label does not wrap its text: every line must fit as written.
    int translated = 0;
    for (AtomDisplayUnit *unit : screen.allUnits()) {
        // Units without text have nothing to measure, and units with a picture show that instead.
        if (unit->text().isEmpty() || !unit->pixmap().isNull())
            continue;
        // The attributes are read again because the unit holds just the resulting text, while the
        // repository's entries tell whether it was translated.
        std::list<NameValue> attributes;
        screen.repository.getAttributes(unit->getInternalName(), &attributes);
        bool isTranslated = false;
        for (const NameValue &entry : attributes)
            isTranslated = isTranslated || entry.translated;
        // Leaves out fixed labels such as "mbar" or "--", which are the same in each language.
        if (!isTranslated)
            continue;
        ++translated;
        // With flags 0 there is no word wrap, and line breaks in the text count: "Inspi-\nration"
        // is measured as two lines, which have to fit the 80 by 52 pixels of its label. Units
        // parked at x 1000 are measured too, each against its own size.
        const QRect needed = unit->fontMetrics().boundingRect(unit->rect(), 0, unit->text());
        QVERIFY2(needed.width() <= unit->width() && needed.height() <= unit->height(),
                 qPrintable(QStringLiteral("%1: \"%2\" needs %3x%4 in %5x%6")
                                .arg(unit->getInternalName(), unit->text())
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(unit->width())
                                .arg(unit->height())));
    }
    // The number of rows in ELEMENTS that have a text: 16 in FIXED_TEXT_FIELD, 8 in Measurefields,
    // 4 each in SK0 and SK3, 3 in SK4 and 1 in TastenTest. It keeps the loop from passing because
    // it skipped units, for instance when a text came back empty. Adding or removing a translated
    // text changes it.
    QCOMPARE(translated, 36);

    // The start menu's count-down puts the seconds behind the count-down text.
    AtomDisplayUnit *lastPatient = screen.set("SK3").getDisplayUnitByID(0);
    // Unit 0 of SK3 is DU0, the key whose count-down text is held by child 1 and shown by child 0.
    QVERIFY(lastPatient);
    // From "Letzter Patient\nin" this makes two lines, the second reading "in 20 s".
    const QString countDown = lastPatient->getAtomDisplayUnitByID(1)->text() + " 20 s";
    AtomDisplayUnit *shown = lastPatient->getAtomDisplayUnitByID(0);
    // Measured with the font and size of child 0, where the text appears. The loop above has
    // checked child 1 in its own box and without the seconds, so it says nothing about this case.
    const QRect needed = shown->fontMetrics().boundingRect(shown->rect(), 0, countDown);
    QVERIFY2(needed.width() <= shown->width() && needed.height() <= shown->height(),
             qPrintable(countDown));
}

int main(int argc, char **argv)
{
    // The environment and the font isolation are set up before the application object, so that
    // they are in force when Qt starts its font handling. Both are declared before app and
    // therefore outlive it.
    TestEnvironment environment;
    IsolatedFonts fonts;
    // Without the isolation the sizes could come from fonts installed on the machine, so the
    // program ends with a failing exit code before a test runs.
    if (!fonts.isValid())
        return 1;
    QApplication app(argc, argv);
    // Has to come before the tests, which open the definition under ":/Resources" and load the
    // compiled-in font.
    initCorvanaResources();
    TestDisplayUnitSection tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_displayunitsection.moc"
