/*
 * Walks through the device's languages and prints the translation errors that the repository
 * signals on the way. langTest connects the slot, switches language by language, disconnects and
 * then restores the language that was active at the start.
 */
#include "onlinetestsrunner.h"

#include "app/globals.h"
#include "app/logging.h"
#include "datapool/datenpool.h"
#include "datapool/repositoryutilities.h"

#include <cstdio>
#include <vector>

OnlineTestsRunner::OnlineTestsRunner(QObject *parent)
    : QObject(parent)
{
}

void OnlineTestsRunner::run()
{
    OnlineTestsRunner runner;
    runner.langTest();
}

void OnlineTestsRunner::langTest()
{
    if (!VASSERT(global::repository) || !VASSERT(global::datenpool))
        return;
    // A direct connection runs the slot inside the emit, so an error raised during a switch is
    // printed between the two markers without needing an event loop.
    if (!connect(global::repository, &RepositoryUtilities::translationError, this,
                 &OnlineTestsRunner::translationError, Qt::DirectConnection))
        logging::assertionFailed(Q_FUNC_INFO, __LINE__,
                                 "connect(global::repository, \"2\"\"translationError(const "
                                 "TransErData &)\", this, \"1\"\"translationError(const "
                                 "TransErData &)\", Qt::DirectConnection)");

    DatenPool *pool = global::datenpool;
    const QString origL = pool->getActiveLanguage();
    std::fputs("=========== BEGIN TRANSLATION-TEST\n", stderr);
    std::fflush(stderr);

    // A copy: a language switch must not change the list being walked.
    const std::vector<QString> languages = pool->getLanguageList();
    for (const QString &l : languages) {
        // A language that cannot be activated is logged and the walk goes on with the next.
        if (!pool->setActiveLanguage(l))
            logging::assertionFailed(
                Q_FUNC_INFO, __LINE__,
                "global::datenpool->setActiveLanguage((((l)).toUtf8().data()))");
    }

    // Disconnected before the original language returns, so that last switch prints no reports of
    // its own.
    disconnect(global::repository, nullptr, this, nullptr);
    std::fputs("=========== END TRANSLATION-TEST\n", stderr);
    std::fflush(stderr);

    if (!pool->setActiveLanguage(origL))
        logging::assertionFailed(
            Q_FUNC_INFO, __LINE__,
            "global::datenpool->setActiveLanguage((((origL)).toUtf8().data()))");
}

void OnlineTestsRunner::translationError(const TransErData &data)
{
    QString key = data.key;
    // Shortens the key for reading: "/MainApplication/Menu/LABEL" is printed as "Menu".
    key.remove(QStringLiteral("/MainApplication/"));
    key.remove(QStringLiteral("/LABEL"));
    std::fprintf(stderr, "%s %s %s %s\n", data.language.toUtf8().constData(),
                 data.detail.toUtf8().constData(), key.toUtf8().constData(),
                 data.error.toUtf8().constData());
    std::fflush(stderr);
}
