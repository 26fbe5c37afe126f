// The floor for tools/bench-program.sh: a bare 800x480 window that sweeps one curve across it,
// a column every 25 ms with only its strip repainted, as the device screen does at the least.
// Prints "first frame" on standard error once its first frame is drawn. Run by the script;
// by hand: build/bench_floor (ends by a SIGTERM or closing the window).
// With --device-timers it also runs, doing nothing, the device's other precise timers: the
// simulated board's 10-ms cycle and the 100-ms alarm tick; what the wake-ups cost alone.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 480;
constexpr int TICK_MS = 25;
constexpr int GAP = 5;

class FloorWidget : public QWidget
{
public:
    explicit FloorWidget(bool deviceTimers)
    {
        setFixedSize(WIDTH, HEIGHT);
        setAttribute(Qt::WA_OpaquePaintEvent);
        ys.fill(HEIGHT / 2);
        timer.setInterval(TICK_MS);
        connect(&timer, &QTimer::timeout, this, [this] { tick(); });
        timer.start();
        if (deviceTimers) {
            for (auto [idle, interval] : {std::pair(&cycle, 10), std::pair(&alarmTick, 100)}) {
                idle->setTimerType(Qt::PreciseTimer);
                connect(idle, &QTimer::timeout, this, [this] { ++idleTicks; });
                idle->start(interval);
            }
        }
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        const QRect r = event->rect();
        painter.fillRect(r, Qt::black);
        painter.setPen(Qt::yellow);
        const int from = std::max(1, r.left());
        const int to = std::min(WIDTH - 1, r.right());
        for (int x = from; x <= to; ++x) {
            if ((x - pos + WIDTH) % WIDTH < GAP)
                continue;
            painter.drawLine(x - 1, ys[size_t(x - 1)], x, ys[size_t(x)]);
        }
        if (!firstDrawn) {
            firstDrawn = true;
            std::fputs("first frame\n", stderr);
            std::fflush(stderr);
        }
    }

private:
    void tick()
    {
        ++step;
        ys[size_t(pos)] = HEIGHT / 2 - int(150.0 * std::sin(step * 0.05));
        const int old = pos;
        pos = (pos + 1) % WIDTH;
        update(QRect(std::max(0, old - 1), 0, GAP + 3, HEIGHT));
    }

    std::array<int, WIDTH> ys {};
    QTimer timer;
    QTimer cycle;
    QTimer alarmTick;
    long idleTicks = 0;
    int pos = 0;
    long step = 0;
    bool firstDrawn = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FloorWidget widget(QCoreApplication::arguments().contains(QStringLiteral("--device-timers")));
    widget.show();
    return app.exec();
}
