#pragma once

#include <QObject>

struct TransErData;

// The translation test of "--runtests": switches the device through every language once and
// prints every text the repository, the display units and the alarm line report as missing
// or too large, between marker lines on the standard error stream.
class OnlineTestsRunner : public QObject
{
    Q_OBJECT

public:
    explicit OnlineTestsRunner(QObject *parent = nullptr);

    // Runs the test once with a runner that lives only for it; the active language is the
    // same afterwards.
    static void run();

public slots:
    // Prints one report: language, detail, key without "/MainApplication/" and "/LABEL",
    // kind of error.
    void translationError(const TransErData &data);

private:
    void langTest();
};
