/*
 * Checks how the device state is stored as signed XML, exported, imported and migrated from a
 * legacy file, and what happens when such a file is damaged, missing or foreign. Each test starts
 * with a new TestDevice, changes its DatenPool or writes a file, calls XmlDatenPool, and then
 * compares the pool, the log or the file read back through Md5Xml::verify(). The signature is a
 * leading XML comment with the MD5 of everything after its line. Tests of start-up go through
 * restart(), which keeps the files on disk. cleanup() removes them, so no test inherits the store
 * of another.
 */
#include "app/globals.h"
#include "datapool/datenpool.h"
#include "datapool/md5xml.h"
#include "datapool/xmldatenpool.h"
#include "platform/datadirectory.h"
#include "support/fifowatchdog.h"
#include "support/testdevice.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <sys/stat.h>

namespace {

using TestFiles::modeOf;

using Set = EinstellParameterSet;
using PT = IntegerEinstellParameter::PATIENT_TYPE;

using TestFiles::dataFile;
using TestFiles::readFile;
using TestFiles::writeFile;

// Expects well-formed text, as the result of setContent() is not looked at.
QDomDocument parse(const QString &xml)
{
    QDomDocument document;
    document.setContent(xml);
    return document;
}

// Walks down from the root element, whose own name is not part of the path, and takes the first
// child of each name: "presets/IPPV" starts at the root's children. An empty path gives the root
// itself.
QDomElement at(const QDomDocument &document, const QString &path)
{
    QDomElement element = document.documentElement();
    for (const QString &part : path.split('/', Qt::SkipEmptyParts)) {
        // Whichever part is missing, the caller gets a null element and can test for absence with
        // isNull().
        if (element.isNull())
            break;
        element = element.firstChildElement(part);
    }
    return element;
}

QString intAt(const QDomDocument &document, const QString &path)
{
    // The default is also returned for a null element, so a missing element and a missing
    // attribute both show up in a failed comparison as <missing>, distinct from an empty value.
    return at(document, path).attribute("int", "<missing>");
}

// Keeps document order, so the comparisons with lists below check the order of the elements as
// well as their presence.
QStringList childNames(const QDomElement &parent)
{
    QStringList names;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

QDomDocument storedDocument()
{
    // A store that fails verification gives a null document; callers test isNull() where that
    // matters.
    return Md5Xml::verify(readFile(XmlDatenPool::xmlPath()));
}

// The signed form of a body given as bytes, whatever its encoding.
QByteArray signBytes(const QByteArray &body)
{
    // The digest covers the body only, not the comment or its newline. The prefix is 4 + 32 + 3 +
    // 1 = 40 bytes long, which is why tests look for the XML declaration at offset 40.
    return "<!--" + QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex() + "-->\n"
        + body;
}

} // namespace

class TestXmlDatenPool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parameterXmlName_data();
    void parameterXmlName();
    void fullFormLayout();
    void saveKeepsElementsItDoesNotWrite();
    void deviceWithoutDataFileStartsFromTheStore();
    void storeValuesAreLimited();
    void rejectedStoreIsRewrittenFromTheCurrentState();
    void setStringOnAMissingStoreCreatesIt();
    void setStringOnARejectedStoreWritesNothing();
    void exportFormHoldsNoPasswordNorDeviceData();
    void importAppliesOnlyThePresetForm();
    void importOfARejectedFileAppliesNothing();
    void signedXmlLeavesThePasswordsOut_data();
    void signedXmlLeavesThePasswordsOut();
    void legacyFileIsMigrated();
    void legacyFileWithoutLanguageGivesEnglish();
    void brokenLegacyFileIsReported();
    void storedModeWithoutTableRowKeepsTheDefault_data();
    void storedModeWithoutTableRowKeepsTheDefault();
    void storeInAnotherEncodingIsWrittenAsUtf8_data();
    void storeInAnotherEncodingIsWrittenAsUtf8();
    void rejectedStoreIsMovedAside();
    void fifoInPlaceOfAPresetsFileDoesNotBlock();

private:
    // Looks the parameter up in the current device on each call, so tests can use it on both sides
    // of restart() without holding a pointer into the destroyed device.
    IntegerEinstellParameter *ep(int id) { return device->datenpool->getEPByID(unsigned(id)); }
    DatenPool *pool() { return device->datenpool.get(); }
    int preset(int id, int mode, PT group);
    void restart();

    std::unique_ptr<TestDevice> device;
};

void TestXmlDatenPool::init()
{
    device = std::make_unique<TestDevice>();
    // Drops what start-up logged, so the counts in a test begin at zero.
    device->io.clearRecords();
}

void TestXmlDatenPool::cleanup()
{
    // A test that stops between destroying the device and building the next one leaves this
    // pointer null, as legacyFileIsMigrated() can when a check fails early.
    if (device)
        QCOMPARE(device->io.countLines("", LOG_LEVEL_FATAL), 0);
    // The device goes before its files, so nothing it does while shutting down can leave a file
    // behind for the next test.
    device.reset();
    TestDevice::removeStoredData();
}

int TestXmlDatenPool::preset(int id, int mode, PT group)
{
    // Returned as it is when the lookup writes no value, so a missing preset does not pass for a
    // real one.
    int value = -1;
    ep(id)->getPresetTableValue(mode, group, &value);
    return value;
}

// Switches the device off and on again with whatever files are in the data directory.
void TestXmlDatenPool::restart()
{
    // Needed before the next line: make_unique would otherwise build the new device while the old
    // one still exists.
    device.reset();
    // Keep leaves the data directory as the test prepared it. Unlike init(), this does not clear
    // the records, so tests can count what start-up logged.
    device = std::make_unique<TestDevice>(TestDevice::DEFAULT_NOW, false,
                                          TestDevice::StoredData::Keep);
}

void TestXmlDatenPool::parameterXmlName_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    const QList<QPair<int, QString>> names = {{0, "PEEP"},
                                              {1, "PINSP"},
                                              {2, "VT"},
                                              {3, "FREQ"},
                                              {6, "DELTA_P"},
                                              {7, "TRIGGER_INSP"},
                                              {8, "TRIGGER_EXSP"},
                                              {9, "O2"},
                                              {10, "PRESSURE_RAMP"},
                                              {11, "FLOW_RAMP"},
                                              {12, "FLOW_DECREASING"},
                                              {23, "PRAEOXY"},
                                              {29, "TI"},
                                              {51, "PMAX"},
                                              {56, "TRIGGER_WINDOW"}};
    for (const auto &entry : names)
        QTest::newRow(qPrintable(entry.second)) << entry.first << entry.second;
    // Numbers without an XML name, among them a negative one and one far beyond the others. The
    // null QString in the row stands for a null pointer from parameterXmlName().
    for (int id : {4, 5, 13, 31, 33, 62, 66, -1, 1000})
        QTest::newRow(qPrintable(QStringLiteral("no name for %1").arg(id))) << id << QString();
}

void TestXmlDatenPool::parameterXmlName()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    const char *xmlName = XmlDatenPool::parameterXmlName(id);
    // Null is turned into a null QString so that one comparison serves both kinds of row.
    QCOMPARE(xmlName ? QString::fromLatin1(xmlName) : QString(), name);
}

void TestXmlDatenPool::fullFormLayout()
{
    // save() keeps elements it finds in an existing store, so the exact child lists below hold
    // only when it starts without a file.
    TestDevice::removeStoredData();
    pool()->serialNumbers[DatenPool::SERIAL_DEVICE] = 123456;
    pool()->serialNumbers[DatenPool::SERIAL_PNEUMATIC_UNIT] = 7;
    pool()->modeEnabled[Modus::APCV] = true;
    pool()->modeEnabled[Modus::SIMV] = false;
    // Larger than 32 bits can hold, as is 4000000000 below for a signed int. Both must reach the
    // file unshortened.
    pool()->filterChangeTime = Q_INT64_C(5000000000);
    device->io.uptimeBase = 4000000000u;
    QVERIFY(pool()->setActiveLanguage("FR-FR"));
    ep(Set::VT)->setValue(480);
    // The preset (650) differs from the current value (480), so a mix-up of the two would show in
    // the presets check below.
    QVERIFY(ep(Set::VT)->setPresetTableValue(Modus::IPPV, IntegerEinstellParameter::Erw, 650));
    QVERIFY(XmlDatenPool::save());

    const QByteArray data = readFile(XmlDatenPool::xmlPath());
    QVERIFY(data.startsWith("<!--"));
    const QDomDocument document = Md5Xml::verify(data);
    QVERIFY(!document.isNull());
    // The parsed document begins with the XML declaration, so the signature comment is not part of
    // what verify() returns.
    QCOMPARE(document.firstChild().nodeName(), QStringLiteral("xml"));
    QVERIFY(data.mid(40).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("ServiceMode"));
    QCOMPARE(childNames(root), QStringList({"presets", "config", "sn", "settings", "misc"}));
    QCOMPARE(childNames(at(document, "presets")),
             QStringList({"IPPV", "BILEVEL", "CPAPASB", "APCV", "PCV", "SIMV", "SIPPV",
                          "INHALATION", "PREOXYGENATION", "PRVC"}));
    QCOMPARE(childNames(at(document, "presets/IPPV")),
             QStringList({"KLEINKIND", "KIND", "ERWACHSENER"}));
    // The same ten modes as under presets but in another order, for example PCV before APCV here.
    // Both orders are pinned.
    QCOMPARE(childNames(at(document, "config")),
             QStringList({"IPPV", "BILEVEL", "CPAPASB", "PCV", "APCV", "SIMV", "SIPPV", "PRVC",
                          "INHALATION", "PREOXYGENATION"}));
    QCOMPARE(childNames(at(document, "sn")),
             QStringList({"DEVICE", "MAINBOARD", "POWERBOARD", "DISPLAY", "SYTAVEN", "QTLICENSE",
                          "PNEUMATIC"}));
    QCOMPARE(childNames(at(document, "misc")),
             QStringList({"LANGUAGE", "TOTAL_UPTIME", "FILTER_CHANGE_TIME"}));

    // Presets only where the setting is adjustable: VT in IPPV, never in PCV.
    QCOMPARE(intAt(document, "presets/IPPV/ERWACHSENER/VT"), QStringLiteral("650"));
    QVERIFY(at(document, "presets/PCV/ERWACHSENER/VT").isNull());
    QVERIFY(!at(document, "presets/PCV/KIND/PINSP").isNull());
    int presetCount = 0;
    for (QDomElement m = at(document, "presets").firstChildElement(); !m.isNull();
         m = m.nextSiblingElement()) {
        // Element names of modes are also the keys of modusNameMap, which gives the mode number
        // for isAdjustable().
        const int modeId = modusNameMap.at(m.tagName());
        for (QDomElement g = m.firstChildElement(); !g.isNull(); g = g.nextSiblingElement()) {
            for (QDomElement p = g.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
                ++presetCount;
                // There is no lookup from XML name to parameter, so each preset element is
                // compared with the name of every parameter. An element that matches none fails
                // the test.
                bool found = false;
                for (IntegerEinstellParameter *param : pool()->getEPSet()->getEinstellParameter()) {
                    const char *name = XmlDatenPool::parameterXmlName(param->id());
                    if (name && p.tagName() == QLatin1String(name)) {
                        found = true;
                        QVERIFY2(param->isAdjustable(modeId), qPrintable(p.tagName()));
                    }
                }
                QVERIFY(found);
            }
        }
    }
    // Guards the loops above, which would pass without checking anything if the presets were
    // empty.
    QVERIFY(presetCount > 30);

    QCOMPARE(intAt(document, "config/APCV"), QStringLiteral("1"));
    QCOMPARE(intAt(document, "config/SIMV"), QStringLiteral("0"));
    QCOMPARE(intAt(document, "config/INHALATION"), QStringLiteral("0"));
    QCOMPARE(intAt(document, "sn/DEVICE"), QStringLiteral("123456"));
    QCOMPARE(intAt(document, "sn/PNEUMATIC"), QStringLiteral("7"));
    int persistent = 0;
    for (IntegerEinstellParameter *param : pool()->getEPSet()->getEinstellParameter()) {
        // A parameter that is not persistent must be absent from settings, not merely written with
        // a default.
        if (!param->persistent()) {
            QVERIFY(at(document, "settings/" + param->name()).isNull());
            continue;
        }
        ++persistent;
        QCOMPARE(intAt(document, "settings/" + param->name()), QString::number(param->value()));
    }
    // The loop proves that each persistent parameter is there with its value; the equal count
    // proves there is nothing else.
    QCOMPARE(childNames(at(document, "settings")).size(), persistent);
    QCOMPARE(at(document, "misc/LANGUAGE").attribute("string"), QStringLiteral("FR-FR"));
    QCOMPARE(intAt(document, "misc/TOTAL_UPTIME"), QStringLiteral("4000000000"));
    QCOMPARE(intAt(document, "misc/FILTER_CHANGE_TIME"), QStringLiteral("5000000000"));
}

void TestXmlDatenPool::saveKeepsElementsItDoesNotWrite()
{
    // Holds a password, an element unknown to the store and an extra attribute on a known element,
    // none of which save() writes itself.
    const QDomDocument before = parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                      "<ServiceMode><password><op string=\"abc\"/>"
                                      "<sm string=\"def\"/></password>"
                                      "<unknown a=\"1\"><inner/></unknown>"
                                      "<sn><DEVICE int=\"1\" note=\"kept\"/></sn></ServiceMode>");
    QVERIFY(writeFile(XmlDatenPool::xmlPath(), Md5Xml::sign(before)));
    pool()->serialNumbers[DatenPool::SERIAL_DEVICE] = 99;
    QVERIFY(XmlDatenPool::save());

    const QDomDocument after = storedDocument();
    QCOMPARE(at(after, "password/op").attribute("string"), QStringLiteral("abc"));
    QCOMPARE(at(after, "password/sm").attribute("string"), QStringLiteral("def"));
    QCOMPARE(at(after, "unknown").attribute("a"), QStringLiteral("1"));
    QVERIFY(!at(after, "unknown/inner").isNull());
    // The element is updated in place: its number goes from 1 to 99 while note stays. Building it
    // anew would lose the attribute.
    QCOMPARE(intAt(after, "sn/DEVICE"), QStringLiteral("99"));
    QCOMPARE(at(after, "sn/DEVICE").attribute("note"), QStringLiteral("kept"));
    QCOMPARE(XmlDatenPool::getString("password/op"), QStringLiteral("abc"));
}

void TestXmlDatenPool::deviceWithoutDataFileStartsFromTheStore()
{
    pool()->savingEnabled = true;
    pool()->serialNumbers[DatenPool::SERIAL_MAINBOARD] = 2222;
    pool()->modeEnabled[Modus::APCV] = true;
    pool()->filterChangeTime = 1700000000;
    device->io.uptimeBase = 3600;
    QVERIFY(pool()->setActiveLanguage("IT-IT"));
    ep(Set::AUDIO_VOLUME)->setValue(80);
    QVERIFY(ep(Set::PEEP)->setPresetTableValue(Modus::BILEVEL, IntegerEinstellParameter::Kind, 9));
    QVERIFY(pool()->saveAll());
    // saveAll() has left both this file and the XML store. Without this one, the start has to take
    // its values from the store.
    QVERIFY(QFile::remove(dataFile("Datenpool.dat")));

    restart();
    QCOMPARE(device->io.countLines("invalid or non existent DatenPoolFile.", 3), 1);
    QCOMPARE(device->io.countLines("failed to load xml file"), 0);
    // Factory defaults are applied during this start, yet the values below survive, so the store
    // has to take effect after them.
    QCOMPARE(device->io.factoryDefaultsCount, 1);
    QCOMPARE(pool()->serialNumbers[DatenPool::SERIAL_MAINBOARD], 2222);
    QVERIFY(pool()->modeEnabled[Modus::APCV]);
    QCOMPARE(pool()->filterChangeTime, qint64(1700000000));
    QCOMPARE(device->io.uptimeBase.load(), 3600u);
    QCOMPARE(pool()->getActiveLanguage(), QStringLiteral("IT-IT"));
    QCOMPARE(ep(Set::AUDIO_VOLUME)->value(), 80);
    QCOMPARE(preset(Set::PEEP, Modus::BILEVEL, IntegerEinstellParameter::Kind), 9);
    // Start-up always ends with the patient group reset.
    QCOMPARE(ep(Set::PATIENT)->value(), 0);
}

void TestXmlDatenPool::storeValuesAreLimited()
{
    // A correctly signed store with single bad values: too large, not a number, negative, for a
    // mode where the setting is not adjustable, and an unknown language. Such values must not
    // cause the whole file to be rejected.
    const QDomDocument store = parse(
        "<ServiceMode><settings><AUDIO_VOLUME int=\"100000\"/><FREQ int=\"notanumber\"/>"
        "</settings><presets><IPPV><KIND><VT int=\"-50\"/></KIND></IPPV>"
        "<PCV><KIND><VT int=\"333\"/></KIND></PCV></presets>"
        "<misc><TOTAL_UPTIME int=\"-5\"/><LANGUAGE string=\"XX-XX\"/></misc></ServiceMode>");
    QVERIFY(writeFile(XmlDatenPool::xmlPath(), Md5Xml::sign(store)));
    // Read before the load, since an unreadable number must leave the setting as it was rather
    // than set it to zero or a limit.
    const int freq = ep(Set::FREQ)->value();
    const int pcvVt = preset(Set::VT, Modus::PCV, IntegerEinstellParameter::Kind);
    // A value other than 0 shows whether the negative uptime is ignored, as expected, or limited
    // to 0.
    device->io.uptimeBase = 77;

    QVERIFY(XmlDatenPool::load());
    // Numbers outside the range are limited, not dropped: 100000 ends at the upper limit and the
    // VT preset of -50 at the lower one.
    QCOMPARE(ep(Set::AUDIO_VOLUME)->value(), ep(Set::AUDIO_VOLUME)->upperLimit());
    QCOMPARE(ep(Set::FREQ)->value(), freq);
    QCOMPARE(preset(Set::VT, Modus::IPPV, IntegerEinstellParameter::Kind),
             ep(Set::VT)->lowerLimit());
    // VT is not adjustable in PCV: its preset there is neither read nor written.
    QCOMPARE(preset(Set::VT, Modus::PCV, IntegerEinstellParameter::Kind), pcvVt);
    QCOMPARE(device->io.uptimeBase.load(), 77u);
    QCOMPARE(pool()->getActiveLanguage(), QStringLiteral("EN-GB"));
    QCOMPARE(device->io.countLines("language XX-XX not found", 3), 1);
}

void TestXmlDatenPool::rejectedStoreIsRewrittenFromTheCurrentState()
{
    const QDomDocument store = parse("<ServiceMode><password><op string=\"abc\"/></password>"
                                     "<sn><DEVICE int=\"5555\"/></sn></ServiceMode>");
    QByteArray data = Md5Xml::sign(store);
    // Turns 5555 into 6555 after signing. The XML stays well formed, so only the checksum can
    // cause the rejection.
    data[data.indexOf("5555")] = '6';
    QVERIFY(writeFile(XmlDatenPool::xmlPath(), data));

    QVERIFY(!XmlDatenPool::load());
    QCOMPARE(device->io.countLines("wrong checksum should be", 3), 1);
    QCOMPARE(device->io.countLines("failed to load xml file", 3), 1);
    // Neither 5555 nor 6555 is taken over: verification comes before any value is applied.
    QCOMPARE(pool()->serialNumbers[DatenPool::SERIAL_DEVICE], 0);

    pool()->serialNumbers[DatenPool::SERIAL_DEVICE] = 42;
    // save() replaces a rejected store instead of merging with it. Content that failed the
    // checksum is not carried over, so the password is gone, in contrast to
    // saveKeepsElementsItDoesNotWrite().
    QVERIFY(XmlDatenPool::save());
    const QDomDocument after = storedDocument();
    QVERIFY(!after.isNull());
    QCOMPARE(intAt(after, "sn/DEVICE"), QStringLiteral("42"));
    QVERIFY(at(after, "password").isNull());
}

void TestXmlDatenPool::setStringOnAMissingStoreCreatesIt()
{
    TestDevice::removeStoredData();
    // Starts as true so that the false below must have been written by getString().
    bool ok = true;
    QCOMPARE(XmlDatenPool::getString("password/op", &ok), QString());
    QVERIFY(!ok);
    QCOMPARE(device->io.countLines("failed to load xml file", 3), 1);

    // Set only in memory. Finding it in the file later shows that setString() wrote the full
    // current state.
    pool()->serialNumbers[DatenPool::SERIAL_DISPLAY] = 31;
    QVERIFY(XmlDatenPool::setString("password/op", "0123456789abcdef0123456789abcdef"));
    QCOMPARE(XmlDatenPool::getString("password/op", &ok),
             QStringLiteral("0123456789abcdef0123456789abcdef"));
    QVERIFY(ok);
    // Created from the current state, not as a bare password file.
    QCOMPARE(intAt(storedDocument(), "sn/DISPLAY"), QStringLiteral("31"));
    // An absent element gives an empty string with ok still true: ok tells whether the store could
    // be read, not whether the element exists.
    QCOMPARE(XmlDatenPool::getString("password/sm", &ok), QString());
    QVERIFY(ok);
}

void TestXmlDatenPool::setStringOnARejectedStoreWritesNothing()
{
    QVERIFY(XmlDatenPool::save());
    QByteArray data = readFile(XmlDatenPool::xmlPath());
    // Changes one byte near the end, inside the signed body, so the stored digest no longer
    // matches.
    data[data.size() - 3] = 'X';
    QVERIFY(writeFile(XmlDatenPool::xmlPath(), data));
    // The next count must cover setString() alone.
    device->io.clearRecords();

    QVERIFY(!XmlDatenPool::setString("password/sm", "x"));
    QCOMPARE(device->io.countLines("failed to load xml file", 3), 1);
    // Unlike save(), setString() does not replace a rejected store. The file must stay the same
    // byte for byte, so a later check can still find it rejected.
    QCOMPARE(readFile(XmlDatenPool::xmlPath()), data);
}

void TestXmlDatenPool::exportFormHoldsNoPasswordNorDeviceData()
{
    QVERIFY(XmlDatenPool::setString("password/op", "secret-hash"));
    // One above the lower limit, so the export has to carry the current value and not just the
    // limit.
    ep(Set::VtKg)->setValue(ep(Set::VtKg)->lowerLimit() + 1);
    const QDomDocument exported = XmlDatenPool::exportPresets();

    QCOMPARE(exported.documentElement().tagName(), QStringLiteral("ServiceMode"));
    // The export form has no sn, settings or password section, and its misc section differs from
    // the full form: it adds values such as VTKG and leaves out TOTAL_UPTIME and
    // FILTER_CHANGE_TIME.
    QCOMPARE(childNames(exported.documentElement()), QStringList({"presets", "config", "misc"}));
    QCOMPARE(childNames(at(exported, "misc")),
             QStringList(
                 {"OPMODESETTINGS", "VTKG", "HYGFILTER", "HYGFILTERWEAR", "CO2_UNIT", "LANGUAGE"}));
    QCOMPARE(intAt(exported, "misc/VTKG"), QString::number(ep(Set::VtKg)->value()));
    // Searches the whole text, so the hash cannot hide under another element name either.
    QVERIFY(!exported.toString().contains("secret-hash"));
    QVERIFY(at(exported, "password").isNull());
}

void TestXmlDatenPool::importAppliesOnlyThePresetForm()
{
    // The device's store: passwords, serial numbers and operating time.
    pool()->savingEnabled = true;
    pool()->serialNumbers[DatenPool::SERIAL_DEVICE] = 1001;
    device->io.uptimeBase = 7200;
    // Differs from the 10 that the foreign file will carry, as do 1001 from 666 and 7200 from 1,
    // so a value taken over by mistake is visible.
    ep(Set::AUDIO_VOLUME)->setValue(60);
    QVERIFY(pool()->saveAll());
    QVERIFY(XmlDatenPool::setString("password/op", "op-hash"));
    QVERIFY(XmlDatenPool::setString("password/sm", "sm-hash"));

    // A presets file from another device, with foreign device data slipped in.
    ep(Set::PEEP)->setValue(ep(Set::PEEP)->value());
    QDomDocument file = XmlDatenPool::exportPresets();
    QDomElement root = file.documentElement();
    // Follows the path below the root, creates the elements that are missing and sets one
    // attribute. QDom elements are handles to shared nodes, so changes made through root appear in
    // file. New elements have to come from file.createElement() to belong to that document.
    const auto set = [&](const QString &path, const QString &attribute, const QString &value) {
        QDomElement element = root;
        for (const QString &part : path.split('/')) {
            QDomElement child = element.firstChildElement(part);
            if (child.isNull()) {
                child = file.createElement(part);
                element.appendChild(child);
            }
            element = child;
        }
        element.setAttribute(attribute, value);
    };
    set("presets/SIMV/ERWACHSENER/FREQ", "int", "8");
    set("config/APCV", "int", "1");
    set("misc/VTKG", "int", QString::number(ep(Set::VtKg)->lowerLimit() + 2));
    set("misc/CO2_UNIT", "int", "1");
    set("misc/LANGUAGE", "string", "PL-PL");
    set("sn/DEVICE", "int", "666");
    set("settings/AUDIO_VOLUME", "int", "10");
    set("misc/TOTAL_UPTIME", "int", "1");
    set("misc/FILTER_CHANGE_TIME", "int", "2");
    set("password/op", "string", "foreign-op");
    set("password/sm", "string", "foreign-sm");
    const QString path = DataDirectory::usbPath() + "/vq-presets.xml";
    QDir().mkpath(DataDirectory::usbPath());
    // Signed after all the additions, so the file passes its checksum and the foreign data has to
    // be kept out by the choice of elements, not by a rejection.
    QVERIFY(writeFile(path, Md5Xml::sign(file)));
    // The expected value is whatever the device has now; the file carries 2.
    const qint64 filterChangeTime = pool()->filterChangeTime;
    device->io.clearRecords();

    QVERIFY(XmlDatenPool::importPresets(path));

    // These five belong to the export form and are applied: a preset, a mode switch, two settings
    // under misc and the language.
    QCOMPARE(preset(Set::FREQ, Modus::SIMV, IntegerEinstellParameter::Erw), 8);
    QVERIFY(pool()->modeEnabled[Modus::APCV]);
    QCOMPARE(ep(Set::VtKg)->value(), ep(Set::VtKg)->lowerLimit() + 2);
    QCOMPARE(ep(Set::CO2_UNIT)->value(), 1);
    QCOMPARE(pool()->getActiveLanguage(), QStringLiteral("PL-PL"));
    // Nothing of the device data of the file.
    QCOMPARE(pool()->serialNumbers[DatenPool::SERIAL_DEVICE], 1001);
    QCOMPARE(ep(Set::AUDIO_VOLUME)->value(), 60);
    QCOMPARE(device->io.uptimeBase.load(), 7200u);
    QCOMPARE(pool()->filterChangeTime, filterChangeTime);

    // No save follows the import in this test, so importPresets() must have written the store
    // itself, with the new presets and the device's own passwords and serial number.
    const QDomDocument store = storedDocument();
    QVERIFY(!store.isNull());
    QCOMPARE(at(store, "password/op").attribute("string"), QStringLiteral("op-hash"));
    QCOMPARE(at(store, "password/sm").attribute("string"), QStringLiteral("sm-hash"));
    QCOMPARE(intAt(store, "sn/DEVICE"), QStringLiteral("1001"));
    QCOMPARE(intAt(store, "misc/TOTAL_UPTIME"), QStringLiteral("7200"));
    QCOMPARE(intAt(store, "settings/AUDIO_VOLUME"), QStringLiteral("60"));
    QCOMPARE(intAt(store, "presets/SIMV/ERWACHSENER/FREQ"), QStringLiteral("8"));
    QCOMPARE(at(store, "misc/LANGUAGE").attribute("string"), QStringLiteral("PL-PL"));
    // Both stored passwords contain this word, so any log line quoting one of them would be
    // counted.
    QCOMPARE(device->io.countLines("hash"), 0);

    // The next start from the store alone brings the same.
    QVERIFY(QFile::remove(dataFile("Datenpool.dat")));
    restart();
    QCOMPARE(pool()->serialNumbers[DatenPool::SERIAL_DEVICE], 1001);
    QCOMPARE(device->io.uptimeBase.load(), 7200u);
    QCOMPARE(preset(Set::FREQ, Modus::SIMV, IntegerEinstellParameter::Erw), 8);
}

void TestXmlDatenPool::importOfARejectedFileAppliesNothing()
{
    QDomDocument file = XmlDatenPool::exportPresets();
    // The element shares its node with file, so this changes the document that is signed next.
    at(file, "config/APCV").setAttribute("int", "1");
    QByteArray data = Md5Xml::sign(file);
    // Offset 5 lies in the digest, which starts after the four characters of the comment opening.
    // Switching between 0 and 1 makes sure the digit really changes, whatever it was.
    data[5] = data[5] == '0' ? '1' : '0';
    const QString path = DataDirectory::dataPath() + "/import.xml";
    QVERIFY(writeFile(path, data));
    QVERIFY(XmlDatenPool::save());
    // Taken before the failed imports and compared byte for byte afterwards, to show that they do
    // not write the store.
    const QByteArray store = readFile(XmlDatenPool::xmlPath());

    QVERIFY(!XmlDatenPool::importPresets(path));
    QVERIFY(!XmlDatenPool::importPresets(DataDirectory::dataPath() + "/missing.xml"));
    QVERIFY(!pool()->modeEnabled[Modus::APCV]);
    QCOMPARE(readFile(XmlDatenPool::xmlPath()), store);
    // Two imports failed but only one checksum was wrong: the missing file never gets as far as
    // verification.
    QCOMPARE(device->io.countLines("wrong checksum should be", 3), 1);
}

void TestXmlDatenPool::signedXmlLeavesThePasswordsOut_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("hasSerialNumbers");
    // The number is the form passed to getSignedXml(): 0 gives the full form, which holds serial
    // numbers, and 1 the export form, which does not.
    QTest::newRow("full") << 0 << true;
    QTest::newRow("export") << 1 << false;
}

void TestXmlDatenPool::signedXmlLeavesThePasswordsOut()
{
    QFETCH(int, form);
    QFETCH(bool, hasSerialNumbers);
    TestDevice::removeStoredData();
    if (!hasSerialNumbers) {
        // A store with only the password: the export form adds no device data to it.
        QVERIFY(writeFile(XmlDatenPool::xmlPath(),
                          Md5Xml::sign(parse("<ServiceMode><password><op string=\"h1\"/>"
                                             "</password></ServiceMode>"))));
    } else {
        // save() comes first so that the store holds the full state before the password is added
        // to it.
        QVERIFY(XmlDatenPool::save());
        QVERIFY(XmlDatenPool::setString("password/op", "h1"));
    }
    pool()->serialNumbers[DatenPool::SERIAL_DEVICE] = 8080;

    const QByteArray data = XmlDatenPool::getSignedXml(form);
    const QDomDocument document = Md5Xml::verify(data);
    QVERIFY(!document.isNull());
    QVERIFY(at(document, "password").isNull());
    // The raw bytes are searched, signature included. The digest cannot match by chance, as h is
    // not a hexadecimal digit.
    QVERIFY(!data.contains("h1"));
    // Each form is recognised by an element the other lacks: sn/DEVICE for the full form and
    // misc/VTKG for the export form.
    QCOMPARE(!at(document, "sn/DEVICE").isNull(), hasSerialNumbers);
    QCOMPARE(!at(document, "misc/VTKG").isNull(), !hasSerialNumbers);
    // The stored file itself keeps its password.
    QCOMPARE(XmlDatenPool::getString("password/op"), QStringLiteral("h1"));
}

void TestXmlDatenPool::legacyFileIsMigrated()
{
    // The legacy form has no signature and its own names: TV becomes VT, A_FREQ becomes FREQ,
    // PMIN_EPAP becomes PEEP, and Adult, Child and Neonate become Erw, Kind and KlKind. Serial
    // numbers are string attributes, and the elapsed time needs an unsigned 32-bit value.
    const QByteArray legacy
        = "<?xml version=\"1.0\"?>\n<Presets>\n"
          " <Settings>\n"
          "  <Brightness int=\"30\"/><BrightnessNight int=\"20\"/><Volume int=\"70\"/>\n"
          "  <NachtModusOn int=\"1\"/><CurveView int=\"1\"/><CO2unit int=\"1\"/>\n"
          "  <CO2version int=\"1\"/>\n"
          "  <FilterChangeDate int=\"-2\"/><ElapsedTime int=\"3000000000\"/>\n"
          "  <Language string=\"de-de\"/>\n"
          " </Settings>\n"
          " <Serialnumbers>\n"
          "  <serialNumDevice string=\"1001\"/><serialNumMainboard string=\"1002\"/>\n"
          "  <serialNumPowerboard string=\"1003\"/><serialNumDisplay string=\"1004\"/>\n"
          "  <serialNumSyTaven string=\"1005\"/><serialNumQtLicense string=\"1006\"/>\n"
          "  <serialNumPneumatic string=\"1007\"/>\n"
          " </Serialnumbers>\n"
          " <IPPV>\n"
          "  <Adult><PMIN_EPAP int=\"7\"/><PMAX_EPAP int=\"45\"/><A_FREQ int=\"14\"/>\n"
          "   <TI int=\"1500\"/><TV int=\"550\"/><FLOW_RAMPE int=\"1\"/></Adult>\n"
          "  <Child><TV int=\"999999\"/></Child>\n"
          "  <Neonate><A_FREQ int=\"33\"/></Neonate>\n"
          " </IPPV>\n"
          "</Presets>\n";
    // The running device is destroyed first, so the legacy file is the only stored data the next
    // start can find.
    device.reset();
    TestDevice::removeStoredData();
    QVERIFY(writeFile(dataFile("servicemode_presets.xml"), legacy));

    restart();
    // The start tries the XML store first, reports once that it cannot be loaded, and then turns
    // to the legacy file.
    QCOMPARE(device->io.countLines("failed to load xml file", 3), 1);
    QCOMPARE(ep(Set::BRIGHTNESS)->value(), 30);
    QCOMPARE(ep(Set::BRIGHTNESS_NIGHT)->value(), 20);
    QCOMPARE(ep(Set::AUDIO_VOLUME)->value(), 70);
    QCOMPARE(ep(Set::NIGHT_MODE)->value(), 1);
    QCOMPARE(ep(Set::CURVE_VIEW)->value(), 1);
    QCOMPARE(ep(Set::CO2_UNIT)->value(), 1);
    QCOMPARE(ep(Set::CO2Module)->value(), 1);
    // Only a zero due time is replaced at start-up.
    QCOMPARE(pool()->filterChangeTime, qint64(-2));
    QCOMPARE(device->io.uptimeBase.load(), 3000000000u);
    // The file says de-de, so the language is matched regardless of case and kept in the form the
    // device uses.
    QCOMPARE(pool()->getActiveLanguage(), QStringLiteral("DE-DE"));
    // Relies on the serial number indices having the same order as the elements in the file, where
    // 1001 is the first and 1007 the last.
    for (int i = 0; i < DatenPool::SERIAL_NUMBER_COUNT; ++i)
        QCOMPARE(pool()->serialNumbers[i], 1001 + i);
    const auto adult = IntegerEinstellParameter::Erw;
    QCOMPARE(preset(Set::PEEP, Modus::IPPV, adult), 7);
    QCOMPARE(preset(Set::PMAX, Modus::IPPV, adult), 45);
    QCOMPARE(preset(Set::FREQ, Modus::IPPV, adult), 14);
    QCOMPARE(preset(Set::TI, Modus::IPPV, adult), 1500);
    QCOMPARE(preset(Set::VT, Modus::IPPV, adult), 550);
    QCOMPARE(preset(Set::FLOW_RAMP, Modus::IPPV, adult), 1);
    // The 999999 of the Child section is limited like a value from the store.
    QCOMPARE(preset(Set::VT, Modus::IPPV, IntegerEinstellParameter::Kind),
             ep(Set::VT)->upperLimit());
    QCOMPARE(preset(Set::FREQ, Modus::IPPV, IntegerEinstellParameter::KlKind), 33);

    // The migration leaves a store behind that holds it all.
    const QDomDocument store = storedDocument();
    QVERIFY(!store.isNull());
    QCOMPARE(intAt(store, "sn/POWERBOARD"), QStringLiteral("1003"));
    QCOMPARE(intAt(store, "presets/IPPV/ERWACHSENER/VT"), QStringLiteral("550"));
    QCOMPARE(intAt(store, "misc/TOTAL_UPTIME"), QStringLiteral("3000000000"));
    QCOMPARE(at(store, "misc/LANGUAGE").attribute("string"), QStringLiteral("DE-DE"));
}

void TestXmlDatenPool::legacyFileWithoutLanguageGivesEnglish()
{
    // Another language is active first, so the English found later must come from loading and not
    // from the state before.
    QVERIFY(pool()->setActiveLanguage("SV-SV"));
    // The root is called Any here and Presets in the migration test, and both are read: the name
    // of the root element does not matter.
    QVERIFY(writeFile(dataFile("servicemode_presets.xml"),
                      "<Any><Settings><Volume int=\"40\"/></Settings></Any>"));
    QVERIFY(XmlDatenPool::loadLegacy());
    QCOMPARE(pool()->getActiveLanguage(), QStringLiteral("EN-GB"));
    QCOMPARE(ep(Set::AUDIO_VOLUME)->value(), 40);
}

void TestXmlDatenPool::brokenLegacyFileIsReported()
{
    // No legacy file exists yet. This failure and the truncated file below are told apart by their
    // messages, each counted once.
    QVERIFY(!XmlDatenPool::loadLegacy());
    QCOMPARE(device->io.countLines("failed to open", 3), 1);
    QVERIFY(writeFile(dataFile("servicemode_presets.xml"), "<Any><Settings>"));
    QVERIFY(!XmlDatenPool::loadLegacy());
    QCOMPARE(device->io.countLines("Could not read xml without verify", 3), 1);
}

void TestXmlDatenPool::storedModeWithoutTableRowKeepsTheDefault_data()
{
    QTest::addColumn<int>("mode");
    // The definition allows 0 to 25; the tables indexed by mode have 14 rows.
    QTest::newRow("14") << 14;
    QTest::newRow("25") << 25;
}

// 14 is the first number past table rows 0 to 13, and 25 is the end of the defined range. Both
// pass the limits of the parameter, so limiting alone would let them through to the tables.
void TestXmlDatenPool::storedModeWithoutTableRowKeepsTheDefault()
{
    QFETCH(int, mode);
    const int defaultMode = ep(Set::B_MODE)->defaultValue();
    const QDomDocument store = parse(QStringLiteral("<ServiceMode><settings><B_MODE int=\"%1\"/>"
                                                    "<VT int=\"530\"/></settings></ServiceMode>")
                                         .arg(mode));
    QVERIFY(writeFile(XmlDatenPool::xmlPath(), Md5Xml::sign(store)));
    // With this file present, the start would not have to fall back to the XML store.
    QVERIFY(!QFile::exists(dataFile("Datenpool.dat")));

    restart();
    // One unusable mode does not reject the store; it is reported by the message checked next.
    QCOMPARE(device->io.countLines("failed to load xml file"), 0);
    QCOMPARE(
        device->io.countLines(
            QStringLiteral("stored mode %1 out of range, keeping %2").arg(mode).arg(defaultMode),
            3),
        1);
    QCOMPARE(ep(Set::B_MODE)->value(), defaultMode);
    // The rest of the store is applied.
    QCOMPARE(ep(Set::VT)->value(), 530);
    // A line logged from isAdjustable would show that the stored mode had been used as an index
    // before it was replaced by the default.
    for (const TestIoManager::LogLine &line : device->io.lines)
        QVERIFY2(!line.place.contains("isAdjustable"), qPrintable(line.text));
}

void TestXmlDatenPool::storeInAnotherEncodingIsWrittenAsUtf8_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QString>("text");
    // The literal is split because a hexadecimal escape takes in every hex digit that follows:
    // written in one piece, the e after \xdf would become part of the escape.
    QTest::newRow("ISO-8859-1") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")
                                << QByteArray("Gr\xfc\xdf"
                                              "e \xbd")
                                << QStringLiteral("Grüße ½");
    // The byte 0x80 is the euro sign in windows-1252 but a control character in ISO-8859-1, so
    // this row fails if the two encodings are treated alike.
    QTest::newRow("windows-1252") << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>")
                                  << QByteArray("5 \x80") << QStringLiteral("5 €");
    // Single quotes are valid XML, but the saved declaration is expected in the usual form with
    // double quotes.
    QTest::newRow("UTF-8 in single quotes")
        << QByteArray("<?xml version='1.0' encoding='UTF-8'?>") << QStringLiteral("Ωμέγα").toUtf8()
        << QStringLiteral("Ωμέγα");
}

void TestXmlDatenPool::storeInAnotherEncodingIsWrittenAsUtf8()
{
    QFETCH(QByteArray, declaration);
    QFETCH(QByteArray, encoded);
    QFETCH(QString, text);
    // A store of other software: an element the store does not write, kept at every save.
    const QByteArray body = declaration + "\n<ServiceMode>\n <note string=\"" + encoded
        + "\"/>\n <password><op string=\"op-hash\"/></password>\n</ServiceMode>\n";
    // Signed over the raw bytes, so the file reaches the store in its own encoding; going through
    // a QDomDocument could re-encode it.
    QVERIFY(writeFile(XmlDatenPool::xmlPath(), signBytes(body)));
    pool()->savingEnabled = true;

    // The first save converts the foreign encoding and the later ones read the store's own output.
    // Repeating it shows text that would be encoded twice.
    for (int save = 1; save <= 3; ++save) {
        QVERIFY(pool()->saveAll());
        const QByteArray data = readFile(XmlDatenPool::xmlPath());
        QVERIFY2(data.mid(40).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"),
                 data.mid(40, 60).constData());
        // Looks for the UTF-8 bytes themselves, so neither the old encoding nor character
        // references would pass.
        QVERIFY(data.contains("<note string=\"" + text.toUtf8() + "\"/>"));
        const QDomDocument document = Md5Xml::verify(data);
        QCOMPARE(at(document, "note").attribute("string"), text);
        QCOMPARE(at(document, "password/op").attribute("string"), QStringLiteral("op-hash"));
    }

    // Read back at the next start, from the store alone.
    QVERIFY(QFile::remove(dataFile("Datenpool.dat")));
    restart();
    QCOMPARE(XmlDatenPool::getString("note"), text);
}

void TestXmlDatenPool::rejectedStoreIsMovedAside()
{
    const QDomDocument store = parse("<ServiceMode><password><op string=\"op-hash\"/></password>"
                                     "<sn><DEVICE int=\"5555\"/></sn></ServiceMode>");
    QByteArray data = Md5Xml::sign(store);
    // The file is still well-formed XML with 6555 in place of 5555, so the checksum is the reason
    // for the rejection.
    data[data.indexOf("5555")] = '6';
    const QString aside = XmlDatenPool::xmlPath() + ".rejected";
    QVERIFY(writeFile(XmlDatenPool::xmlPath(), data));
    // An older rejected store, readable by everyone, is replaced.
    QVERIFY(writeFile(aside, "older"));
    QVERIFY(QFile::setPermissions(aside,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The start reads the XML store only when this file is absent.
    QVERIFY(!QFile::exists(dataFile("Datenpool.dat")));

    // The start falls back to the store, rejects it and writes a new one.
    const mode_t saved = ::umask(0);
    // With a umask of 0 the system removes no permission bits, so the mode 0600 checked below has
    // to be set by the code itself. The umask applies to the whole process and is restored right
    // after the start.
    restart();
    ::umask(saved);
    // Only a minimum is asked for, so the start may check the store more than once. The move
    // itself must be logged exactly once.
    QVERIFY(device->io.countLines("wrong checksum should be", 3) >= 1);
    QCOMPARE(
        device->io.countLines(
            QStringLiteral("rejected %1 moved aside as %2").arg(XmlDatenPool::xmlPath(), aside), 3),
        1);
    // The rejected bytes are kept unchanged, and the older content is gone. The mode must be 0600
    // although the replaced file was readable by everyone.
    QCOMPARE(readFile(aside), data);
    QCOMPARE(modeOf(aside), 0600);
    // Nothing else changes in the fallback: the new store is written from the current state.
    const QDomDocument after = storedDocument();
    QVERIFY(!after.isNull());
    // Neither the serial number nor the password of the rejected file reaches the new store.
    QCOMPARE(intAt(after, "sn/DEVICE"), QStringLiteral("0"));
    QVERIFY(at(after, "password").isNull());

    // A store that passes its checks is not moved aside.
    pool()->savingEnabled = true;
    QVERIFY(pool()->saveAll());
    QCOMPARE(readFile(aside), data);
    // Still the one move from the start: the save found a valid store and left the file put aside
    // alone.
    QCOMPARE(device->io.countLines("moved aside"), 1);
}

// Opening a FIFO for reading normally waits until something opens it for writing, so a plain open
// would hang the import. The file must instead count as one that cannot be opened.
void TestXmlDatenPool::fifoInPlaceOfAPresetsFileDoesNotBlock()
{
    QVERIFY(XmlDatenPool::save());
    const QByteArray store = readFile(XmlDatenPool::xmlPath());
    const QString path = DataDirectory::usbPath() + "/vq-presets.xml";
    QVERIFY(QDir().mkpath(DataDirectory::usbPath()));
    // A FIFO cannot be created where a file already exists, so a leftover is removed first. The
    // result is not checked, as usually there is none.
    QFile::remove(path);
    QVERIFY(FifoWatchdog::makeFifo(path));
    // Declared outside the block so it can be checked once the watchdog is gone, and true at first
    // so that false must come from the import.
    bool imported = true;
    {
        // Lives only around the import. If fired() is true, the call was stuck on the path until
        // the watchdog stepped in.
        FifoWatchdog watchdog({path});
        imported = XmlDatenPool::importPresets(path);
        QVERIFY2(!watchdog.fired(), "the import waited for a writer");
    }
    QVERIFY(!imported);
    // The message names the path, and the store written before the import must be unchanged.
    QCOMPARE(device->io.countLines(QStringLiteral("failed to open ") + path, 3), 1);
    QCOMPARE(readFile(XmlDatenPool::xmlPath()), store);
    // Removed here so that no later test finds a FIFO where it expects a presets file.
    QVERIFY(QFile::remove(path));
}

CORVANA_TEST_MAIN(TestXmlDatenPool)
#include "tst_xmldatenpool.moc"
