/*
 * Provides the main function of a Qt test program through two macros. Each builds the environment
 * object first, then the application, registers the resources, and only then constructs the test
 * object and hands it to QTest. That order matters because QApplication reads the platform
 * variable while it is constructed, and the test object may need both the application and the
 * resources.
 */
#pragma once

#include "app/globals.h"
#include "app/resourceinit.h"
#include "support/isolatedfonts.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

// Gives a test program a fresh private data directory and the offscreen platform.
// Must be constructed before the application object.
class TestEnvironment
{
public:
    // Replaces any earlier values of both CORVANA variables; the usb folder is only named here,
    // not created.
    TestEnvironment();
    QString dataPath() const { return dir.path(); }

private:
    // Deleted from disk with this object. In the macros the environment is the first local and so
    // the last destroyed, which keeps the directory in place until the test object and the
    // application are gone.
    QTemporaryDir dir;
};

// Expands to a complete main, so a program can use one of these macros once. The result of qExec
// becomes the exit code, nonzero when tests fail.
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

// As CORVANA_TEST_MAIN, with fontconfig pointed at an empty folder before the application
// starts (IsolatedFonts): the test sees only the fonts the program adds itself.
#define CORVANA_TEST_MAIN_ISOLATED_FONTS(TestObject)                                               \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestEnvironment environment;                                                               \
        IsolatedFonts fonts;                                                                       \
        if (!fonts.isValid())                                                                      \
            return 1;                                                                              \
        QApplication app(argc, argv);                                                              \
        initCorvanaResources();                                                                    \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
