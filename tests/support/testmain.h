#pragma once

#include "app/globals.h"
#include "app/resourceinit.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

// Gives a test program a fresh private data directory and the offscreen platform.
// Must be constructed before the application object.
class TestEnvironment
{
public:
    TestEnvironment();
    QString dataPath() const { return dir.path(); }

private:
    QTemporaryDir dir;
};

#define CORVANA_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestEnvironment environment;                                                               \
        QApplication app(argc, argv);                                                              \
        initCorvanaResources();                                                                    \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
