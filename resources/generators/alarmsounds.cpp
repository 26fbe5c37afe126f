// Writes the four alarm sounds (alarm_low.wav, alarm_medium.wav, alarm_high.wav,
// alarm_highplus.wav) into the folder given as the only argument:
//     alarmsounds resources/sounds
//
// Each sound is one burst of the IEC 60601-1-8 pattern of its priority: high and high plus
// ten pulses (3 + 2, pause, 3 + 2), medium three, low two. A pulse is a fundamental with
// four harmonics under a trapezoid envelope whose 10-90 % rise takes 15 % of the pulse.
// Durations below are between the 50 % points of the envelope.
//
// Mono, 16-bit PCM, 15419 samples per second.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int SAMPLE_RATE = 15419;
constexpr double PI = 3.14159265358979323846;
// Relative amplitudes of the fundamental and the harmonics 2 to 5 (all within 15 dB).
constexpr double HARMONICS[] = {1.0, 0.8, 0.6, 0.45, 0.35};
// Peak level of the loudest sample, as a share of full scale.
constexpr double PEAK_LEVEL = 0.7;

struct Sound
{
    const char *fileName;
    double fundamentalHz;
    double pulseMs; // effective pulse duration
    QList<double> gapMs; // spacing after each pulse but the last
    double lengthMs; // length of the whole file
};

// High-priority burst: 3 pulses, spacing x, then 2x + td, 2 pulses, pause, and again.
QList<double> highPriorityGaps(double pulseMs, double x, double pauseMs)
{
    const double longGap = 2 * x + pulseMs;
    return {x, x, longGap, x, pauseMs, x, x, longGap, x};
}

double envelope(double t, double start, double pulseMs)
{
    // Linear ramps: the 10-90 % rise is 0.8 of the ramp, made 15 % of the pulse.
    const double ramp = 0.15 * pulseMs / 0.8;
    const double begin = start - ramp / 2;
    const double end = start + pulseMs + ramp / 2;
    if (t <= begin || t >= end)
        return 0.0;
    if (t < begin + ramp)
        return (t - begin) / ramp;
    if (t > end - ramp)
        return (end - t) / ramp;
    return 1.0;
}

double tone(double t, double f0)
{
    double value = 0.0;
    for (int k = 0; k < int(std::size(HARMONICS)); ++k)
        value += HARMONICS[k] * std::sin(2 * PI * f0 * (k + 1) * t / 1000.0);
    return value;
}

QByteArray wavFile(const QList<qint16> &samples)
{
    const quint32 dataBytes = quint32(samples.size()) * 2;
    QByteArray out(44 + int(dataBytes), '\0');
    char *p = out.data();
    auto put32 = [&](int offset, quint32 v) { qToLittleEndian<quint32>(v, p + offset); };
    auto put16 = [&](int offset, quint16 v) { qToLittleEndian<quint16>(v, p + offset); };
    std::copy_n("RIFF", 4, p);
    put32(4, 36 + dataBytes);
    std::copy_n("WAVEfmt ", 8, p + 8);
    put32(16, 16);
    put16(20, 1); // PCM
    put16(22, 1); // mono
    put32(24, SAMPLE_RATE);
    put32(28, SAMPLE_RATE * 2);
    put16(32, 2);
    put16(34, 16);
    std::copy_n("data", 4, p + 36);
    put32(40, dataBytes);
    for (int i = 0; i < samples.size(); ++i)
        put16(44 + 2 * i, quint16(samples[i]));
    return out;
}

QList<qint16> render(const Sound &sound)
{
    const int count = int(std::lround(sound.lengthMs * SAMPLE_RATE / 1000.0));
    const double ramp = 0.15 * sound.pulseMs / 0.8;

    QList<double> starts;
    double start = ramp / 2; // the first ramp begins at the file's start
    starts.append(start);
    for (double gap : sound.gapMs) {
        start += sound.pulseMs + gap;
        starts.append(start);
    }

    // Scale so that the loudest sample of a full-level pulse lies at PEAK_LEVEL.
    double peak = 0.0;
    for (int i = 0; i < SAMPLE_RATE; ++i)
        peak = std::max(peak, std::abs(tone(i * 1000.0 / SAMPLE_RATE, sound.fundamentalHz)));
    const double scale = PEAK_LEVEL * 32767.0 / peak;

    QList<qint16> samples(count, 0);
    for (int i = 0; i < count; ++i) {
        const double t = i * 1000.0 / SAMPLE_RATE;
        double level = 0.0;
        for (double s : starts)
            level = std::max(level, envelope(t, s, sound.pulseMs));
        if (level > 0.0)
            samples[i] = qint16(std::lround(scale * level * tone(t, sound.fundamentalHz)));
    }
    return samples;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));

    // High plus: a higher pitch, shorter pulses and tighter spacing than high.
    const Sound sounds[] = {
        {"alarm_low.wav", 392.0, 200.0, {190.0}, 800.0},
        {"alarm_medium.wav", 440.0, 200.0, {190.0, 190.0}, 1500.0},
        {"alarm_high.wav", 523.0, 150.0, highPriorityGaps(150.0, 90.0, 400.0), 3200.0},
        {"alarm_highplus.wav", 659.0, 125.0, highPriorityGaps(125.0, 65.0, 700.0), 3300.0},
    };

    for (const Sound &sound : sounds) {
        QFile file(folder.filePath(QString::fromLatin1(sound.fileName)));
        const QByteArray bytes = wavFile(render(sound));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size() || !file.flush()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
