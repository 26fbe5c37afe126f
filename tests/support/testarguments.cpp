/*
 * Keeps the argument count and vector in static storage, so that the application object's
 * reference and pointer stay valid while set() swaps the arguments behind them.
 */
#include "testarguments.h"

#include <QByteArray>
#include <vector>

namespace {

int argumentCount = 1;
char *argumentVector[TestArguments::MAX_ARGUMENTS + 2] = {};
QByteArray programName;
std::vector<QByteArray> storage;

} // namespace

int &TestArguments::count()
{
    return argumentCount;
}

char **TestArguments::vector(const char *program)
{
    programName = program;
    argumentVector[0] = programName.data();
    return argumentVector;
}

void TestArguments::set(const QStringList &arguments)
{
    storage.clear();
    for (const QString &argument : arguments)
        storage.push_back(argument.toUtf8());
    argumentCount = 1;
    for (QByteArray &argument : storage) {
        if (argumentCount <= MAX_ARGUMENTS)
            argumentVector[argumentCount++] = argument.data();
    }
    // With three arguments the count is 4 and the terminator takes index 4, the last of the
    // MAX_ARGUMENTS + 2 slots.
    argumentVector[argumentCount] = nullptr;
}
