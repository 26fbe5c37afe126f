// Cost of drawing curve samples. Run by hand: build/bench_curve
#include "app/globals.h"
#include "display/curve.h"
#include "display/flowcurve.h"
#include "display/fontcollection.h"
#include "support/curvefixture.h"
#include "support/fontfixture.h"
#include "support/testiomanager.h"
#include "support/testmain.h"

#include <memory>

class BenchCurve : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void addSample();
    void appendScaledValueOnScreen();
    void fullRedraw();

private:
    std::unique_ptr<FontFixture> fixture;
    TestIoManager *io = nullptr;
    FontCollection *fonts = nullptr;
};

void BenchCurve::initTestCase()
{
    fixture = std::make_unique<FontFixture>();
    io = &fixture->io;
    fonts = &fixture->fonts;
}

void BenchCurve::cleanupTestCase()
{
    fixture.reset();
}

// One sample drawn into the picture: gap, column, limit lines.
void BenchCurve::addSample()
{
    Curve curve;
    curve.resize(curvetest::W, curvetest::H);
    curve.setLine1Visible(true);
    curve.setLine1Value(40);
    curve.grab();
    Curve::Sample sample;
    int i = 0;
    QBENCHMARK
    {
        sample.value = (i * 7) % 120 - 20;
        curve.addSample(sample);
        ++i;
    }
}

// One tick of a shown flow curve: the scaler, the column and the repaint of its strip.
void BenchCurve::appendScaledValueOnScreen()
{
    FlowCurve curve;
    curve.resize(curvetest::W, curvetest::H);
    curve.show();
    QVERIFY(QTest::qWaitForWindowExposed(&curve));
    QCoreApplication::processEvents();
    int i = 0;
    QBENCHMARK
    {
        curve.appendScaledValue(float((i * 7) % 70 - 45));
        QCoreApplication::processEvents();
        ++i;
    }
}

// For comparison: the full redraw after a scale, colour, size or line change.
void BenchCurve::fullRedraw()
{
    Curve curve;
    curve.resize(curvetest::W, curvetest::H);
    for (int i = 0; i < Curve::SAMPLE_COUNT; ++i)
        curve.appendValue(float(i % 10));
    bool toggle = false;
    QBENCHMARK
    {
        curve.setCurveColor(toggle ? Qt::darkRed : Qt::darkBlue);
        toggle = !toggle;
        curve.grab();
    }
}

CORVANA_TEST_MAIN(BenchCurve)
#include "bench_curve.moc"
