/*
 * Builds the fixed grid of labels that the service pages write into. The constructor creates each
 * label once as a child of the view, so Qt deletes it with the view, and passes it to setUp for
 * geometry, font, alignment, indent and style. setUp also hides it, so a page has to show what it
 * fills.
 */
#include "cstandardview.h"

#include "display/fontcollection.h"
#include "display/graphicsutilities.h"
#include "servicemode/cdoublelabel.h"

namespace {

constexpr int LEGEND_PIXEL_SIZE = 16;
constexpr int TEXT_PIXEL_SIZE = 20;
constexpr int ROW_INDENT = 10;

QFont boldFont(int pixelSize)
{
    QFont font(FontCollection::getFontFamily());
    font.setWeight(QFont::Bold);
    font.setPixelSize(pixelSize);
    return font;
}

void setUp(CLabel *label, const QRect &geometry, int pixelSize, Qt::Alignment alignment, int style,
           int indent = -1)
{
    label->setGeometry(geometry);
    label->setFont(boldFont(pixelSize));
    label->setAlignment(alignment);
    label->setIndent(indent);
    label->setStyle(style);
    label->hide();
}

} // namespace

CStandardView::CStandardView(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    setWidgetColors(this, QColor(), Qt::white);

    const int sideY[3] = {55, 180, 305};
    for (int i = 0; i < 3; ++i) {
        // Beside SK3, SK4, SK5 on the left; beside SK2, SK1, SK0 on the right (bottom up).
        softkeyLabels[i] = new CLabel(this);
        setUp(softkeyLabels[i], QRect(0, sideY[i], 80, 120), LEGEND_PIXEL_SIZE, Qt::AlignCenter,
              CLabel::STYLE_NORMAL);
        softkeyLabels[8 + i] = new CLabel(this);
        // The right column counts from the bottom: i = 0 takes sideY[2] = 305, so label 8 is the
        // lowest and label 10, at y 55, the highest.
        setUp(softkeyLabels[8 + i], QRect(720, sideY[2 - i], 80, 120), LEGEND_PIXEL_SIZE,
              Qt::AlignCenter, CLabel::STYLE_NORMAL);
    }
    for (int i = 0; i < 5; ++i) {
        softkeyLabels[3 + i] = new CLabel(this);
        // A pitch of 161 with a width of 156 leaves gaps of 5 pixels; the fifth label ends at 644
        // + 156 = 800.
        setUp(softkeyLabels[3 + i], QRect(161 * i, 430, 156, 50), LEGEND_PIXEL_SIZE,
              Qt::AlignCenter, CLabel::STYLE_NORMAL);
    }

    const QRect headerGeometry[HEADER_LABEL_COUNT]
        = {{0, 0, 300, 50}, {305, 0, 300, 50}, {610, 0, 190, 50}};
    const int headerStyle[HEADER_LABEL_COUNT]
        = {CLabel::STYLE_TITLE, CLabel::STYLE_NORMAL, CLabel::STYLE_MENU};
    for (int i = 0; i < HEADER_LABEL_COUNT; ++i) {
        headerLabels[i] = new CLabel(this);
        setUp(headerLabels[i], headerGeometry[i], TEXT_PIXEL_SIZE, Qt::AlignCenter, headerStyle[i]);
    }

    for (int i = 0; i < ROW_COUNT; ++i) {
        leftLabels[i] = new CDoubleLabel(this, ROW_FRACTION);
        setUp(leftLabels[i], QRect(85, 55 + 33 * i, 370, 30), TEXT_PIXEL_SIZE,
              Qt::AlignLeft | Qt::AlignVCenter, CLabel::STYLE_NORMAL, ROW_INDENT);
        rightLabels[i] = new CDoubleLabel(this, ROW_FRACTION);
        setUp(rightLabels[i], QRect(458, 55 + 33 * i, 257, 30), TEXT_PIXEL_SIZE,
              Qt::AlignRight | Qt::AlignVCenter, CLabel::STYLE_NORMAL, ROW_INDENT);
    }

    hintLabel = new CLabel(this);
    // Created last, so Qt stacks it above the rows whose area it covers (y 230 to 350); created
    // before them it would lie behind.
    setUp(hintLabel, HINT_GEOMETRY, TEXT_PIXEL_SIZE, Qt::AlignLeft | Qt::AlignVCenter,
          CLabel::STYLE_HINT, ROW_INDENT);
}
