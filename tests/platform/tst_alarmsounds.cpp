// Structure of the compiled-in alarm sounds: format, length, and the burst pattern of their
// priority as heard (pulses found from the envelope, pitch from the waveform).
#include "support/testmain.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

namespace {

// Lags, block sizes and millisecond values are worked out from this constant, not from the rate in
// the WAV header. burst() compares the two before it judges a length, time or pitch.
constexpr int SAMPLE_RATE = 15419;
constexpr double PI = 3.14159265358979323846;

struct Wav
{
    int audioFormat = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    QList<double> samples; // -1 .. 1
};

// Walks the RIFF chunks; false when the file is not a complete WAV file.
bool readWav(const QByteArray &bytes, Wav *wav)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return false;
    // "data" is decoded with the width given by "fmt ", so a data chunk that comes first is
    // skipped. At a width other than 16 bits the walk ends in false, but the header fields stay
    // filled for burst() to report.
    bool haveFormat = false;
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        const char *body = bytes.constData() + pos + 8;
        if (pos + 8 + qsizetype(size) > bytes.size())
            return false;
        if (id == "fmt " && size >= 16) {
            wav->audioFormat = qFromLittleEndian<quint16>(body);
            wav->channels = qFromLittleEndian<quint16>(body + 2);
            wav->sampleRate = int(qFromLittleEndian<quint32>(body + 4));
            wav->bitsPerSample = qFromLittleEndian<quint16>(body + 14);
            haveFormat = true;
        } else if (id == "data" && haveFormat && wav->bitsPerSample == 16) {
            // The bound i + 1 < size leaves out a lone last byte. Dividing by 32768 maps -32768 to
            // -1.0 and 32767 to just under 1.0.
            for (quint32 i = 0; i + 1 < size; i += 2)
                wav->samples.append(qFromLittleEndian<qint16>(body + i) / 32768.0);
            return true;
        }
        // RIFF pads chunks of odd size: a 5-byte chunk moves pos by 8 + 5 + 1 = 14. Without the
        // pad byte the next id would be read one byte early.
        pos += 8 + qsizetype(size) + (size & 1);
    }
    return false;
}

double msOf(double samples)
{
    return samples * 1000.0 / SAMPLE_RATE;
}

// Pitch of a steady stretch: the shortest lag (150-1000 Hz range, with margin) at which the
// waveform repeats itself.
double fundamentalOf(const QList<double> &x, qsizetype from, qsizetype length)
{
    const int minLag = SAMPLE_RATE / 1100;
    const int maxLag = SAMPLE_RATE / 140 + 1;
    // Leaves room for the largest shift: a length of 770 gives n = 658, and at lag 112 the last
    // sample read is from + 657 + 112 = from + 769, the end of the stretch.
    const qsizetype n = length - maxLag - 1;
    auto correlation = [&](int lag) {
        double xy = 0, xx = 0, yy = 0;
        for (qsizetype i = from; i < from + n; ++i) {
            xy += x[i] * x[i + lag];
            xx += x[i] * x[i];
            yy += x[i + lag] * x[i + lag];
        }
        // Dividing by the energies makes the 0.9 threshold independent of loudness. Silence gives
        // 0 / 0, a NaN that fails the threshold, so the result is then 0.
        return xy / std::sqrt(xx * yy);
    };
    QList<double> r(maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
        r[lag] = correlation(lag);
    // A period of 50 samples also peaks at lag 100. Searching upwards and returning at the first
    // peak keeps the pitch from coming out an octave low.
    for (int lag = minLag; lag <= maxLag; ++lag) {
        if (r[lag] > 0.9 && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            // Vertex of the parabola through the three values: 0.95, 0.99, 0.97 at lag 50 give
            // denom -0.06 and shift 0.17, so 307.4 Hz instead of 308.4.
            const double denom = r[lag - 1] - 2 * r[lag] + r[lag + 1];
            const double shift = denom != 0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / denom : 0.0;
            return SAMPLE_RATE / (lag + shift);
        }
    }
    return 0.0;
}

// Largest spectral amplitude within 3 % of a frequency (Hann window).
double amplitudeNear(const QList<double> &x, qsizetype from, qsizetype length, double hz)
{
    double best = 0.0;
    for (double f = hz * 0.97; f <= hz * 1.03; f += hz * 0.005) {
        // The sum is not divided by the length, so results compare only between calls with the
        // same stretch length.
        std::complex<double> sum = 0;
        for (qsizetype i = 0; i < length; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * PI * i / (length - 1));
            sum += w * x[from + i] * std::polar(1.0, -2 * PI * f * i / SAMPLE_RATE);
        }
        best = std::max(best, std::abs(sum));
    }
    return best;
}

// Times count from the start of the sound. riseMs is -1 when no 90 % point follows, which fails
// the rise check in burst(). peak is relative to the loudest point of the whole sound.
struct Pulse
{
    double startMs; // 50 % points of the envelope
    double endMs;
    double riseMs; // 10 % to 90 %
    double peak;
};

// Envelope: RMS over exactly one period (fractional ends interpolated), normalised to the
// loudest point.
QList<double> envelopeOf(const QList<double> &x, double period)
{
    // Running sums make each window a difference of two values, whatever the period. The extra
    // element lets squares[i + 1] exist for the last sample.
    QList<double> squares(x.size() + 1, 0.0);
    for (qsizetype i = 0; i < x.size(); ++i)
        squares[i + 1] = squares[i] + x[i] * x[i];
    auto cumulative = [&](double pos) {
        // Past either end the sum stops growing, yet the window is still divided by the full
        // period, so outside the sound counts as silence.
        pos = std::clamp(pos, 0.0, double(x.size()));
        const qsizetype i = std::min<qsizetype>(qsizetype(pos), x.size() - 1);
        return squares[i] + (pos - i) * (squares[i + 1] - squares[i]);
    };
    QList<double> env(x.size(), 0.0);
    for (qsizetype i = 0; i < x.size(); ++i) {
        const double sum = cumulative(i + 0.5 + period / 2) - cumulative(i + 0.5 - period / 2);
        // Rounding can leave a tiny negative difference in silence, which would turn the root into
        // NaN.
        env[i] = std::sqrt(std::max(0.0, sum) / period);
    }
    const double top = *std::max_element(env.cbegin(), env.cend());
    for (double &e : env)
        e /= top;
    return env;
}

// Sub-sample position where env crosses level between i - 1 and i.
double crossing(const QList<double> &env, qsizetype i, double level)
{
    // Linear interpolation: 0.4 then 0.6 at level 0.5 gives i - 0.5. The two values must differ.
    return (i - 1) + (level - env[i - 1]) / (env[i] - env[i - 1]);
}

// Levels are shares of the loudest point of the whole sound, so a burst that stays below half of
// it is not found. A pulse starts where env rises through 0.5 and ends where it next falls below.
QList<Pulse> pulsesOf(const QList<double> &env)
{
    QList<Pulse> pulses;
    qsizetype i = 1;
    while (i < env.size()) {
        if (!(env[i - 1] < 0.5 && env[i] >= 0.5)) {
            ++i;
            continue;
        }
        Pulse p;
        p.startMs = msOf(crossing(env, i, 0.5));
        // Rising edge: back to the 10 % point, forward to the 90 % point.
        qsizetype low = i;
        while (low > 1 && env[low - 1] >= 0.1)
            --low;
        qsizetype high = i;
        while (high < env.size() && env[high] < 0.9)
            ++high;
        p.riseMs = high < env.size() && low > 0
            ? msOf(crossing(env, high, 0.9) - crossing(env, low, 0.1))
            : -1;
        p.peak = 0;
        qsizetype j = i;
        while (j < env.size() && env[j] >= 0.5)
            p.peak = std::max(p.peak, env[j++]);
        p.endMs = j < env.size() ? msOf(crossing(env, j, 0.5)) : msOf(double(env.size()));
        // A dip of a few samples at the threshold is ripple, not a gap.
        if (!pulses.isEmpty() && p.startMs - pulses.last().endMs < 5.0) {
            pulses.last().endMs = p.endMs;
            pulses.last().peak = std::max(pulses.last().peak, p.peak);
        } else {
            pulses.append(p);
        }
        // env[j] is already below 0.5, so the next rise can be at j + 1 at the earliest.
        i = j + 1;
    }
    return pulses;
}

struct Analysis
{
    Wav wav;
    double fundamentalHz = 0;
    int harmonics = 0; // harmonics in 300-4000 Hz within 15 dB of the fundamental
    QList<Pulse> pulses;
    QList<double> gapsMs;
};

// On an unreadable or too short sound, or one without a pitch, the result comes back early with
// zero pitch and no pulses, and the checks of the tests fail on those values.
Analysis analyse(const QString &resource)
{
    Analysis a;
    QFile file(resource);
    // At least 1541 samples guarantee that the 770-sample stretch below fits, so the upper limit
    // of the clamp cannot be negative.
    if (!file.open(QIODevice::ReadOnly) || !readWav(file.readAll(), &a.wav)
        || a.wav.samples.size() < SAMPLE_RATE / 10)
        return a;
    const QList<double> &x = a.wav.samples;

    // The loudest 10-ms block lies inside a pulse; a 50-ms stretch around it is steady.
    const qsizetype block = SAMPLE_RATE / 100;
    qsizetype loudest = 0;
    double loudestEnergy = -1;
    for (qsizetype b = 0; b + block <= x.size(); b += block) {
        double e = 0;
        for (qsizetype i = b; i < b + block; ++i)
            e += x[i] * x[i];
        if (e > loudestEnergy) {
            loudestEnergy = e;
            loudest = b;
        }
    }
    const qsizetype length = SAMPLE_RATE / 20;
    const qsizetype from
        = std::clamp<qsizetype>(loudest + block / 2 - length / 2, 0, x.size() - length);
    a.fundamentalHz = fundamentalOf(x, from, length);
    if (a.fundamentalHz <= 0)
        return a;

    const double base = amplitudeNear(x, from, length, a.fundamentalHz);
    // The fundamental itself is not counted. At 440 Hz, k runs from 2 to 9 (3960 Hz); -15 dB means
    // at least 0.178 times the fundamental's amplitude.
    for (int k = 2; k * a.fundamentalHz <= 4000; ++k) {
        if (k * a.fundamentalHz >= 300
            && amplitudeNear(x, from, length, k * a.fundamentalHz)
                >= base * std::pow(10, -15 / 20.0))
            ++a.harmonics;
    }

    // Needs the pitch first: over exactly one period the RMS of a steady tone is constant, so the
    // waveform itself leaves no ripple in the envelope.
    a.pulses = pulsesOf(envelopeOf(x, SAMPLE_RATE / a.fundamentalHz));
    for (int i = 1; i < a.pulses.size(); ++i)
        a.gapsMs.append(a.pulses[i].startMs - a.pulses[i - 1].endMs);
    return a;
}

// An empty list gives NaN. The gap loop in burst() calls it with at least one gap present.
double mean(const QList<double> &values)
{
    return std::accumulate(values.cbegin(), values.cend(), 0.0) / values.size();
}

} // namespace

class TestAlarmSounds : public QObject
{
    Q_OBJECT

private slots:
    void burst_data();
    void burst();
    void highPlusSoundsDifferentFromHigh();
};

void TestAlarmSounds::burst_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<double>("lengthS");
    QTest::addColumn<bool>("highPriority");
    // Rows of high priority need exactly 10 pulses, as burst() then reads gaps 0 to 8 by index.
    QTest::addColumn<int>("minPulses");
    QTest::addColumn<int>("maxPulses");

    QTest::newRow("low") << QStringLiteral(":/Resources/alarm_low.wav") << 0.8 << false << 1 << 2;
    QTest::newRow("medium") << QStringLiteral(":/Resources/alarm_medium.wav") << 1.5 << false << 3
                            << 3;
    QTest::newRow("high") << QStringLiteral(":/Resources/alarm_high.wav") << 3.2 << true << 10
                          << 10;
    QTest::newRow("high plus") << QStringLiteral(":/Resources/alarm_highplus.wav") << 3.3 << true
                               << 10 << 10;
}

// The checks build on each other: a failed one returns, so times are judged after the rate matches
// and gaps are indexed after the pulse count is right.
void TestAlarmSounds::burst()
{
    QFETCH(QString, resource);
    QFETCH(double, lengthS);
    QFETCH(bool, highPriority);
    QFETCH(int, minPulses);
    QFETCH(int, maxPulses);

    const Analysis a = analyse(resource);
    QCOMPARE(a.wav.audioFormat, 1); // PCM
    QCOMPARE(a.wav.channels, 1);
    QCOMPARE(a.wav.sampleRate, SAMPLE_RATE);
    QCOMPARE(a.wav.bitsPerSample, 16);
    const double seconds = double(a.wav.samples.size()) / SAMPLE_RATE;
    QVERIFY2(std::abs(seconds - lengthS) <= 0.05, qPrintable(QString::number(seconds)));

    QVERIFY2(a.fundamentalHz >= 150 && a.fundamentalHz <= 1000,
             qPrintable(QString::number(a.fundamentalHz)));
    QVERIFY2(a.harmonics >= 4, qPrintable(QString::number(a.harmonics)));

    QVERIFY2(a.pulses.size() >= minPulses && a.pulses.size() <= maxPulses,
             qPrintable(QString::number(a.pulses.size())));
    const double minPulseMs = highPriority ? 75 : 125;
    const double maxPulseMs = highPriority ? 200 : 250;
    double loudest = 0, quietest = 1;
    QList<double> durations;
    for (const Pulse &p : a.pulses) {
        const double td = p.endMs - p.startMs;
        durations.append(td);
        QVERIFY2(td >= minPulseMs && td <= maxPulseMs, qPrintable(QString::number(td)));
        // The rise is judged against the pulse's own duration: 150 ms allows 15 to 30 ms.
        QVERIFY2(p.riseMs >= 0.10 * td && p.riseMs <= 0.20 * td,
                 qPrintable(QStringLiteral("rise %1 of %2 ms").arg(p.riseMs).arg(td)));
        loudest = std::max(loudest, p.peak);
        quietest = std::min(quietest, p.peak);
    }
    QVERIFY(quietest >= loudest * std::pow(10, -10 / 20.0)); // within 10 dB of each other

    if (!highPriority) {
        for (double gap : a.gapsMs) {
            QVERIFY2(gap >= 125 && gap <= 250, qPrintable(QString::number(gap)));
            QVERIFY(std::abs(gap - mean(a.gapsMs)) <= 0.05 * mean(a.gapsMs));
        }
        return;
    }

    // 3 + 2, pause, 3 + 2: spacing x within each group, 2x + td between 3rd and 4th (and
    // 8th and 9th), 0.35-1.3 s between 5th and 6th.
    const QList<double> x
        = {a.gapsMs[0], a.gapsMs[1], a.gapsMs[3], a.gapsMs[5], a.gapsMs[6], a.gapsMs[8]};
    const double spacing = mean(x);
    for (double gap : x) {
        QVERIFY2(gap >= 50 && gap <= 125, qPrintable(QString::number(gap)));
        QVERIFY2(std::abs(gap - spacing) <= 0.05 * spacing, qPrintable(QString::number(gap)));
    }
    // With a spacing of 100 ms and pulses of 150 ms the long gap should be 350 ms, give or take
    // 17.5 ms.
    const double longGap = 2 * spacing + mean(durations);
    for (double gap : {a.gapsMs[2], a.gapsMs[7]})
        QVERIFY2(std::abs(gap - longGap) <= 0.05 * longGap,
                 qPrintable(QStringLiteral("%1 vs %2").arg(gap).arg(longGap)));
    QVERIFY2(a.gapsMs[4] >= 350 && a.gapsMs[4] <= 1300, qPrintable(QString::number(a.gapsMs[4])));
}

void TestAlarmSounds::highPlusSoundsDifferentFromHigh()
{
    const Analysis high = analyse(QStringLiteral(":/Resources/alarm_high.wav"));
    const Analysis highPlus = analyse(QStringLiteral(":/Resources/alarm_highplus.wav"));
    // Nine gaps mean ten pulses. An unreadable sound has none, so this also keeps the index 0
    // below in range.
    QCOMPARE(high.gapsMs.size(), 9);
    QCOMPARE(highPlus.gapsMs.size(), 9);
    // One difference is enough: against 440 Hz and 100 ms, either 484 Hz or more, or a first gap
    // of 90 ms or less.
    const bool higherPitch = highPlus.fundamentalHz >= 1.1 * high.fundamentalHz;
    const bool tighterSpacing = highPlus.gapsMs[0] <= 0.9 * high.gapsMs[0];
    QVERIFY(higherPitch || tighterSpacing);
}

CORVANA_TEST_MAIN(TestAlarmSounds)
#include "tst_alarmsounds.moc"
