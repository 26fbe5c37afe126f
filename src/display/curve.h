#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <array>

class QPainter;

// A sweeping curve of the last 480 samples, drawn column by column into its own picture.
// Values are in curve units; the vertical axis shows them divided by extraScale.
class Curve : public QWidget
{
    Q_OBJECT

public:
    struct Sample
    {
        int value = 0;
        // Shading of the column; invalid for none.
        QColor color;
        bool marker = false;
    };

    struct HScale
    {
        int left;
        int right;
        int tickDistance;
        int numDistance;
    };

    struct VScale
    {
        int bottom;
        int top;
        int tickDistance;
        int numDistance;
        int extraScale;
    };

    static constexpr int SAMPLE_COUNT = 480;
    // Column of sample 0; the axes' numbers lie left of it.
    static constexpr int FIRST_COLUMN = 45;
    // Columns blanked at the write position before each sample.
    static constexpr int GAP_WIDTH = 5;

    explicit Curve(QWidget *parent = nullptr);

    virtual void setLine1Visible(bool visible);
    virtual void setLine2Visible(bool visible);
    virtual void setLine1Value(int value);
    virtual void setLine2Value(int value);
    virtual void addSample(const Sample &sample);
    virtual void clear();

    void setLine1Color(const QColor &color);
    void setBackgroundColor(const QColor &color);
    void setCurveColor(const QColor &color);
    void setTitle(const QString &text);
    void setHScale(int left, int right, int tickDistance, int numDistance);
    void setVScale(int bottom, int top, int tickDistance, int numDistance, int extraScale);

    // A sample of value v x 10 without shading or marker.
    void appendValue(float v);

    const HScale &getHScale() const { return hScale; }
    const VScale &getVScale() const { return vScale; }
    const QString &getTitle() const { return title; }
    int getWritePos() const { return writePos; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int valueToY(int value) const;
    int timeToX(int t) const;

    bool isExplicitlyHidden() const;
    // Whether the new sample can be written as pixels instead of painted.
    bool canWritePixels(const Sample &sample) const;
    void writeNewSample();
    void fillPixels(int left, int right, int top, int bottom, QRgb colour);
    void redraw();
    void drawXAxis(QPainter &painter);
    void drawYAxis(QPainter &painter);
    void drawColumn(QPainter &painter, int index);
    void drawLimitLines(QPainter &painter);
    void drawGap(QPainter &painter);
    void drawLinesAndGap();
    void updateLineRow(int value);

    // Always RGB32: new samples are written into it as pixels.
    QImage picture;
    QColor backgroundColor;
    QColor curveColor;
    QColor line1Color;
    QColor line2Color;
    bool line1Visible = false;
    bool line2Visible = false;
    int line1Value = 0;
    int line2Value = 0;
    std::array<Sample, SAMPLE_COUNT> samples;
    int writePos = 0;
    QString title;
    bool needsRedraw = true;
    HScale hScale = {0, 100, 10, 20};
    VScale vScale = {-10, 90, 10, 20, 1};
};
