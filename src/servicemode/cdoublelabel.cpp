/*
 * Switches one label between a plain text and a value with its unit, drawn by two child labels
 * laid over it. The value setters differ only in the text they build and the right indent they
 * pass to showValue, which empties the label's own text so that nothing shows behind the parts.
 * setPlainText goes the other way and hides both parts.
 */
#include "cdoublelabel.h"

#include <QResizeEvent>

#include <algorithm>

namespace {

// Right indent of a float value; an integer adds the width of its missing decimals.
constexpr int VALUE_INDENT = 10;
// Stands for the width of the decimal point, which an integer lacks as well as the digits after
// it.
constexpr int INTEGER_EXTRA_INDENT = 4;
constexpr int DIGIT_WIDTH = 10;

} // namespace

CDoubleLabel::CDoubleLabel(QWidget *parent, float fraction)
    : CLabel(parent)
    , valueLabel(new CLabel(this))
    , unitLabel(new CLabel(this))
    , splitFraction(std::clamp(fraction, 0.0f, 1.0f))
{
    setAlignment(Qt::AlignCenter);
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    unitLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    valueLabel->hide();
    unitLabel->hide();
    layoutParts();
}

void CDoubleLabel::setFraction(float fraction)
{
    splitFraction = std::clamp(fraction, 0.0f, 1.0f);
    layoutParts();
}

void CDoubleLabel::resizeEvent(QResizeEvent *event)
{
    CLabel::resizeEvent(event);
    layoutParts();
}

void CDoubleLabel::layoutParts()
{
    // The fraction is cut to whole pixels and the unit part takes the remainder, so no gap is
    // left: a width of 301 at 0.5 gives 150 and 151.
    const int valueWidth = int(float(width()) * splitFraction);
    valueLabel->setGeometry(0, 0, valueWidth, height());
    unitLabel->setGeometry(valueWidth, 0, width() - valueWidth, height());
}

void CDoubleLabel::setPlainText(const QString &text)
{
    valueLabel->hide();
    unitLabel->hide();
    setText(text);
}

void CDoubleLabel::showValue(const QString &value, const QString &unit, int rightIndent)
{
    setText(QString());
    unitLabel->setText(unit);
    unitLabel->show();
    valueLabel->setIndent(rightIndent);
    valueLabel->setText(value);
    valueLabel->show();
}

void CDoubleLabel::setIntValue(int value, const QString &unit, int decimals)
{
    // With one decimal the indent is 10 + 4 + 10 * 1 = 24, against 10 for a float, which moves the
    // integer left by a point and one digit.
    showValue(QString::number(value), unit,
              VALUE_INDENT + INTEGER_EXTRA_INDENT + DIGIT_WIDTH * decimals);
}

void CDoubleLabel::setFloatValue(float value, const QString &unit, int decimals)
{
    showValue(QString::asprintf("%0.*f", decimals, double(value)), unit, VALUE_INDENT);
}

void CDoubleLabel::setTextValue(const QString &value, const QString &unit, int decimals)
{
    showValue(value, unit, VALUE_INDENT + INTEGER_EXTRA_INDENT + DIGIT_WIDTH * decimals);
}
