#pragma once

#include "servicemode/clabel.h"

class QResizeEvent;

// A row label that shows either a plain text of its own or a value and a unit side by side:
// the value part, right aligned, takes the split fraction of the width, the unit part the rest.
class CDoubleLabel : public CLabel
{
public:
    CDoubleLabel(QWidget *parent, float fraction);

    // Clamped to 0..1; the parts are laid out again.
    void setFraction(float fraction);
    float fraction() const { return splitFraction; }

    // Hides both parts and shows the text in the label itself.
    void setPlainText(const QString &text);
    // The value's last digit lines up with the decimal point of a float with that many
    // decimals in the same column.
    void setIntValue(int value, const QString &unit, int decimals);
    void setFloatValue(float value, const QString &unit, int decimals);
    void setTextValue(const QString &value, const QString &unit, int decimals);

    CLabel *valuePart() const { return valueLabel; }
    CLabel *unitPart() const { return unitLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutParts();
    void showValue(const QString &value, const QString &unit, int rightIndent);

    CLabel *valueLabel;
    CLabel *unitLabel;
    float splitFraction;
};
