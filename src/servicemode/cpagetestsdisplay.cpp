/*
 * Shows a picture over the whole screen with a text on top and turns device keys into brightness
 * and VCOM steps. Entering and leaving both call changeVcom with a step of 0, first to fill in the
 * text, later to store the value. The page keeps no VCOM of its own: a step starts from what the
 * device reports, while brightness starts from the setting or, without one, from the last value
 * set.
 */
#include "cpagetestsdisplay.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/einstellparameterset.h"
#include "datapool/integereinstellparameter.h"
#include "display/fontcollection.h"
#include "platform/iomanager.h"
#include "servicemode/clabel.h"
#include "servicemode/cpagemaintests.h"
#include "servicemode/cstandardview.h"
#include "servicemode/cxcutils.h"
#include "servicemode/miscutils.h"

#include <algorithm>

namespace {

constexpr QRect MESSAGE_GEOMETRY {85, 230, 625, 120};
constexpr int MESSAGE_PIXEL_SIZE = 20;

IntegerEinstellParameter *brightnessParameter()
{
    return global::datenpool ? global::datenpool->getEPByID(EinstellParameterSet::BRIGHTNESS)
                             : nullptr;
}

} // namespace

CPageTestsDisplay::CPageTestsDisplay(QWidget *parent, int id)
    : CAtomPage(parent, id)
    , dotInversion(QString::fromLatin1(PICTURE))
    , picture(new CLabel(this))
    , message(new CLabel(this))
{
    // The message label is created after this one and so lies above it, as Qt stacks later
    // siblings on top; with the two members declared the other way round the picture would cover
    // the text.
    picture->setGeometry(0, 0, CStandardView::SCREEN_WIDTH, CStandardView::SCREEN_HEIGHT);
    picture->setStyle(CLabel::STYLE_HINT);
    picture->setPixmap(dotInversion);

    QFont font(FontCollection::getFontFamily());
    font.setWeight(QFont::Bold);
    font.setPixelSize(MESSAGE_PIXEL_SIZE);
    message->setGeometry(MESSAGE_GEOMETRY);
    message->setFont(font);
    message->setAlignment(Qt::AlignCenter);
    message->setStyle(CLabel::STYLE_HINT);
}

void CPageTestsDisplay::enterAction()
{
    changeVcom(0, false);
    if (IoManager *io = global::ioManager) {
        // Both LEDs lit for inspection.
        io->setMuteLed(true);
        io->setAlarmLed(true);
    }
    CAtomPage::enterAction();
    raise();
}

void CPageTestsDisplay::leaveAction()
{
    if (IoManager *io = global::ioManager) {
        io->setMuteLed(false);
        io->setAlarmLed(false);
    }
    // Leaving is what stores the VCOM shown.
    changeVcom(0, true);
    CAtomPage::leaveAction();
}

int CPageTestsDisplay::keyPressEvent(int key)
{
    int brightnessDelta = 0;
    int vcomDelta = 0;
    switch (key) {
    case Qt::Key_7: // encoder 3 minus
        brightnessDelta = -BRIGHTNESS_STEP;
        break;
    case Qt::Key_8: // encoder 3 plus
        brightnessDelta = BRIGHTNESS_STEP;
        break;
    case Qt::Key_Up: // main encoder minus
        vcomDelta = -1;
        break;
    case Qt::Key_Down:
        vcomDelta = 1;
        break;
    case Qt::Key_N:
    case Qt::Key_Return:
        return CPageMainTests::PAGE_ID;
    default:
        break;
    }
    // Brightness goes first because changeVcom builds the text that shows it. A key without a step
    // also gets here, with 0 for both, and writes the current values again.
    changeBrightness(brightnessDelta);
    changeVcom(vcomDelta, false);
    return pageId;
}

int CPageTestsDisplay::brightnessSetting() const
{
    const IntegerEinstellParameter *p = brightnessParameter();
    return p ? p->value() : lastBrightness;
}

void CPageTestsDisplay::changeBrightness(int delta)
{
    // A step past the end stops at the limit instead of being refused: from 95 a step of 10 gives
    // 105, which becomes 100.
    const int value = std::clamp(brightnessSetting() + delta, 0, BRIGHTNESS_MAX);
    if (IoManager *io = global::ioManager)
        io->setBrightness(value);
    if (IntegerEinstellParameter *p = brightnessParameter())
        p->setValue(value);
    lastBrightness = value;
}

int CPageTestsDisplay::changeVcom(int delta, bool save)
{
    // Bit 0 of the device's number is its ready flag, the value stands above it.
    const int current = MiscUtils::getVcom();
    // If the device reports 201, the value is 100; a step of 1 makes it 101, written below as 203
    // to set it or as 202 to store it. At 127 a further step up writes 127 again.
    const int vcom = std::clamp((current >> 1) + delta, 0, VCOM_MAX);
    message->setText(QStringLiteral("Use push-encoder to adjust vcom (current: %1/127).\n"
                                    "Use adjacent encoder to adjust brightness (current: %2%).\n"
                                    "Press push-encoder to save vcom setting.")
                         .arg(vcom)
                         .arg(brightnessSetting()));
    CXCUtils::sleepMs(VCOM_WRITE_WAIT_MS);

    // An even number stores the value permanently, an odd one only sets it.
    const int written = vcom * 2 + (save ? 0 : 1);
    MiscUtils::setVcom(written);
    const int read = MiscUtils::getVcom();
    // Bit 0 is left out of the comparison: on reading it is the ready flag, on writing it selects
    // between setting and storing.
    if ((read >> 1) != vcom) {
        VLOG_ERROR("write failed (%d != %d), try again...", read, vcom);
        MiscUtils::setVcom(written);
    }
    return vcom;
}
