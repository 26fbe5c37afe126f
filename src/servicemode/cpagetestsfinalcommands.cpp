// The command interpreter of the final-test page: what each test-bench command does and
// answers.
#include "cpagetestsfinal.h"

#include "app/globals.h"
#include "app/logging.h"
#include "control/link/sensorinterface.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "datapool/md5xml.h"
#include "datapool/xmldatenpool.h"
#include "platform/bluetoothadapter.h"
#include "platform/iomanager.h"
#include "servicemode/cbluetoothutils.h"
#include "servicemode/cdoublelabel.h"
#include "servicemode/cservicemode.h"
#include "servicemode/cversionutils.h"
#include "servicemode/cxcutils.h"
#include "servicemode/miscutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <limits>

namespace {

// The seven serial numbers of the data pool as the bench numbers them.
const int SERIAL_NUMBER_INDEX[] = {
    DatenPool::SERIAL_MAINBOARD,   DatenPool::SERIAL_POWERBOARD, DatenPool::SERIAL_DISPLAY,
    DatenPool::SERIAL_FLOW_SENSOR, DatenPool::SERIAL_QT_LICENCE, DatenPool::SERIAL_PNEUMATIC_UNIT,
    DatenPool::SERIAL_DEVICE,
};
// Counts characters, leading zeros included. Ten are enough for 2147483647, the largest number
// setSerialNumber stores.
constexpr int MAX_SERIAL_NUMBER_CHARACTERS = 10;

// "se": the parameters the bench may set, numbered from 1.
const int EP_PARAMETERS[] = {
    EinstellParameterSet::PEEP, EinstellParameterSet::PMAX, EinstellParameterSet::TI,
    EinstellParameterSet::FREQ, EinstellParameterSet::VT,   EinstellParameterSet::FLOW_RAMP,
};

// The bench number is the position in the table plus 1, so the order of the rows is part of the
// protocol: inserting or moving a row renumbers the channels behind it.
struct TestChannel
{
    // Shown on the page only; the reply carries just the value.
    const char *name;
    int channel; // -1: no channel, always 0
};

// "qt": the averaged XC channels, numbered from 1.
const TestChannel TEST_CHANNELS[] = {
    {"Flow internal", CXCUtils::CH_INTERNAL_FLOW},
    {"Molar mass", CXCUtils::CH_MOLAR_MASS},
    {"rel Humidity", -1},
    {"FiO2", CXCUtils::CH_O2_CONCENTRATION},
    {"Temp internal", CXCUtils::CH_GAS_TEMPERATURE},
    {"Temp sensor 2", CXCUtils::CH_GAS_TEMPERATURE_2},
    {"Temp device", CXCUtils::CH_DEVICE_TEMPERATURE},
    {"Pressure Input", CXCUtils::CH_INPUT_PRESSURE},
    {"Pressure Valve", CXCUtils::CH_VALVE_PRESSURE},
    {"Pressure PEEP", CXCUtils::CH_PEEP_PRESSURE},
    {"Pressure device", CXCUtils::CH_DEVICE_PRESSURE},
    {"Pressure patient", CXCUtils::CH_PATIENT_PRESSURE},
    {"Pressure atmosphere", CXCUtils::CH_ATMOSPHERIC_PRESSURE},
    {"I Valve 1", CXCUtils::CH_BYPASS_CURRENT},
    {"I Valve 2", CXCUtils::CH_INJECTOR_CURRENT},
    {"Volt 3V3", CXCUtils::CH_SUPPLY_3V3},
    {"Volt 5V", CXCUtils::CH_SUPPLY_3V3 + 1},
    {"Volt 6V5", CXCUtils::CH_SUPPLY_3V3 + 2},
    {"Volt 9_15V", CXCUtils::CH_SUPPLY_3V3 + 3},
    {"Errornr", CXCUtils::CH_ERROR_NUMBER},
    {"Packetcounter", CXCUtils::CH_PACKET_COUNTER},
    {"CO2 Pressure", CXCUtils::CH_CO2_PRESSURE},
    {"CO2 Vol%", CXCUtils::CH_CO2},
    {"Flow SyTaven", CXCUtils::CH_FLOW},
};
// The number of samples that queryTest asks CXCUtils to average for one answer.
constexpr int TEST_SAMPLES = 20;

// The codes have gaps, so calibrateSensor searches this table for a match instead of using the
// code as an index. The order of the rows is free, but a code must stay unique: with duplicates
// the last match would win.
struct CalibrationSensor
{
    // Compared as an unsigned number, so it must not be negative.
    int code; // as the bench names it
    const char *name;
    int sensor; // of CXCUtils::calibrateSensor
};

// "sq": the calibratable sensors; the CO2 module only to zero.
const CalibrationSensor CALIBRATION_SENSORS[] = {
    {7, "dev temp", 9}, {10, "PEEP", 1},       {11, "device", 2},
    {12, "patient", 0}, {13, "atmosphere", 5}, {23, "co2", CXCUtils::SENSOR_CO2},
};

// "ql": the power switches whose loopback is tested.
const char *const LOOPBACK_DEVICES[] = {
    "/dev/kavix/enable_Flow",
    "/dev/kavix/enable_CO2",
    "/dev/null",
    "/dev/null",
};

// "ss": bench number to sound id and name.
struct SpeakerSound
{
    // The id for playSound. It differs from the bench number, which is the row counted from 0:
    // bench number 0 plays sound 3, bench number 3 plays sound 5.
    int sound;
    const char *name;
};
const SpeakerSound SPEAKER_SOUNDS[] = {
    {3, "high priority"}, {2, "medium priority"}, {1, "low priority"},
    {5, "startup"},       {6, "500Hz sine"},
};

// The buzzer is switched through playSound as well, so on and off are sound ids of their own and
// must not collide with those in SPEAKER_SOUNDS.
constexpr int SOUND_BUZZER_ON = 100;
constexpr int SOUND_BUZZER_OFF = 101;
constexpr int SPEAKER_VOLUME = 100;
constexpr int BRIGHTNESS_STEP = 10;
constexpr int BRIGHTNESS_MAX = 100;
// The largest value that, doubled by setVcom, still fits a byte: 127 becomes 254.
constexpr int VCOM_MAX = 127;
constexpr int GA_DEFAULT_LEVEL = 100;
constexpr int CMD_EEPROM_READ = CXCUtils::CMD_EEPROM_READ;
constexpr int BLEED_STOP_WAIT_MS = 200;
// The bench counts components from 0 to 8; queryRevision adds 1 before it asks CVersionUtils,
// which therefore gets 1 to 9.
constexpr int VERSION_COMPONENTS = 9;
constexpr int SELF_TEST_RUN_FLAG = 2;

// The logs the bench erases, below the data directory.
struct LogPattern
{
    const char *folder;
    const char *pattern;
};
// The question mark stands for exactly one character, so "AlarmLog.1" matches the first pattern
// while "AlarmLog.10" and "AlarmLog" stay.
const LogPattern ERASED_LOGS[] = {{"Persistency", "*Log.?"}, {"DebugLog", "Debug*.?"}};

// Accepts ASCII digits only, which QChar::isDigit would not ensure, as it also takes digits of
// other scripts. An empty text is refused, so a missing parameter, read as an empty string, fails
// the number parsers.
bool isDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// Digits only, within 32 bits.
bool parseUnsigned(const QString &text, quint32 *value)
{
    // QString::toUInt tolerates surrounding blanks and a sign, so the digits are checked first.
    // After that the conversion can fail only by overflow: "4294967296" is refused, "4294967295"
    // is not.
    if (!isDigits(text))
        return false;
    bool ok = false;
    const uint v = text.toUInt(&ok);
    // The target is written on success only; on failure the caller's initial value stays.
    if (ok)
        *value = v;
    return ok;
}

// An optional minus sign and digits, within int.
bool parseSigned(const QString &text, int *value)
{
    // Only one minus is stripped, so "-" leaves an empty text and "--5" leaves "-5"; both are
    // refused. A leading plus is refused as well.
    const QString digits = text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
    if (!isDigits(digits))
        return false;
    bool ok = false;
    // The whole text is converted, not the stripped digits, because -2147483648 is a valid int
    // while 2147483648 is not.
    const int v = text.toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

// A signed decimal read without check: a text that is not a number counts as 0.
int signedWithoutCheck(const QString &text)
{
    // A number outside the range of int counts as 0 too, so a caller that needs to tell such input
    // from a real 0 must use parseSigned.
    return text.toInt();
}

// A "0x" prefix is refused because x is no hex digit. The length is left to the callers, which
// limit it before they convert.
bool isHexDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
}

IntegerEinstellParameter *parameter(int id)
{
    // Null when there is no data pool, so callers test one pointer for both cases before they use
    // the setting.
    return global::datenpool ? global::datenpool->getEPByID(unsigned(id)) : nullptr;
}

// The setting of that element name, compared exactly.
IntegerEinstellParameter *parameterNamed(const QString &name)
{
    if (!global::datenpool || !global::datenpool->getEPSet())
        return nullptr;
    // A linear search over the whole set; the first setting of that name wins.
    for (IntegerEinstellParameter *p : global::datenpool->getEPSet()->getEinstellParameter()) {
        if (p->name() == name)
            return p;
    }
    return nullptr;
}

// Removes the files of the folder that match the pattern as the shell's glob would (case
// sensitive, no hidden files). A folder that is a link is not entered. False when a file
// could not be removed or the folder cannot be used.
bool removeMatchingFiles(const QString &folder, const QString &pattern)
{
    const QFileInfo info(folder);
    // For a link whose target is gone, exists() is false, so the link test is needed to send it to
    // the refusal below. A folder that is simply missing has nothing to erase and counts as
    // success.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink() || !info.isDir()) {
        VLOG_ERROR("%s is no folder, nothing erased there", qUtf8Printable(folder));
        return false;
    }
    QDir dir(folder);
    // The names are collected before the first removal, so the loop does not walk a directory that
    // changes under it. Leaving out QDir::Hidden keeps dot files from being listed; QDir::System
    // adds entries that are not regular files, such as broken links.
    const QStringList names = dir.entryList(
        {pattern}, QDir::Files | QDir::System | QDir::NoDotAndDotDot | QDir::CaseSensitive);
    bool ok = true;
    for (const QString &name : names) {
        // A failure is remembered but does not end the loop, so one file that cannot be removed
        // does not keep the others.
        if (!dir.remove(name)) {
            VLOG_ERROR("could not remove %s", qUtf8Printable(name));
            ok = false;
        }
    }
    return ok;
}

// The device has its own module check; the desktop has no module, which passes at once.
int checkBluetoothModule(CDoubleLabel *)
{
    return 0;
}

// Firmware and software upgrades from the stick belong to the device's own update path; here
// they report success without further effect.
bool upgradeXcFirmware(CDoubleLabel *, const QString &)
{
    return true;
}

bool upgradeDeviceSoftware(CDoubleLabel *, const QString &)
{
    return true;
}

} // namespace

// Runs the command selected by commandIndex through its member function pointer. Two modes can
// refuse it beforehand: a running bleed-time measurement and the key test. A handler either
// answers by itself and returns HANDLED, or returns an error code that is passed on to the caller.
int CPageTestsFinal::processPaket()
{
    const TestBenchCommand *cmd = command(commandIndex);
    if (!VASSERT(cmd))
        return ERR_UNKNOWN;
    // Only "qc" can ask about or stop a running measurement; the key test ends only by "sk".
    if (bleedTimeRunning == 1 && cmd->code != QLatin1String("qc"))
        return ERR_UNKNOWN_COMMAND;
    // The refusal is answered here with the line and a question mark and therefore counts as
    // handled. The early return also skips the hiding of the pictures, so a refused command does
    // not change what is on the screen.
    if (keyTestActive && cmd->code != QLatin1String("sk")) {
        sendReply(currentLine + QLatin1Char('?'));
        return HANDLED;
    }

    // Decided before the command runs: a command that processes events may see further
    // lines parsed meanwhile.
    const bool keep = keepsPictures();
    const int result = (this->*cmd->run)();
    // A command that fails leaves a visible picture alone; only a handled one whose rule does not
    // keep the pictures hides both.
    if (result == HANDLED && !keep) {
        dotInversionLabel->hide();
        testImageLabel->hide();
    }
    return result;
}

// Applies the picture rule of the current command to its parameters and to the measurement state.
// It only reads, and its answer holds only before the command runs, since a handler may change
// bleedTimeRunning.
bool CPageTestsFinal::keepsPictures() const
{
    const TestBenchCommand *cmd = command(commandIndex);
    if (!cmd)
        return false;
    // QStringList::value returns an empty string for a missing entry, so no check of the count is
    // needed here or in the handlers that read parameters the same way.
    const QString first = m_parameterList.value(0);
    switch (cmd->pictures) {
    case TestBenchCommand::Pictures::Hidden:
        return false;
    case TestBenchCommand::Pictures::Kept:
        return true;
    case TestBenchCommand::Pictures::KeptWithParameter:
        return paramCount > 0;
    // Only numbers 1 and 2 keep the pictures. With 0 or anything unreadable the result is false,
    // and that is how "hide" in setTestImage takes effect in processPaket.
    case TestBenchCommand::Pictures::KeptForPicture: {
        quint32 picture = 0;
        return parseUnsigned(first, &picture) && (picture == 1 || picture == 2);
    }
    // True only for the "1" that starts a measurement. The same "1" sent while one is running is a
    // status query, and there bleedTimeRunning is already 1.
    case TestBenchCommand::Pictures::KeptWhenStarting:
        return first == QLatin1String("1") && bleedTimeRunning == 0;
    }
    return false;
}

void CPageTestsFinal::showParameters(const QString &text)
{
    rightLabels[ROW_PARAMETERS]->setPlainText(text);
}

// Builds the common form of an answer with a result: the command line as kept in currentLine, a
// colon, a blank and the value.
void CPageTestsFinal::valueAnswer(const QString &value)
{
    sendReply(currentLine + QStringLiteral(": ") + value);
}

// The plain acknowledgement. Handlers call it after their checks, so that a refused command is not
// acknowledged as well.
void CPageTestsFinal::echo()
{
    sendReply(currentLine);
}

// --- Settings and outputs ---

int CPageTestsFinal::factoryDefaults()
{
    if (!VASSERT(global::datenpool))
        return ERR_FAILED;
    global::datenpool->loadFactoryDefaults();
    valueAnswer(QStringLiteral("1"));
    return HANDLED;
}

int CPageTestsFinal::setValveCurrent()
{
    quint32 valve = 0;
    quint32 current = 0;
    // Both numbers are read before the valve is chosen, so a malformed or missing current is a
    // format error even when the valve number is unknown.
    if (!parseUnsigned(m_parameterList.value(0), &valve)
        || !parseUnsigned(m_parameterList.value(1), &current))
        return ERR_WRONG_FORMAT;
    // Bench number 14 becomes valve index 0, 15 becomes index 1; any other number is refused
    // before setValve is reached.
    int index = 0;
    if (valve == 14) {
        showParameters(QStringLiteral("set bypass"));
    } else if (valve == 15) {
        index = 1;
        showParameters(QStringLiteral("set injector"));
    } else {
        VLOG_ERROR("Wrong parameter specified");
        return ERR_WRONG_NUMBER;
    }
    // Limited to the valve's range and sent once it has stood for the handler's delay.
    CXCUtils::setValve(index, float(current));
    echo();
    return HANDLED;
}

int CPageTestsFinal::setBuzzer()
{
    quint32 state = 0;
    if (!parseUnsigned(m_parameterList.value(0), &state))
        return ERR_WRONG_FORMAT;
    int sound = 0;
    if (state == 0) {
        sound = SOUND_BUZZER_OFF;
        showParameters(QStringLiteral("buzzer off"));
    } else if (state == 1) {
        sound = SOUND_BUZZER_ON;
        showParameters(QStringLiteral("buzzer on"));
    } else {
        // The page shows the unknown state although the command is refused; no sound is played on
        // this path.
        showParameters(QStringLiteral("unknown"));
        return ERR_VALUE_ILLEGAL;
    }
    // Without an IoManager the output is skipped and the command still acknowledged. Other
    // handlers for simple outputs, such as setLed and setI2cLine, do the same.
    if (global::ioManager)
        global::ioManager->playSound(sound);
    echo();
    return HANDLED;
}

// Has three forms: without a parameter it reports the brightness, "g" and "k" step it up or down
// by 10, and a number sets it. All changes are turned into a difference first, so that one path
// limits, shows, applies and stores them.
int CPageTestsFinal::setDisplay()
{
    IntegerEinstellParameter *brightness = parameter(EinstellParameterSet::BRIGHTNESS);
    if (!brightness)
        return ERR_FAILED;
    const int current = brightness->value();
    if (paramCount == 0) {
        valueAnswer(QString::number(std::clamp(current, 0, BRIGHTNESS_MAX)));
        return HANDLED;
    }

    const QString text = m_parameterList.value(0);
    int change = 0;
    if (text == QLatin1String("g")) {
        change = BRIGHTNESS_STEP;
    } else if (text == QLatin1String("k")) {
        change = -BRIGHTNESS_STEP;
    } else {
        const int wanted = signedWithoutCheck(text);
        if (wanted < 0 || wanted > BRIGHTNESS_MAX)
            return ERR_VALUE_ILLEGAL;
        // An absolute value becomes a difference: at 40, a wanted 25 gives -15, and the page shows
        // "darker (-15) 25".
        change = wanted - current;
    }
    // The sum is limited, not the step: at 95 a "g" gives 105 and is cut to 100, while the page
    // still names the step as +10.
    const int value = std::clamp(current + change, 0, BRIGHTNESS_MAX);
    showParameters((change >= 0 ? QStringLiteral("brighter (+") : QStringLiteral("darker ("))
                   + QStringLiteral("%1) %2").arg(change).arg(value));
    if (global::ioManager)
        global::ioManager->setBrightness(value);
    // The limited value is stored in the setting too, since the next relative step starts from
    // there.
    brightness->setValue(value);
    echo();
    return HANDLED;
}

int CPageTestsFinal::setEp()
{
    quint32 patient = 0;
    quint32 number = 0;
    int value = 0;
    // All three numbers must be readable before anything is changed, so a format error leaves the
    // patient group as it was.
    if (!parseUnsigned(m_parameterList.value(0), &patient)
        || !parseUnsigned(m_parameterList.value(1), &number)
        || !parseSigned(m_parameterList.value(2), &value))
        return ERR_WRONG_FORMAT;

    int type = 0;
    switch (patient) {
    case 1:
        type = IntegerEinstellParameter::Erw;
        break;
    case 2:
        type = IntegerEinstellParameter::Kind;
        break;
    case 3:
        type = IntegerEinstellParameter::KlKind;
        break;
    default:
        return ERR_VALUE_ILLEGAL;
    }
    IntegerEinstellParameter *patientParameter = parameter(EinstellParameterSet::PATIENT);
    if (!patientParameter)
        return ERR_FAILED;
    // The patient group is set before the parameter number is looked at.
    patientParameter->setValue(type);

    // The check for 0 must come before the index is formed: number is unsigned, and 0 - 1 would
    // wrap to a huge index.
    if (number < 1 || number > std::size(EP_PARAMETERS))
        return ERR_VALUE_ILLEGAL;
    IntegerEinstellParameter *target = parameter(EP_PARAMETERS[number - 1]);
    if (!target)
        return ERR_FAILED;
    // setValue may not take the value as given, so it is read back. If it differs, the old value
    // is restored and the command refused, rather than leaving an adjusted value the bench did not
    // ask for. The patient group set above stays changed even then.
    const int previous = target->value();
    target->setValue(value);
    if (target->value() != value) {
        target->setValue(previous);
        return ERR_VALUE_ILLEGAL;
    }
    echo();
    return HANDLED;
}

int CPageTestsFinal::setI2cLine()
{
    // The first parameter names the line, "sda" or "scl", in lower case only. The second is the
    // level; any text other than "1" or "0", or none at all, releases the line.
    const QString line = m_parameterList.value(0);
    const QString level = m_parameterList.value(1);
    const bool sda = line == QLatin1String("sda");
    if (!sda && line != QLatin1String("scl"))
        return ERR_VALUE_ILLEGAL;
    // 1 drives the line high, 2 low, 0 releases it.
    int state = 0;
    if (level == QLatin1String("1"))
        state = 1;
    else if (level == QLatin1String("0"))
        state = 2;
    if (IoManager *io = global::ioManager) {
        if (sda)
            io->setI2cSda(state);
        else
            io->setI2cScl(state);
    }
    echo();
    return HANDLED;
}

int CPageTestsFinal::setKeyTest()
{
    quint32 state = 0;
    if (!parseUnsigned(m_parameterList.value(0), &state))
        return ERR_WRONG_FORMAT;
    if (state == 1) {
        // From here on processPaket refuses every command but "sk", so the bench must send the
        // state 0 before it can go on with other tests.
        keyTestActive = true;
        showParameters(QStringLiteral("key test active"));
        // The shell hands keys to a page only in edit mode; in scroll mode (after a start
        // with --finaltest) it would drop most keys and scroll away on the main encoder.
        if (!editMode)
            enterEditMode();
    } else if (state == 0) {
        // Clears the flag only; an edit mode entered at the start of the test is not left here.
        keyTestActive = false;
        showParameters(QStringLiteral("key test inactive"));
    } else {
        showParameters(QStringLiteral("unknown"));
        return ERR_VALUE_ILLEGAL;
    }
    echo();
    return HANDLED;
}

// States 1 and 2 each switch one LED on and leave the other alone, so 1 followed by 2 lights both.
// State 0 is the only one that switches LEDs off, and it does so for both.
int CPageTestsFinal::setLed()
{
    quint32 state = 0;
    if (!parseUnsigned(m_parameterList.value(0), &state))
        return ERR_WRONG_FORMAT;
    IoManager *io = global::ioManager;
    switch (state) {
    case 0:
        if (io) {
            io->setMuteLed(false);
            io->setAlarmLed(false);
        }
        showParameters(QStringLiteral("off"));
        break;
    case 1:
        if (io)
            io->setAlarmLed(true);
        showParameters(QStringLiteral("alarm led on"));
        break;
    case 2:
        if (io)
            io->setMuteLed(true);
        showParameters(QStringLiteral("mute led on"));
        break;
    default:
        showParameters(QStringLiteral("unknown"));
        return ERR_VALUE_ILLEGAL;
    }
    echo();
    return HANDLED;
}

int CPageTestsFinal::setSerialNumber()
{
    quint32 index = 0;
    if (!parseUnsigned(m_parameterList.value(0), &index))
        return ERR_WRONG_FORMAT;
    const QString text = m_parameterList.value(1);
    // The length is checked first, so an overlong text is refused before it is looked at as a
    // number, whatever the index says.
    if (text.size() > MAX_SERIAL_NUMBER_CHARACTERS) {
        VLOG_ERROR("Serial number has too many digits");
        return ERR_VALUE_ILLEGAL;
    }
    if (index >= std::size(SERIAL_NUMBER_INDEX)) {
        VLOG_ERROR("First param must be between 0...6");
        return ERR_VALUE_ILLEGAL;
    }
    // A serial number is a non-negative number that the data pool can hold.
    quint32 number = 0;
    // Ten digits can exceed qint32: 4294967295 still parses as quint32 but would turn negative in
    // the pool, so everything above 2147483647 is refused.
    if (!parseUnsigned(text, &number) || number > quint32(std::numeric_limits<qint32>::max()))
        return ERR_VALUE_ILLEGAL;
    if (!VASSERT(global::datenpool))
        return ERR_FAILED;
    // Stored by the next save of the data pool.
    global::datenpool->serialNumbers[SERIAL_NUMBER_INDEX[index]] = qint32(number);
    echo();
    showParameters(QString::number(number));
    return HANDLED;
}

// Reads or sets any setting of the data pool by its element name: one parameter reports the value,
// a second one sets it. The name must match exactly, including case.
int CPageTestsFinal::previousPatient()
{
    const QString name = m_parameterList.value(0);
    IntegerEinstellParameter *setting = parameterNamed(name);
    if (!setting) {
        VLOG_ERROR("EP '%s' not found!", qUtf8Printable(name));
        return ERR_WRONG_NUMBER;
    }
    VLOG_INFO("Current value of '%s' is %d.", qUtf8Printable(name), setting->value());
    if (paramCount == 1) {
        valueAnswer(QString::number(setting->value()));
        return HANDLED;
    }
    const int value = signedWithoutCheck(m_parameterList.value(1));
    VLOG_INFO("setting EP %s (%d) to %d", qUtf8Printable(name), setting->id(), value);
    // In contrast to setEp the value is not read back, and the data pool is saved at once, so the
    // change does not wait for a later save.
    setting->setValue(value);
    if (global::datenpool)
        global::datenpool->saveAll();
    echo();
    return HANDLED;
}

int CPageTestsFinal::setPowerUpSeconds()
{
    quint32 seconds = 0;
    if (!parseUnsigned(m_parameterList.value(0), &seconds))
        return ERR_WRONG_FORMAT;
    if (global::ioManager)
        global::ioManager->setUptimeBase(seconds);
    if (global::datenpool)
        global::datenpool->saveAll();
    echo();
    return HANDLED;
}

int CPageTestsFinal::setSpeaker()
{
    // The volume is set whatever the parameter turns out to be.
    IoManager *io = global::ioManager;
    if (io)
        io->setVolume(SPEAKER_VOLUME);
    quint32 number = 0;
    if (!parseUnsigned(m_parameterList.value(0), &number))
        return ERR_WRONG_FORMAT;
    // Bench numbers start at 0 here, so the number is used as the index directly and the valid
    // range is 0 to 4.
    if (number >= std::size(SPEAKER_SOUNDS)) {
        showParameters(QStringLiteral("unknown"));
        return ERR_VALUE_ILLEGAL;
    }
    showParameters(QString::fromLatin1(SPEAKER_SOUNDS[number].name));
    if (io)
        io->playSound(SPEAKER_SOUNDS[number].sound);
    echo();
    return HANDLED;
}

int CPageTestsFinal::setTestImage()
{
    quint32 picture = 0;
    if (!parseUnsigned(m_parameterList.value(0), &picture))
        return ERR_WRONG_FORMAT;
    switch (picture) {
    case 0:
        // Both pictures go with the command's end.
        showParameters(QStringLiteral("hide"));
        break;
    case 1:
        // The other picture is hidden before this one is shown, so at most one is visible. raise()
        // then puts it above its sibling widgets, which would otherwise cover it.
        testImageLabel->hide();
        dotInversionLabel->show();
        dotInversionLabel->raise();
        break;
    case 2:
        dotInversionLabel->hide();
        testImageLabel->show();
        testImageLabel->raise();
        break;
    default:
        // The command is not handled in this case, so processPaket does not hide anything and a
        // picture shown earlier stays.
        return ERR_VALUE_ILLEGAL;
    }
    echo();
    return HANDLED;
}

// Any number other than 0 starts the pump. Without a sensor interface nothing is switched, but the
// command is still acknowledged.
int CPageTestsFinal::setCo2Pump()
{
    quint32 state = 0;
    if (!parseUnsigned(m_parameterList.value(0), &state))
        return ERR_WRONG_FORMAT;
    if (SensorInterface *sensors = global::ioManager ? global::ioManager->getSensors() : nullptr) {
        if (state != 0)
            sensors->startCO2Pump();
        else
            sensors->stopCO2Pump();
    }
    echo();
    return HANDLED;
}

int CPageTestsFinal::setVcom()
{
    // The preset of -1 makes the call without a parameter a pure read, as it passes -2 on. The
    // bench can ask for the same read by sending -1.
    int value = -1;
    if (paramCount > 0) {
        if (!parseSigned(m_parameterList.value(0), &value))
            return ERR_WRONG_FORMAT;
        if (value < -1 || value > VCOM_MAX)
            return ERR_VALUE_ILLEGAL;
    }
    // Bit 0 of the device's number is its ready flag; a negative number only reads.
    const int previous = MiscUtils::setVcom(value * 2);
    showParameters(QStringLiteral("old %1 new %2").arg(previous).arg(value * 2));
    // Only the form without a parameter answers with the number read; the page shows the old and
    // new numbers in both forms.
    if (paramCount == 0)
        valueAnswer(QString::number(previous));
    return HANDLED;
}

int CPageTestsFinal::eraseLogs()
{
    IoManager *io = global::ioManager;
    if (!VASSERT(io))
        return ERR_FAILED;
    // Logging rests while the files are removed, so that no log being written is pulled away under
    // its writer. There must be no early return before startLogging, or logging would stay off.
    io->stopLogging();
    const QString data = io->getDataPath();
    // With an empty data path the folders would be looked for directly below the root directory,
    // so nothing is erased then and the answer is 0.
    bool erased = !data.isEmpty();
    if (erased) {
        for (const LogPattern &logs : ERASED_LOGS) {
            if (!removeMatchingFiles(data + QLatin1Char('/') + QLatin1String(logs.folder),
                                     QLatin1String(logs.pattern)))
                erased = false;
        }
    }
    io->startLogging();
    VLOG_INFO("Logfiles have been erased.");
    valueAnswer(erased ? QStringLiteral("1") : QStringLiteral("0"));
    return HANDLED;
}

// Takes over the port and reads the document that follows the command line, up to an empty line, a
// size limit or a time limit. The document is only verified here, not loaded into the data pool;
// the answer is 1 or 0.
int CPageTestsFinal::receiveXml()
{
    IoManager *io = global::ioManager;
    // What followed the command line in the same reads is the document's start; a line end
    // pair lying wholly within it is not looked for.
    QByteArray document = rxBuffer;
    rxBuffer.clear();
    // The bytes left over after the document are to be parsed as fresh command lines, so a pending
    // skip of the rest of a line must not swallow them.
    droppingLine = false;
    const qint64 started = io ? io->getMonotonicMs() : 0;
    bool ended = false;

    // Without an IoManager or an open port the loop is skipped, and what was already buffered is
    // checked alone.
    while (!ended && io && m_usbPort >= 0) {
        char buffer[READ_SIZE];
        const int count = io->readFd(m_usbPort, buffer, READ_SIZE, DOCUMENT_READ_TIMEOUT_MS);
        // Ends the document on a timeout without data, on a read error and on a closed port alike.
        if (count <= 0)
            break;
        QByteArray bytes(buffer, count);
        // Carriage returns become line feeds so that a single search finds the end. A CR LF
        // therefore counts as two line ends and already closes the document.
        bytes.replace('\r', '\n');
        // Starts at the last byte already held, because the two line feeds may arrive in separate
        // reads: if 100 bytes end with a line feed at index 99, the search begins at 99 and finds
        // the pair. For an empty document the start is held at 0.
        const qsizetype searchFrom = qMax<qsizetype>(document.size() - 1, 0);
        document.append(bytes);
        const qsizetype pair = document.indexOf("\n\n", searchFrom);
        if (pair >= 0) {
            // Behind the empty line the bench goes on with command lines.
            rxBuffer = document.mid(pair + 2);
            // Keeps the first line feed as the document's last byte and drops the second. With
            // "<a/>" and two line feeds before the next command, pair is 4: the document keeps 5
            // bytes, and rxBuffer starts at index 6.
            document.truncate(pair + 1);
            ended = true;
        } else if (document.size() > MAX_DOCUMENT_BYTES) {
            VLOG_ERROR("xml content too long");
            ended = true;
        } else if (io->getMonotonicMs() - started >= DOCUMENT_TIMEOUT_MS) {
            // Each read has a timeout of its own, which starts anew with every byte, so a sender
            // that trickles data needs this limit on the total time.
            ended = true;
        }
    }

    // An unfinished document is checked as it is (and fails); an oversized one is not read.
    const bool valid = document.size() <= MAX_DOCUMENT_BYTES && !Md5Xml::verify(document).isNull();
    if (!valid)
        VLOG_ERROR("failed to load xml content");
    valueAnswer(valid ? QStringLiteral("1") : QStringLiteral("0"));
    return HANDLED;
}

// Reads or sets the CO2Module setting. The answer reduces it to 0 or 1, and only these two can be
// set. Whether the module counts as active is a different question, which queryCo2Module puts to
// the data pool.
int CPageTestsFinal::co2ModuleInstalled()
{
    IntegerEinstellParameter *module = parameter(EinstellParameterSet::CO2Module);
    if (!module)
        return ERR_FAILED;
    if (paramCount == 0) {
        valueAnswer(module->value() != 0 ? QStringLiteral("1") : QStringLiteral("0"));
        return HANDLED;
    }
    quint32 state = 0;
    if (!parseUnsigned(m_parameterList.value(0), &state))
        return ERR_WRONG_FORMAT;
    if (state > 1)
        return ERR_VALUE_ILLEGAL;
    module->setValue(int(state));
    echo();
    return HANDLED;
}

int CPageTestsFinal::setTime()
{
    const QString text = m_parameterList.value(0);
    showParameters(text);
    // Rejects foreign characters early; the actual shape and the ranges are left to
    // parseBenchDate.
    static const QRegularExpression allowed(QStringLiteral("^[0-9.:-]+$"));
    if (!allowed.match(text).hasMatch())
        return ERR_VALUE_ILLEGAL;
    IoManager *io = global::ioManager;
    if (!io)
        return ERR_FAILED;
    QDateTime when;
    // The device's present time fills in what the text leaves out, such as the year or the whole
    // date.
    if (!parseBenchDate(text, io->getDateTime(), &when))
        return ERR_VALUE_ILLEGAL;

    // The calendar time as the date and time menu hands it over.
    struct tm local = {};
    // struct tm counts years from 1900 and months from 0: 5 March 2024 becomes year 124, month 2,
    // day 5.
    local.tm_year = when.date().year() - 1900;
    local.tm_mon = when.date().month() - 1;
    local.tm_mday = when.date().day();
    local.tm_hour = when.time().hour();
    local.tm_min = when.time().minute();
    local.tm_sec = when.time().second();
    // Lets mktime find out whether summer time applies on that date; a fixed 0 could shift the
    // clock by an hour.
    local.tm_isdst = -1;
    const time_t time = mktime(&local);
    // mktime reports a time it cannot represent as -1, which must not reach the clock. A refusal
    // by setDateTime is answered in the same way.
    if (time == time_t(-1) || !io->setDateTime(qint64(time)))
        return ERR_VALUE_ILLEGAL;
    echo();
    return HANDLED;
}

// Tries three notations in turn and completes them from now. The result is written only when date
// and time are both valid, so on false the caller's variable is untouched.
bool CPageTestsFinal::parseBenchDate(const QString &text, const QDateTime &now, QDateTime *result)
{
    // MMDDhhmm[[CC]YY][.ss]
    static const QRegularExpression compact(
        QStringLiteral("^(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)?(\\d\\d)?(?:\\.(\\d\\d))?$"));
    // [YYYY.]MM.DD-hh:mm[:ss]
    static const QRegularExpression dotted(
        QStringLiteral("^(?:(\\d{4})\\.)?(\\d\\d?)\\.(\\d\\d?)-(\\d\\d?):(\\d\\d)(?::(\\d\\d))?$"));
    // hh:mm[:ss]
    static const QRegularExpression clock(QStringLiteral("^(\\d\\d?):(\\d\\d)(?::(\\d\\d))?$"));

    const QDate today = now.date();
    int year = today.year();
    int month = today.month();
    int day = today.day();
    // The time does not default to the present one: every notation supplies hour and minute, and
    // seconds left out count as 0.
    int hour = 0;
    int minute = 0;
    int second = 0;
    const auto number
        = [](const QRegularExpressionMatch &m, int group) { return m.captured(group).toInt(); };

    // Month and day come first and the year behind the time: "0305143024.15" is 5 March 2024,
    // 14:30:15. Eight digits alone keep the current year.
    QRegularExpressionMatch m = compact.match(text);
    if (m.hasMatch()) {
        month = number(m, 1);
        day = number(m, 2);
        hour = number(m, 3);
        minute = number(m, 4);
        // With ten digits the last pair lands in group 5 and group 6 stays empty; with twelve,
        // group 5 is the century. Group 6 must be asked first, because group 5 is captured in both
        // cases: "030514302024" gives 20 * 100 + 24.
        if (m.hasCaptured(6)) {
            // CCYY
            year = number(m, 5) * 100 + number(m, 6);
        } else if (m.hasCaptured(5)) {
            // YY as the POSIX date utility reads it.
            const int yy = number(m, 5);
            // 68 becomes 2068 and 70 becomes 1970. 69 becomes 1969, which the range check below
            // then refuses.
            year = yy < 69 ? 2000 + yy : 1900 + yy;
        }
        second = m.hasCaptured(7) ? number(m, 7) : 0;
    } else if ((m = dotted.match(text)).hasMatch()) {
        if (m.hasCaptured(1))
            year = number(m, 1);
        // Month stands before day here too, and single digits are allowed except for minutes and
        // seconds: "5.3-9:05" is 3 May, 9:05, in the current year.
        month = number(m, 2);
        day = number(m, 3);
        hour = number(m, 4);
        minute = number(m, 5);
        second = m.hasCaptured(6) ? number(m, 6) : 0;
    } else if ((m = clock.match(text)).hasMatch()) {
        // Only the time is given, so the date stays today's as preset above.
        hour = number(m, 1);
        minute = number(m, 2);
        second = m.hasCaptured(3) ? number(m, 3) : 0;
    } else {
        return false;
    }

    // The calendar time is seconds since 1970; the device's clock ends in 2099.
    if (year < 1970 || year > 2099)
        return false;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // The patterns check digits, not ranges, so this is where 29 February of a common year, month
    // 13, hour 24 or second 60 are refused.
    if (!date.isValid() || !time.isValid())
        return false;
    // The result may be null for a caller that only wants to know whether the text is valid.
    if (result)
        *result = QDateTime(date, time);
    return true;
}

// --- XC controller ---

int CPageTestsFinal::sendXcCommand()
{
    int code = 0;
    if (!parseSigned(m_parameterList.value(0), &code))
        return ERR_WRONG_FORMAT;
    showParameters(QString::number(code));
    unsigned argument = 0;
    if (paramCount > 1) {
        // Four bytes, the first pair the most significant.
        const QString hex = m_parameterList.value(1);
        // Exactly eight digits are asked for, so the value always fits 32 bits and the conversion
        // needs no check: "01020304" becomes 0x01020304. Shorter numbers must be padded by the
        // bench.
        if (hex.size() != 8 || !isHexDigits(hex))
            return ERR_WRONG_FORMAT;
        argument = hex.toUInt(nullptr, 16);
    }
    unsigned char answer[4] = {};
    if (!CXCUtils::sendCommand(code, argument, answer, int(sizeof answer)))
        return ERR_FAILED;
    // Only the EEPROM read returns its four answer bytes, as eight hex digits with the first byte
    // in front. For every other code the answer is dropped and the line echoed.
    if (code == CMD_EEPROM_READ) {
        valueAnswer(
            QString::asprintf("%02x%02x%02x%02x", answer[0], answer[1], answer[2], answer[3]));
    } else {
        echo();
    }
    return HANDLED;
}

int CPageTestsFinal::productionDate()
{
    if (paramCount > 0) {
        const QString text = m_parameterList.value(0);
        if (!isHexDigits(text))
            return ERR_WRONG_FORMAT;
        // Leading zeros aside, more than four digits is more than a word.
        QString significant = text;
        // At least one digit is kept, so "0000" becomes "0" and stays convertible. "001a2b"
        // becomes "1a2b", that is 6699, and passes the four-digit limit.
        while (significant.size() > 1 && significant.startsWith(QLatin1Char('0')))
            significant.remove(0, 1);
        if (significant.size() > 4)
            return ERR_VALUE_ILLEGAL;
        const int date = int(significant.toUInt(nullptr, 16));
        const int result = CXCUtils::setProductionDate(date);
        showParameters(text);
        echo();
        return result == -1 ? ERR_FAILED : HANDLED;
    }
    // -1 asks for the stored date instead of setting one. It cannot collide with a date from the
    // bench, which lies between 0 and 65535.
    const int result = CXCUtils::setProductionDate(-1);
    // Padded to at least four digits, so 0x1a is answered as "001a".
    const QString hex = QString::asprintf("%04x", unsigned(result));
    showParameters(hex);
    valueAnswer(hex);
    return result == -1 ? ERR_FAILED : HANDLED;
}

// Without a parameter both parts run, the XC part first; "xc" or "voda" picks one of them. The
// bench can then get two answers to one line: the XC result and the echo of the device part.
int CPageTestsFinal::gaTest()
{
    const QString target = m_parameterList.value(0);
    const bool xcTest = paramCount == 0 || target == QLatin1String("xc");
    const bool deviceTest = paramCount == 0 || target == QLatin1String("voda");
    if (xcTest) {
        // The level is the second parameter, so it can be given only together with a target;
        // otherwise 100 is used.
        const int level
            = paramCount > 1 ? signedWithoutCheck(m_parameterList.value(1)) : GA_DEFAULT_LEVEL;
        const int result = CXCUtils::doGaXc(level);
        VLOG_INFO("XCBaseUtils::doGaXc(%d) returned %d", level, result);
        valueAnswer(QString::number(result));
        // In the combined form the device part, which ends the program, runs only when the XC part
        // returned 1.
        if (result != 1)
            return HANDLED;
    }
    if (deviceTest) {
        VLOG_INFO("sending devicefailure to socket-server.");
        if (global::ioManager)
            global::ioManager->sendDeviceFailure();
        echo();
        // The device data are saved before the program ends; the event loop ends it, so the
        // shell and the platform close down in order.
        saveServiceData();
        // Set before the exit is requested. QCoreApplication::exit only tells the event loop to
        // leave, so this handler still returns normally to processPaket.
        programEnding = true;
        QCoreApplication::exit(0);
    }
    return HANDLED;
}

int CPageTestsFinal::resetEeprom()
{
    if (!CXCUtils::resetEeprom())
        return ERR_FAILED;
    echo();
    return HANDLED;
}

int CPageTestsFinal::calibrateSensor()
{
    quint32 code = 0;
    if (!parseUnsigned(m_parameterList.value(0), &code))
        return ERR_WRONG_FORMAT;
    const bool hasValue = paramCount > 1;
    int value = 0;
    // An unreadable value is a format error even when the sensor code is unknown, because it is
    // parsed before the table is searched.
    if (hasValue && !parseSigned(m_parameterList.value(1), &value))
        return ERR_WRONG_FORMAT;
    const CalibrationSensor *sensor = nullptr;
    for (const CalibrationSensor &entry : CALIBRATION_SENSORS) {
        if (quint32(entry.code) == code)
            sensor = &entry;
    }
    if (!sensor) {
        VLOG_ERROR("Wrong parameter specified");
        return ERR_WRONG_NUMBER;
    }
    showParameters(QStringLiteral("cal ") + QLatin1String(sensor->name));
    const bool co2 = sensor->sensor == CXCUtils::SENSOR_CO2;
    // The CO2 module is only zeroed, so its value may be left out; a pressure or temperature
    // sensor is never calibrated against a value the bench did not send.
    if ((co2 && value != 0) || (!co2 && !hasValue))
        return ERR_WRONG_NUMBER;
    VLOG_INFO("calibrating sensor %d with value %d", sensor->sensor, value);
    if (!CXCUtils::calibrateSensor(sensor->sensor, value, true))
        return ERR_FAILED;
    echo();
    return HANDLED;
}

int CPageTestsFinal::runXcSelfTest()
{
    // Nothing clears the flag: the test ends by its own conditions.
    int running = SELF_TEST_RUN_FLAG;
    const int result = CXCUtils::executeXcSelftest(nullptr, &running);
    VLOG_INFO("XCBaseUtils::executeXcSelftest() returned %d", result);
    if (result == 0)
        valueAnswer(QStringLiteral("1"));
    else
        valueAnswer(QStringLiteral("0 (xc-error %1)").arg(-(result >> 16)));
    return HANDLED;
}

// Serves three purposes: "1" starts the measurement when none runs and reports its status when one
// does; anything else, or no parameter, stops it. The start call stays inside measureBleedTime
// meanwhile, so status and stop arrive as nested calls and share bleedTimeRunning, bleedStatus and
// maxBleedTimeMs with it.
int CPageTestsFinal::queryBleedTime()
{
    const QString mode = m_parameterList.value(0);
    if (mode == QLatin1String("1")) {
        if (bleedTimeRunning == 0) {
            // Set before the echo and the measurement, so that a nested "qc" is taken as a query
            // and processPaket refuses other commands.
            bleedTimeRunning = 1;
            echo();
            // Further "qc" lines are taken while it runs (status or stop).
            CXCUtils::measureBleedTime(nullptr, &bleedTimeRunning, &bleedStatus, &maxBleedTimeMs);
            // However it ended, it no longer runs: otherwise every later command would be
            // refused.
            bleedTimeRunning = 0;
            return HANDLED;
        }
        // Copied once, so that all parts of the answer come from the same status even though the
        // measurement goes on updating the member.
        const qint64 status = bleedStatus;
        if (status >= 0) {
            valueAnswer(QStringLiteral("%1ms max: %2ms (cycle %3)")
                            .arg(qint16(quint16(quint32(status) >> 16)))
                            .arg(maxBleedTimeMs)
                            .arg(status & 0xFFFF));
        } else {
            const quint16 upper = quint16(quint32(status) >> 16);
            // A small negative status fills the upper half with ones merely by its sign, so 0xFFFF
            // there means no error: -3 gives state 3, error 0.
            const int error = upper == 0xFFFF ? 0 : -qint16(upper);
            valueAnswer(QStringLiteral("initializing (state %1 error %2)")
                            .arg((-status) & 0xFFFF)
                            .arg(error));
        }
        return HANDLED;
    }
    if (bleedTimeRunning != 0) {
        // The measurement holds the address of this flag; clearing it is the request to stop.
        bleedTimeRunning = 0;
        CXCUtils::sleepMs(BLEED_STOP_WAIT_MS);
        maxBleedTimeMs = 0;
        bleedStatus = BLEED_STATUS_NONE;
    }
    echo();
    return HANDLED;
}

int CPageTestsFinal::queryTest()
{
    quint32 number = 0;
    if (!parseUnsigned(m_parameterList.value(0), &number))
        return ERR_WRONG_FORMAT;
    float channels[CXCUtils::SENSOR_CHANNELS];
    // Sampling comes before the range check of the number, so when the controller delivers
    // nothing, even an unknown number is answered with ERR_NO_XC_DATA.
    if (!CXCUtils::getAverageSensors(TEST_SAMPLES, channels, false))
        return ERR_NO_XC_DATA;
    if (number < 1 || number > std::size(TEST_CHANNELS))
        return ERR_VALUE_ILLEGAL;
    const TestChannel &channel = TEST_CHANNELS[number - 1];
    showParameters(QString::fromLatin1(channel.name));
    // A channel of -1 must not reach the array as an index; such a row answers 0.
    const float value = channel.channel < 0 ? 0.0f : channels[channel.channel];
    // Six significant digits without trailing zeros; very large or small values switch to an
    // exponent, so 1234567 is sent as "1.23457e+06".
    valueAnswer(QString::number(double(value), 'g', 6));
    return HANDLED;
}

// --- Files ---

int CPageTestsFinal::upgradeXc()
{
    return upgrade(false);
}

int CPageTestsFinal::upgradeSoftware()
{
    return upgrade(true);
}

// The common path of both upgrades: check the name, mount the stick, find the file, hand it over,
// unmount. Every return after a successful mount must unmount the stick first.
int CPageTestsFinal::upgrade(bool software)
{
    const QString name = m_parameterList.value(0);
    // Only a file on the stick itself.
    if (name.contains(QLatin1Char('/')) || name.contains(QStringLiteral(".."))) {
        VLOG_ERROR("refused file name");
        return ERR_VALUE_ILLEGAL;
    }
    IoManager *io = global::ioManager;
    if (!VASSERT(io))
        return ERR_FAILED;
    if (!io->mountUsb(true)) {
        showParameters(QStringLiteral("could not mount stick"));
        VLOG_ERROR("could not mount usb stick");
        return ERR_FAILED;
    }
    const QString path = io->getUsbPath() + QLatin1Char('/') + name;
    // An empty name leaves the path of the stick's folder, which is no file and ends here too.
    if (!QFileInfo(path).isFile()) {
        showParameters(QStringLiteral("file not found"));
        VLOG_ERROR("file %s could not be found.", qUtf8Printable(name));
        io->mountUsb(false);
        return ERR_FAILED;
    }
    CDoubleLabel *messages = rightLabels[ROW_PARAMETERS];
    const bool done
        = software ? upgradeDeviceSoftware(messages, path) : upgradeXcFirmware(messages, path);
    // Unmounted before the result is looked at, so that a failed upgrade releases the stick as
    // well.
    io->mountUsb(false);
    if (!done) {
        showParameters(QStringLiteral("upgrade failed"));
        return ERR_FAILED;
    }
    return HANDLED;
}

int CPageTestsFinal::queryVersion()
{
    valueAnswer(QStringLiteral("1"));
    return HANDLED;
}

int CPageTestsFinal::answerNothing()
{
    // Taken without a reply. As it counts as handled, processPaket still applies the picture rule.
    return HANDLED;
}

int CPageTestsFinal::queryXml()
{
    // Signed in the full form and without the service passwords. The bytes are carried as
    // they are, so that the document comes back under the same digest.
    const QByteArray document = XmlDatenPool::getSignedXml(XmlDatenPool::FULL);
    // The echoed command line leads the reply; the document follows line by line.
    QStringList answers {currentLine};
    for (const QByteArray &line : document.split('\n')) {
        // Empty lines inside the document are left out, because an empty line marks its end and
        // the bench would stop reading there.
        if (!line.isEmpty())
            answers << QString::fromLatin1(line);
    }
    // The closing empty line that ends the document.
    answers << QString();
    sendReplies(answers);
    return HANDLED;
}

// --- Queries ---

int CPageTestsFinal::queryBattery()
{
    const int present = global::ioManager ? global::ioManager->getBatteryInfo().present : 0;
    valueAnswer(QString::number(present));
    return HANDLED;
}

int CPageTestsFinal::queryBluetooth()
{
    const QString what = m_parameterList.value(0);
    if (what == QLatin1String("at")) {
        BluetoothAdapter *bluetooth
            = global::ioManager ? global::ioManager->getBluetoothAdapter() : nullptr;
        const quint64 address = bluetooth ? bluetooth->readLocalAddress(0) : 0;
        // Plain lower-case hex without separators or padding, so leading zeros of the address are
        // missing and an absent adapter is answered as "0".
        valueAnswer(QString::number(address, 16));
    } else if (what == QLatin1String("st")) {
        const int result = checkBluetoothModule(rightLabels[ROW_PARAMETERS]);
        valueAnswer(result == 0 ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (what == QLatin1String("reset")) {
        CBluetoothUtils::resetModule();
        echo();
    } else {
        return ERR_WRONG_NUMBER;
    }
    return HANDLED;
}

int CPageTestsFinal::queryLoopback()
{
    quint32 port = 0;
    // A port number beyond the table counts as a format error here, unlike in the serial number
    // commands, which call it an illegal value.
    if (!parseUnsigned(m_parameterList.value(0), &port) || port >= std::size(LOOPBACK_DEVICES))
        return ERR_WRONG_FORMAT;
    // -1 stands for a level that was not given, which makes the writes below switch off and then
    // on.
    int level = -1;
    if (paramCount > 1) {
        quint32 given = 0;
        if (!parseUnsigned(m_parameterList.value(1), &given))
            return ERR_WRONG_FORMAT;
        // Capped before the cast, because 4294967295 would turn into -1 and pass for a missing
        // level.
        level = int(qMin<quint32>(given, quint32(std::numeric_limits<int>::max())));
    }
    const QString device = QLatin1String(LOOPBACK_DEVICES[port]);
    QFile file(global::ioManager ? global::ioManager->devicePath(device) : device);
    // Never created: the file belongs to the driver.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered | QIODevice::ExistingOnly)) {
        showParameters(QStringLiteral("error on power-dev"));
        VLOG_ERROR("could not open %s", qUtf8Printable(device));
        return ERR_UNKNOWN;
    }
    if (level == 1) {
        file.write("1");
    } else {
        file.write("0");
        // Without a level the switch is taken low and then high, so it ends switched on. Any given
        // level other than 1 only switches off.
        if (level == -1)
            file.write("1");
    }
    file.close();
    showParameters(QStringLiteral("port error"));
    valueAnswer(QStringLiteral("0"));
    return HANDLED;
}

int CPageTestsFinal::querySerialNumber()
{
    quint32 index = 0;
    if (!parseUnsigned(m_parameterList.value(0), &index))
        return ERR_WRONG_FORMAT;
    if (index >= std::size(SERIAL_NUMBER_INDEX)) {
        VLOG_ERROR("First param must be between 0...6");
        return ERR_VALUE_ILLEGAL;
    }
    const qint32 number
        = global::datenpool ? global::datenpool->serialNumbers[SERIAL_NUMBER_INDEX[index]] : 0;
    // Sent as unsigned, so a stored -1 would be answered as 4294967295 and never with a minus
    // sign.
    valueAnswer(QString::number(quint32(number)));
    return HANDLED;
}

int CPageTestsFinal::queryPowerUpSeconds()
{
    const quint32 seconds = global::ioManager ? global::ioManager->getUptime() : 0;
    showParameters(QString::number(seconds));
    valueAnswer(QString::number(seconds));
    return HANDLED;
}

int CPageTestsFinal::queryRevision()
{
    const QString component = m_parameterList.value(0);
    const QString kind = m_parameterList.value(1);
    quint32 number = 0;
    if (!parseUnsigned(component, &number))
        return ERR_WRONG_FORMAT;
    if (kind != QLatin1String("sw") && kind != QLatin1String("hw"))
        return ERR_WRONG_FORMAT;
    std::printf("param %s\n", qPrintable(component));
    std::printf("m_parameterList[1] %s\n", qPrintable(kind));
    // Pushes both lines out at once, since stdout is held back in a buffer when it is not a
    // terminal.
    std::fflush(stdout);
    // Called on every query before a version is picked, even when the component number turns out
    // to be unknown.
    CVersionUtils::getAllVersions();
    if (number >= VERSION_COMPONENTS) {
        VLOG_ERROR("param component unknown!");
        return ERR_VALUE_ILLEGAL;
    }
    valueAnswer(CVersionUtils::getVersion(kind, int(number) + 1));
    return HANDLED;
}

int CPageTestsFinal::queryCo2Module()
{
    // Asks the data pool for its own verdict instead of reading the CO2Module setting as
    // co2ModuleInstalled does. Without a pool the module counts as inactive.
    const bool active = global::datenpool && global::datenpool->isCO2ModuleActive();
    valueAnswer(active ? QStringLiteral("1") : QStringLiteral("0"));
    return HANDLED;
}
