// Every menu of the definition, laid out in every language, fits the device screen: no menu
// and no pair of halves wider than 700 pixels, and a menu taller than 415 pixels can scroll
// (its lines below the title have equal heights). The halves of a double menu keep their lines
// side by side, and the pictures of menu lines fit their lines.
//
// The menu widget does not exist yet, so the menus are laid out here by its rules: the size of
// a line is the bounding rectangle of its text in the compiled-in font (6 pixels higher for
// every line but titles and separators, 50 wider for radio entries and toggles), the widget is
// as wide as its widest line plus 5 and at least MIN_WIDTH, as tall as its stacked lines less
// 1; the halves of a double menu start with empty title lines and then share the split title.
// Once the widget is built, build the menus themselves here and measure the widgets.
#include "datapool/repositoryutilities.h"
#include "datapool/ventilationtiming.h"
#include "display/fontcollection.h"
#include "support/fontfixture.h"
#include "support/isolatedfonts.h"
#include "support/testmain.h"

#include <QImage>
#include <QMap>
#include <memory>
#include <vector>

namespace {

constexpr int MAX_MENU_WIDTH = 700;
constexpr int MAX_MENU_HEIGHT = 415;
constexpr int DEFAULT_FONT = 10;
constexpr int LINE_EXTRA_HEIGHT = 6;
constexpr int MARK_EXTRA_WIDTH = 50;
// right - left + 5 with right = left + width - 1.
constexpr int LINE_EXTRA_WIDTH = 4;
constexpr int PICTURE_INDENT = 20;
constexpr int DEFAULT_FLAGS = Qt::AlignCenter | Qt::TextDontClip | Qt::TextShowMnemonic;

const char *const LANGUAGES[]
    = {"PT-BR", "CS-CS", "ZH-ZH", "DA-DK", "DE-DE", "EL-GR", "EN-GB", "ES-ES", "FR-FR", "IT-IT",
       "JA-JA", "HU-HU", "NL-NL", "PL-PL", "PT-PT", "RO-RO", "RU-RU", "SV-SV", "TH-TH", "TR-TR"};

const QString ROOT = QStringLiteral("/MainApplication/");
const QString MENUS_KEY = ROOT + QStringLiteral("MenuSection");
const QString PARAMETERS_KEY = ROOT + QStringLiteral("EinstellParameterSection/EINSTELL_PARAMETER");

constexpr int PARAMETER_TI = 29;
constexpr int PARAMETER_BACKUP_TI = 49;
constexpr int PARAMETER_ETCO2_HIGH = 20;
constexpr int PARAMETER_ETCO2_LOW = 21;

struct Co2Unit
{
    const char *unit;
    double scale;
    int decimals;
};
// The units the alarm-limit menu gives the etCO2 limits when it is shown.
const Co2Unit CO2_UNITS[] = {{"mmHg", 13.161143, 0}, {"Vol%", 100.0, 1}, {"kPa", 98.71668, 1}};

struct Setting
{
    QString name;
    int lower = 0;
    int upper = 0;
    double scale = 0;
    int precision = 0;
};

struct Item
{
    QString name;
    QMap<QString, QString> attributes;
    // Every text the line can show; its size is that of the widest.
    QStringList texts;
    bool title = false;
    bool separator = false;
    bool marked = false; // radio entry or toggle
    int font = DEFAULT_FONT;
    int flags = DEFAULT_FLAGS;
};

struct Menu
{
    QString name;
    int id = -1;
    int leftId = -1;
    int rightId = -1;
    int minWidth = 0;
    int font = DEFAULT_FONT;
    int flags = DEFAULT_FLAGS;
    std::vector<Item> items;
};

int alignmentFlags(const QString &keyword)
{
    if (keyword == QLatin1String("AUTO_ALIGN") || keyword == QLatin1String("LEFT_ALIGN"))
        return Qt::AlignLeft;
    if (keyword == QLatin1String("RIGHT_ALIGN"))
        return Qt::AlignRight;
    return Qt::AlignCenter;
}

QMap<QString, QString> attributesOf(RepositoryUtilities &repository, const QString &key)
{
    std::list<NameValue> list;
    QMap<QString, QString> map;
    if (!repository.getAttributes(key, &list))
        return map;
    for (const NameValue &entry : list) {
        if (!map.contains(entry.name))
            map.insert(entry.name, entry.value);
    }
    return map;
}

// Lays the menus out in one language.
class Layout
{
public:
    Layout(RepositoryUtilities &repository, const FontCollection &fonts)
        : repository(repository)
        , fonts(fonts)
    {
        QStringList names;
        repository.getKeyList(PARAMETERS_KEY, &names);
        for (const QString &name : names) {
            const QMap<QString, QString> a = attributesOf(repository, PARAMETERS_KEY + '/' + name);
            Setting setting;
            setting.name = name;
            setting.lower = a.value(QStringLiteral("LOWER_LIMIT")).toInt();
            setting.upper = a.value(QStringLiteral("UPPER_LIMIT")).toInt();
            setting.scale = a.value(QStringLiteral("SCALE")).toDouble();
            setting.precision = a.value(QStringLiteral("DISPLAY_PREC")).toInt();
            settings.insert(a.value(QStringLiteral("ID")).toInt(), setting);
        }
        QStringList menuNames;
        repository.getKeyList(MENUS_KEY, &menuNames);
        for (const QString &name : menuNames)
            menus.push_back(readMenu(name));
        addShownTexts();
    }

    std::vector<Menu> menus;

    const Menu *menuById(int id) const
    {
        for (const Menu &menu : menus) {
            if (menu.id == id)
                return &menu;
        }
        return nullptr;
    }

    QSize textSize(const Item &item, const QString &text) const
    {
        return fonts.getFontMetrics(item.font)
            .boundingRect(QRect(0, 0, 0, 0), item.flags, text)
            .size();
    }

    int lineWidth(const Item &item) const
    {
        int width = 0;
        for (const QString &text : item.texts)
            width = qMax(width, textSize(item, text).width());
        return width + LINE_EXTRA_WIDTH + (item.marked ? MARK_EXTRA_WIDTH : 0);
    }

    int lineHeight(const Item &item) const
    {
        int height = 0;
        for (const QString &text : item.texts)
            height = qMax(height, textSize(item, text).height());
        return height + (item.title || item.separator ? 0 : LINE_EXTRA_HEIGHT);
    }

    int menuWidth(const Menu &menu) const
    {
        int width = menu.minWidth;
        for (const Item &item : menu.items)
            width = qMax(width, lineWidth(item));
        return width;
    }

    int titleTextWidth(const Menu &menu, const QString &text) const
    {
        return textSize(menu.items.front(), text).width();
    }

    QString label(const QString &key) { return repository.getLabel(key); }

private:
    Menu readMenu(const QString &name)
    {
        Menu menu;
        menu.name = name;
        const QString key = MENUS_KEY + '/' + name;
        const QMap<QString, QString> global
            = attributesOf(repository, key + QStringLiteral("/Global"));
        menu.id = global.value(QStringLiteral("ID"), QStringLiteral("-1")).toInt();
        menu.leftId = global.value(QStringLiteral("LEFT_ID"), QStringLiteral("-1")).toInt();
        menu.rightId = global.value(QStringLiteral("RIGHT_ID"), QStringLiteral("-1")).toInt();
        menu.minWidth = global.value(QStringLiteral("MIN_WIDTH")).toInt();
        if (global.contains(QStringLiteral("FONT")))
            menu.font = global.value(QStringLiteral("FONT")).toInt();
        if (global.contains(QStringLiteral("ALIGN")))
            menu.flags = alignmentFlags(global.value(QStringLiteral("ALIGN")));

        QStringList itemNames;
        repository.getKeyList(key, &itemNames);
        for (const QString &itemName : itemNames) {
            if (itemName == QLatin1String("Global"))
                continue;
            Item item;
            item.name = itemName;
            item.attributes = attributesOf(repository, key + '/' + itemName);
            item.font = item.attributes.contains(QStringLiteral("FONT"))
                ? item.attributes.value(QStringLiteral("FONT")).toInt()
                : menu.font;
            item.flags = item.attributes.contains(QStringLiteral("ALIGN"))
                ? alignmentFlags(item.attributes.value(QStringLiteral("ALIGN")))
                : menu.flags;
            item.title = item.attributes.value(QStringLiteral("TITLE")).toInt() != 0;
            item.separator = item.attributes.value(QStringLiteral("SEPARATOR")).toInt() != 0;
            item.marked = item.attributes.value(QStringLiteral("TOGGLE")).toInt() != 0
                || item.attributes.value(QStringLiteral("ACTION_GROUP")).toInt() >= 1;
            item.texts = valueTexts(item);
            menu.items.push_back(item);
        }
        return menu;
    }

    // The texts the value-text rules of a line can give.
    QStringList valueTexts(const Item &item)
    {
        const QMap<QString, QString> &a = item.attributes;
        const QString label = a.value(QStringLiteral("LABEL"));
        const int id = a.value(QStringLiteral("PARAMETER_ID"), QStringLiteral("-1")).toInt();
        const QString tiLabel = this->label(PARAMETERS_KEY + QStringLiteral("/TI"));

        if (a.contains(QStringLiteral("VALUETABLE"))) {
            const QStringList parts = a.value(QStringLiteral("VALUETABLE")).split(QLatin1Char(':'));
            return {valueTableLabel(parts.value(0).toInt(), parts.value(1))};
        }
        if (id == PARAMETER_TI || id == PARAMETER_BACKUP_TI) {
            QStringList texts {QStringLiteral("%1 s").arg(settings.value(id).upper / 1000)};
            for (const int frequency : {MIN_IE_FREQUENCY, MAX_IE_FREQUENCY}) {
                for (const float ratio : {MIN_IE_RATIO, MAX_IE_RATIO})
                    texts << getIeRatioText(int(calculateNewTi(frequency, ratio)), frequency);
            }
            return texts;
        }
        if (item.name == QLatin1String("BackITOE"))
            return {QStringLiteral("I:E"), tiLabel};
        if (item.name == QLatin1String("I_TO_E"))
            return {tiLabel, label};
        const bool plainSettingLine = id >= 0 && !item.marked && !item.separator
            && !a.contains(QStringLiteral("ACTION_VALUE"))
            && a.value(QStringLiteral("SUBMENUID"), QStringLiteral("-1")).toInt() == -1;
        if (!plainSettingLine)
            return {label};

        // The widest values lie at the limits. The trigger's "off" text belongs to the
        // soft-key display units and is not measured here.
        const Setting setting = settings.value(id);
        QStringList texts;
        if (id == PARAMETER_ETCO2_HIGH || id == PARAMETER_ETCO2_LOW) {
            for (const Co2Unit &unit : CO2_UNITS) {
                for (const int v : {setting.lower, setting.upper}) {
                    texts << QString::number(v / unit.scale, 'f', unit.decimals) + ' '
                            + QLatin1String(unit.unit);
                }
            }
            return texts;
        }
        const QString unit = a.value(QStringLiteral("PARAMETER_UNIT"));
        for (const int v : {setting.lower, setting.upper}) {
            const QString number = setting.scale > 0
                ? QString::number(v / setting.scale, 'f', setting.precision)
                : QString::number(v);
            texts << number + ' ' + unit;
        }
        return texts;
    }

    QString valueTableLabel(int id, const QString &entry)
    {
        const QString parameter = PARAMETERS_KEY + '/' + settings.value(id).name;
        QString lender;
        if (repository.getAttribute(parameter + QStringLiteral("/ValueTable"),
                                    QStringLiteral("ref"), &lender))
            return label(PARAMETERS_KEY + '/' + lender + QStringLiteral("/ValueTable/") + entry);
        return label(parameter + QStringLiteral("/ValueTable/") + entry);
    }

    // Texts that the menu set and the handler put into lines when the menus are shown.
    void addShownTexts()
    {
        const QString hygFilter
            = label(MENUS_KEY + QStringLiteral("/Optionen/HygFilter")) + QStringLiteral(" (100%)");
        for (Menu &menu : menus) {
            for (Item &item : menu.items) {
                if (menu.name == QLatin1String("FilterChange") && item.title)
                    item.texts << label(ROOT + QStringLiteral("Strings/HygFilterChange"));
                if (menu.name == QLatin1String("FilterChange")
                    && item.name == QLatin1String("StateText"))
                    item.texts << hygFilter;
                if (menu.name == QLatin1String("FK_Zusammenfassung")
                    && item.name == QLatin1String("Filter_good"))
                    item.texts << hygFilter;
            }
        }
    }

    RepositoryUtilities &repository;
    const FontCollection &fonts;
    QMap<int, Setting> settings;
};

// The halves' titles: the left half keeps the left part, the right half the rest; the split
// moves one character at a time while that balances the free space of the halves better.
QPair<QString, QString> splitTitle(const Layout &layout, const Menu &left, int leftWidth,
                                   int rightWidth, const QString &title)
{
    const int n = int(title.size());
    auto difference = [&](int b) {
        const int leftFree = leftWidth - layout.titleTextWidth(left, title.left(b));
        const int rightFree = rightWidth - layout.titleTextWidth(left, title.mid(b));
        return leftFree - rightFree;
    };
    int b = n / 2;
    for (;;) {
        const int d = difference(b);
        int tried = b;
        if (d > 0 && b + 1 <= n)
            tried = b + 1;
        else if (d < 0 && b - 1 >= 0)
            tried = b - 1;
        if (tried == b || qAbs(difference(tried)) >= qAbs(d))
            break;
        b = tried;
    }
    const QString leftPart = b == 0 ? QStringLiteral(" ") : title.left(b);
    const QString rightPart = b == n ? QStringLiteral(" ") : title.mid(b);
    return {leftPart, rightPart};
}

// The menu's scrolling set-up: while too tall, the first visible line below the title is
// hidden, which needs it and the next line to be equally high. Empty when the menu fits.
QString scrollingProblem(const std::vector<int> &heights)
{
    int height = -1;
    for (const int h : heights)
        height += h;
    int hidden = 0;
    while (height > MAX_MENU_HEIGHT) {
        const int first = hidden + 1;
        if (first + 1 >= int(heights.size()))
            return QStringLiteral("%1 px tall, no more lines to hide").arg(height);
        if (heights[first] != heights[first + 1])
            return QStringLiteral("%1 px tall, lines %2 and %3 of unequal heights (%4, %5)")
                .arg(height)
                .arg(first)
                .arg(first + 1)
                .arg(heights[first])
                .arg(heights[first + 1]);
        if (first + 1 == int(heights.size()) - 1)
            return QStringLiteral("%1 px tall, no more lines to hide").arg(height);
        height -= heights[first];
        ++hidden;
    }
    return QString();
}

std::vector<int> lineHeights(const Layout &layout, const Menu &menu)
{
    std::vector<int> heights;
    for (const Item &item : menu.items)
        heights.push_back(layout.lineHeight(item));
    return heights;
}

} // namespace

class TestMenuSizes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void scrollingSetUp_data();
    void scrollingSetUp();
    void menusFitTheScreen_data();
    void menusFitTheScreen();
    void picturesFitTheirLines();

private:
    std::unique_ptr<FontFixture> fixture;
};

void TestMenuSizes::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
    QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Kavix Sans"));
    fixture = std::make_unique<FontFixture>();
}

void TestMenuSizes::cleanupTestCase()
{
    fixture.reset();
}

void TestMenuSizes::scrollingSetUp_data()
{
    QTest::addColumn<std::vector<int>>("heights");
    QTest::addColumn<bool>("fits");

    std::vector<int> twentyEqual {24};
    twentyEqual.insert(twentyEqual.end(), 20, 30);
    QTest::newRow("20 equal lines scroll") << twentyEqual << true;
    QTest::newRow("short menu") << std::vector<int> {24, 30, 30, 30} << true;
    std::vector<int> unequal = twentyEqual;
    unequal[2] = 24;
    QTest::newRow("first lines unequal") << unequal << false;
    QTest::newRow("one tall line") << std::vector<int> {24, 400, 30} << false;
}

void TestMenuSizes::scrollingSetUp()
{
    QFETCH(std::vector<int>, heights);
    QFETCH(bool, fits);
    QCOMPARE(scrollingProblem(heights).isEmpty(), fits);
}

void TestMenuSizes::menusFitTheScreen_data()
{
    QTest::addColumn<QString>("code");
    for (const char *code : LANGUAGES)
        QTest::newRow(code) << QString::fromLatin1(code);
}

void TestMenuSizes::menusFitTheScreen()
{
    QFETCH(QString, code);
    RepositoryUtilities repository;
    QVERIFY(repository.setActiveLanguage(code.toLatin1().constData()));
    QStringList untranslated;
    connect(&repository, &RepositoryUtilities::translationError,
            [&untranslated](TransErData data) { untranslated << data.key; });
    Layout layout(repository, fixture->fonts);
    QCOMPARE(int(layout.menus.size()), 38);

    QStringList problems;
    for (const Menu &menu : layout.menus) {
        const std::vector<int> heights = lineHeights(layout, menu);
        const QString scrolling = scrollingProblem(heights);
        if (!scrolling.isEmpty())
            problems << menu.name + ": " + scrolling;

        // A right half is measured with its left half.
        if (menu.leftId >= 0)
            continue;
        if (menu.rightId < 0) {
            const int width = layout.menuWidth(menu);
            if (width > MAX_MENU_WIDTH)
                problems << QStringLiteral("%1: %2 px wide").arg(menu.name).arg(width);
            continue;
        }

        // A double menu: both halves start with empty titles, then share the split title.
        const Menu *right = layout.menuById(menu.rightId);
        QVERIFY2(right, qPrintable(menu.name));
        Menu left = menu;
        Menu rightHalf = *right;
        const QStringList titles = left.items.front().texts;
        left.items.front().texts = QStringList {QString()};
        rightHalf.items.front().texts = QStringList {QString()};
        const int leftWidth = layout.menuWidth(left);
        const int rightWidth = layout.menuWidth(rightHalf);

        // The ventilation parameters show the chosen mode behind the title while a mode
        // change is pending.
        QStringList fullTitles = titles;
        if (menu.name == QLatin1String("BeatmungsParameter")) {
            for (const Menu &modes : layout.menus) {
                if (modes.name != QLatin1String("Modus"))
                    continue;
                for (const Item &item : modes.items) {
                    if (item.attributes.value(QStringLiteral("SUBMENUID")).toInt() == menu.id)
                        fullTitles << titles.front() + ' ' + item.texts.front();
                }
            }
        }
        for (const QString &title : fullTitles) {
            const auto parts = splitTitle(layout, left, leftWidth, rightWidth, title);
            Item leftTitle = left.items.front();
            leftTitle.texts = QStringList {parts.first};
            Item rightTitle = rightHalf.items.front();
            rightTitle.texts = QStringList {parts.second};
            const int l = qMax(leftWidth, layout.lineWidth(leftTitle));
            const int r = qMax(rightWidth, layout.lineWidth(rightTitle));
            if (l + r > MAX_MENU_WIDTH)
                problems << QStringLiteral("%1 with %2, title \"%3\": %4 + %5 px wide")
                                .arg(menu.name, right->name, title)
                                .arg(l)
                                .arg(r);
        }

        // The halves' lines stand side by side.
        const std::vector<int> rightHeights = lineHeights(layout, *right);
        for (size_t i = 0; i < rightHeights.size() && i < heights.size(); ++i) {
            if (heights[i] != rightHeights[i])
                problems << QStringLiteral("%1 line %2: %3 px high, %4 in %5")
                                .arg(menu.name)
                                .arg(i)
                                .arg(heights[i])
                                .arg(rightHeights[i])
                                .arg(right->name);
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(code + ":\n" + problems.join('\n')));

    // Every menu text is translated; only the hygiene-filter text is German everywhere.
    untranslated.removeDuplicates();
    untranslated.removeAll(ROOT + QStringLiteral("Strings/HygFilterChange"));
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(' ')));
    QVERIFY(!fixture->io.hasFailure());
}

void TestMenuSizes::picturesFitTheirLines()
{
    struct Placement
    {
        const char *menu;
        int firstLine;
        int lastLine;
        QStringList pictures;
    };
    const Placement placements[] = {
        {"FK_Z_right", 2, 7, {"test_success", "test_failed", "test_unknown"}},
        {"RightBeatmungsParameterExt",
         1,
         2,
         {"flowRampeFull", "flowRampeFullCursor", "flowRampeMedium", "flowRampeMediumCursor",
          "flowRampeLow", "flowRampeLowCursor"}},
    };

    for (const char *code : LANGUAGES) {
        RepositoryUtilities repository;
        QVERIFY(repository.setActiveLanguage(code));
        connect(&repository, &RepositoryUtilities::translationError, [](TransErData) {});
        Layout layout(repository, fixture->fonts);
        for (const Placement &placement : placements) {
            const Menu *menu = nullptr;
            for (const Menu &m : layout.menus) {
                if (m.name == QLatin1String(placement.menu))
                    menu = &m;
            }
            QVERIFY(menu);
            const int width = layout.menuWidth(*menu);
            for (const QString &name : placement.pictures) {
                const QImage picture(QStringLiteral(":/Resources/") + name
                                     + QStringLiteral(".png"));
                QVERIFY2(!picture.isNull(), qPrintable(name));
                for (int line = placement.firstLine; line <= placement.lastLine; ++line) {
                    const int height = layout.lineHeight(menu->items.at(line));
                    QVERIFY2(picture.height() <= height, qPrintable(name));
                    QVERIFY2(PICTURE_INDENT + picture.width() <= width, qPrintable(name));
                }
            }
        }
    }
    // The result pictures are small marks.
    for (const char *name : {"test_success", "test_failed", "test_unknown"}) {
        const QImage picture(QStringLiteral(":/Resources/") + name + QStringLiteral(".png"));
        QVERIFY(picture.width() <= 30 && picture.height() <= 30);
        QVERIFY(picture.hasAlphaChannel());
    }
}

int main(int argc, char **argv)
{
    TestEnvironment environment;
    IsolatedFonts fonts;
    if (!fonts.isValid())
        return 1;
    QApplication app(argc, argv);
    initCorvanaResources();
    TestMenuSizes tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_menusizes.moc"
