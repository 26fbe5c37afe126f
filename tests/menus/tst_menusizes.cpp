// Every menu of the definition, built by the menu widgets in every language, fits the device
// screen: no menu and no pair of halves wider than 700 pixels, every menu at most 415 pixels
// tall (a taller one scrolls, which needs its lines below the title to be equally high, and
// its window ends above the row of setting fields at the bottom). The
// halves of a double menu keep their lines side by side, and the pictures of menu lines fit
// their lines.
//
// A line is measured in every state it can show: a setting's value at both limits, the TI
// line at the rates and ratios that give its widest texts, the etCO2 limits in each unit the
// alarm-limit menu gives them, and the texts the menu handler puts into lines when it shows
// them. The trigger's "off" text belongs to the soft-key display units and is not measured.
#include "datapool/datenpool.h"
#include "datapool/repositoryutilities.h"
#include "datapool/ventilationtiming.h"
#include "menus/advancedmenu.h"
#include "support/isolatedfonts.h"
#include "support/menurig.h"
#include "support/testlanguages.h"
#include "support/testmain.h"
#include "support/textfit.h"

#include <QImage>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using Set = EinstellParameterSet;

constexpr int MAX_MENU_WIDTH = 700;
constexpr int MAX_MENU_HEIGHT = 415;
constexpr int PICTURE_INDENT = 20;
// The row of setting fields at the bottom of the screen starts here.
constexpr int BOTTOM_ROW_TOP = 430;

const QString ROOT = QStringLiteral("/MainApplication/");
const QString MENUS_KEY = ROOT + QStringLiteral("MenuSection");

struct Co2Unit
{
    const char *unit;
    float scale;
    int decimals;
};
// The units the alarm-limit menu gives the etCO2 limits when it is shown.
const Co2Unit CO2_UNITS[] = {{"mmHg", 13.161143f, 0}, {"Vol%", 100.0f, 1}, {"kPa", 98.71668f, 1}};

// The menus of the definition, built and joined as the menu set does it.
class Menus
{
public:
    explicit Menus(MenuRig &rig)
        : rig(rig)
    {
        QStringList names;
        global::repository->getKeyList(MENUS_KEY, &names);
        for (const QString &name : names) {
            const int before = problemLines();
            auto menu = std::make_unique<AdvancedMenu>(&rig.screen, name);
            if (problemLines() != before)
                problems << name + ": " + rig.io.lines.last().text;
            byName[name] = menu.get();
            menus.push_back(std::move(menu));
        }
        for (const auto &menu : menus) {
            if (menu->isLeftMenu())
                menu->setRightMenu(byId(menu->getDoubleMenuID()));
            else if (menu->isRightMenu())
                menu->setLeftMenu(byId(menu->getDoubleMenuID()));
        }
    }

    AdvancedMenu *byId(int id) const
    {
        for (const auto &menu : menus) {
            if (menu->getId() == id)
                return menu.get();
        }
        return nullptr;
    }

    // Leaves every line sized for the widest text it can show, then lays the menus out.
    void widenEveryLine()
    {
        for (const auto &menu : menus) {
            for (std::size_t i = 0; i < menu->getItemCount(); ++i)
                widen(*menu, *menu->getItem(i));
            menu->layoutItems();
        }
        for (const auto &menu : menus)
            menu->splitDoubleMenuTitle();
        for (const auto &menu : menus)
            menu->updatePosition();
    }

    std::vector<std::unique_ptr<AdvancedMenu>> menus;
    std::map<QString, AdvancedMenu *> byName;
    // Scrolling and width complaints of the menus while they were built.
    QStringList problems;

private:
    int problemLines() const
    {
        return rig.io.countLines(QStringLiteral("equidistant"))
            + rig.io.countLines(QStringLiteral("won't fit"));
    }

    QString label(const QString &key) const { return global::repository->getLabel(key); }

    void widen(const AdvancedMenu &menu, AtomCustomMenuItem &item)
    {
        std::vector<std::function<void()>> states;
        const int id = item.getParameterID();
        const bool plainSettingLine = id >= 0 && item.getValueTableValue() == -1 && !item.isToggle()
            && !item.hasActionValue() && !item.isSeparator()
            && item.getSubMenuId() == AtomCustomMenuItem::NO_SUBMENU;

        if (id == Set::TI || id == Set::BACKUP_TI) {
            const int rate = id == Set::TI ? Set::FREQ : Set::BACKUP_FREQ;
            const int upper = rig.setting(id)->upperLimit();
            states.push_back([this, &item, rate, upper] {
                rig.setSetting(rate, MIN_IE_FREQUENCY - 1);
                item.setValue(upper);
            });
            for (const int frequency : {MIN_IE_FREQUENCY, MAX_IE_FREQUENCY}) {
                for (const float ratio : {MIN_IE_RATIO, MAX_IE_RATIO}) {
                    states.push_back([this, &item, rate, frequency, ratio] {
                        rig.setSetting(rate, frequency);
                        item.setValue(int(calculateNewTi(unsigned(frequency), ratio)));
                    });
                }
            }
        } else if (item.getName() == QLatin1String("BackITOE")
                   || item.getName() == QLatin1String("I_TO_E")) {
            const int rate
                = item.getName() == QLatin1String("I_TO_E") ? Set::FREQ : Set::BACKUP_FREQ;
            for (const int frequency : {MIN_IE_FREQUENCY - 1, MIN_IE_FREQUENCY})
                states.push_back([this, rate, frequency] { rig.setSetting(rate, frequency); });
        } else if (plainSettingLine && (id == Set::ETCO2_HIGH || id == Set::ETCO2_LOW)) {
            const IntegerEinstellParameter *setting = rig.setting(id);
            for (const Co2Unit &unit : CO2_UNITS) {
                for (const int v : {setting->lowerLimit(), setting->upperLimit()}) {
                    states.push_back([&item, unit, v] {
                        item.setUnit(QLatin1String(unit.unit));
                        item.setScale(unit.scale);
                        item.setPrecision(unit.decimals);
                        item.setValue(v);
                    });
                }
            }
        } else if (plainSettingLine) {
            const IntegerEinstellParameter *setting = rig.setting(id);
            for (const int v : {setting->lowerLimit(), setting->upperLimit()})
                states.push_back([&item, v] { item.setValue(v); });
        }
        addShownTexts(menu, item, states);
        if (states.empty())
            return;

        std::size_t widest = 0;
        int width = -1;
        for (std::size_t i = 0; i < states.size(); ++i) {
            states[i]();
            item.calcSize();
            if (item.width() > width) {
                width = item.width();
                widest = i;
            }
        }
        states[widest]();
        item.calcSize();
    }

    // Texts that the menu set and the handler put into lines when the menus are shown.
    void addShownTexts(const AdvancedMenu &menu, AtomCustomMenuItem &item,
                       std::vector<std::function<void()>> &states)
    {
        const QString name = menu.getKey().section(QLatin1Char('/'), -1);
        const QString hygFilter
            = label(MENUS_KEY + QStringLiteral("/Optionen/HygFilter")) + QStringLiteral(" (100%)");
        QStringList texts;
        if (name == QLatin1String("FilterChange") && item.isTitle())
            texts << label(ROOT + QStringLiteral("Strings/HygFilterChange"));
        if (name == QLatin1String("FilterChange") && item.getName() == QLatin1String("StateText"))
            texts << hygFilter;
        if (name == QLatin1String("FK_Zusammenfassung")
            && item.getName() == QLatin1String("Filter_good"))
            texts << hygFilter;
        if (texts.isEmpty())
            return;
        texts << item.getLabel();
        for (const QString &text : texts)
            states.push_back([&item, text] { item.setLabel(text); });
    }

    MenuRig &rig;
};

// The texts of a menu's lines as drawn, with what sticks out of its line.
QStringList linesThatDoNotFit(const AdvancedMenu &menu)
{
    QStringList problems;
    const QString name = menu.getKey().section(QLatin1Char('/'), -1);
    for (std::size_t i = 0; i < menu.getItemCount(); ++i) {
        const AtomCustomMenuItem &item = *menu.getItem(i);
        if (!item.isVisible() || item.hasBitmaps())
            continue;
        QString shown = item.getValueText();
        for (const QString &argument : item.getArguments())
            shown = shown.arg(argument);
        const QRect rect = menu.getItemRect(i);
        const QString problem
            = TextFit::overflow(global::fonts->getFont(item.getFontId()), shown,
                                item.textRect(rect), item.getAlignment(), rect & menu.rect());
        if (!problem.isEmpty())
            problems << QStringLiteral("%1 line %2: %3").arg(name).arg(i).arg(problem);
    }
    return problems;
}

} // namespace

class TestMenuSizes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void menusFitTheScreen_data();
    void menusFitTheScreen();
    void picturesFitTheirLines();
    void textsFitTheirLines_data();
    void textsFitTheirLines();
};

void TestMenuSizes::initTestCase()
{
    QVERIFY(IsolatedFonts::addCompiledInFont() >= 0);
    QCOMPARE(FontCollection::getFontFamily(), QStringLiteral("Kavix Sans"));
}

void TestMenuSizes::menusFitTheScreen_data()
{
    QTest::addColumn<QString>("code");
    for (const QString &code : TestLanguages::codes())
        QTest::newRow(qPrintable(code)) << code;
}

void TestMenuSizes::menusFitTheScreen()
{
    QFETCH(QString, code);
    MenuRig rig;
    QVERIFY(rig.setLanguage(code));
    QStringList untranslated;
    connect(global::repository, &RepositoryUtilities::translationError,
            [&untranslated](TransErData data) { untranslated << data.key; });
    Menus built(rig);
    QCOMPARE(int(built.menus.size()), 38);
    built.widenEveryLine();

    QStringList problems = built.problems;
    for (const auto &menu : built.menus) {
        const QString name = menu->getKey().section(QLatin1Char('/'), -1);
        if (menu->height() > MAX_MENU_HEIGHT)
            problems << QStringLiteral("%1: %2 px tall").arg(name).arg(menu->height());

        // A right half is measured with its left half.
        if (menu->isRightMenu())
            continue;
        if (!menu->isLeftMenu()) {
            if (menu->width() > MAX_MENU_WIDTH)
                problems << QStringLiteral("%1: %2 px wide").arg(name).arg(menu->width());
            continue;
        }

        AdvancedMenu *right = menu->getRightMenu();
        QVERIFY2(right, qPrintable(name));
        // The ventilation parameters show the chosen mode behind the title while a mode
        // change is pending.
        QStringList titles {menu->getFullTitle()};
        if (menu->getId() == 37) {
            AdvancedMenu *modes = built.byName.at(QStringLiteral("Modus"));
            for (std::size_t i = 1; i < modes->getItemCount(); ++i) {
                const AtomCustomMenuItem *line = modes->getItem(i);
                if (line->getSubMenuId() == menu->getId())
                    titles << menu->getFullTitle() + ' ' + line->getValueText();
            }
        }
        for (const QString &title : titles) {
            if (title != menu->getFullTitle())
                menu->setTemporaryTitle(title);
            if (menu->width() + right->width() > MAX_MENU_WIDTH)
                problems << QStringLiteral("%1 with its right half, title \"%2\": %3 + %4 px wide")
                                .arg(name, title)
                                .arg(menu->width())
                                .arg(right->width());
            menu->hide();
        }

        // The halves' lines stand side by side.
        for (std::size_t i = 0; i < right->getItemCount() && i < menu->getItemCount(); ++i) {
            const int height = menu->getItem(i)->height();
            const int rightHeight = right->getItem(i)->height();
            if (height != rightHeight)
                problems << QStringLiteral("%1 line %2: %3 px high, %4 in its right half")
                                .arg(name)
                                .arg(i)
                                .arg(height)
                                .arg(rightHeight);
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(code + ":\n" + problems.join('\n')));

    // Every menu text is translated; only the hygiene-filter text is German everywhere.
    untranslated.removeDuplicates();
    untranslated.removeAll(ROOT + QStringLiteral("Strings/HygFilterChange"));
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(' ')));
    QVERIFY(!rig.io.hasFailure());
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

    for (const QString &code : TestLanguages::codes()) {
        MenuRig rig;
        QVERIFY(rig.setLanguage(code));
        connect(global::repository, &RepositoryUtilities::translationError, [](TransErData) {});
        Menus built(rig);
        built.widenEveryLine();
        for (const Placement &placement : placements) {
            const AdvancedMenu *menu = built.byName.at(QLatin1String(placement.menu));
            for (const QString &name : placement.pictures) {
                const QImage picture(QStringLiteral(":/Resources/") + name
                                     + QStringLiteral(".png"));
                QVERIFY2(!picture.isNull(), qPrintable(name));
                for (int line = placement.firstLine; line <= placement.lastLine; ++line) {
                    const QRect rect = menu->getItemRect(std::size_t(line));
                    QVERIFY2(picture.height() <= rect.height(), qPrintable(name));
                    QVERIFY2(PICTURE_INDENT + picture.width() <= rect.width(), qPrintable(name));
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

void TestMenuSizes::textsFitTheirLines_data()
{
    menusFitTheScreen_data();
}

// Every text of every line, in the state that makes it widest, lies inside its line: no wider
// than the menu and with its glyphs and the font's descent between the line's top and bottom.
// A scrolling menu ends above the row of setting fields at the bottom of the screen, also when
// scrolled to its end.
void TestMenuSizes::textsFitTheirLines()
{
    QFETCH(QString, code);
    MenuRig rig;
    QVERIFY(rig.setLanguage(code));
    connect(global::repository, &RepositoryUtilities::translationError, [](TransErData) {});
    Menus built(rig);
    built.widenEveryLine();

    QStringList problems;
    for (const auto &menu : built.menus) {
        const QString name = menu->getKey().section(QLatin1Char('/'), -1);
        problems << linesThatDoNotFit(*menu);
        if (menu->getHiddenItemCount() > 0) {
            if (menu->y() + menu->height() > BOTTOM_ROW_TOP)
                problems
                    << QStringLiteral("%1 ends at %2").arg(name).arg(menu->y() + menu->height());
            menu->scrollDown(true);
            problems << linesThatDoNotFit(*menu);
            if (menu->y() + menu->height() > BOTTOM_ROW_TOP)
                problems << QStringLiteral("%1 scrolled to its end ends at %2")
                                .arg(name)
                                .arg(menu->y() + menu->height());
            menu->scrollUp(true);
        }
    }
    // The ventilation parameters with the mode being chosen behind the title.
    AdvancedMenu *parameters = built.byId(37);
    AdvancedMenu *modes = built.byName.at(QStringLiteral("Modus"));
    QVERIFY(parameters && modes);
    for (std::size_t i = 1; i < modes->getItemCount(); ++i) {
        const AtomCustomMenuItem *line = modes->getItem(i);
        if (line->getSubMenuId() != parameters->getId())
            continue;
        parameters->setTemporaryTitle(parameters->getFullTitle() + ' ' + line->getValueText());
        problems << linesThatDoNotFit(*parameters);
        if (parameters->getRightMenu())
            problems << linesThatDoNotFit(*parameters->getRightMenu());
        parameters->hide();
    }
    for (const QString &problem : problems)
        qWarning("%s: %s", qPrintable(code), qPrintable(problem));
    QVERIFY2(problems.isEmpty(),
             qPrintable(QStringLiteral("%1 texts do not fit").arg(problems.size())));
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
