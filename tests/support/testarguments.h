#pragma once

#include <QStringList>

// The command line a test hands to the program. QCoreApplication::arguments() reads the
// vector given to the application object, so a test changes the arguments there: build the
// application with count() and vector(argv[0]), then set() what the next part should see.
namespace TestArguments {

// At most this many arguments follow the program name; more are left out.
constexpr int MAX_ARGUMENTS = 3;

int &count();
// The vector for the application object, the program's own name first.
char **vector(const char *program);
// Replaces the arguments after the program name.
void set(const QStringList &arguments);

} // namespace TestArguments
