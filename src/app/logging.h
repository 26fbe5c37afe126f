#pragma once

#include <QtGlobal>

// Log levels: 1 information, 3 error, 4 assertion failure or fatal condition.
enum LogLevel { LOG_LEVEL_INFO = 1, LOG_LEVEL_ERROR = 3, LOG_LEVEL_FATAL = 4 };

// Place and text are each formatted into buffers of this size (terminator included).
constexpr int LOG_BUFFER_SIZE = 500;

// Writes one entry through the platform layer, or without one the bare text to stderr (after
// "L<level> " when stderr is no terminal).
void logMessage(int level, const char *place, const char *text);

// Runs the platform's fatal-error path with error number 256.
void fatalError();

namespace logging {

// Formats "[function, line] " and the quoted message, then calls logMessage.
void logFormatted(int level, const char *function, unsigned line, const char *format, ...)
        Q_ATTRIBUTE_FORMAT_PRINTF(4, 5);

// Logs "Assertion "<condition>" failed." at level 4 and runs fatalError(); returns false.
bool assertionFailed(const char *function, unsigned line, const char *condition);

// Logs the quoted condition at level 3; returns false.
bool checkFailed(const char *function, unsigned line, const char *condition);

} // namespace logging

// The condition is evaluated in every build type; a failed assertion does not stop the
// code after it, so pointer guards follow with an explicit return:
//     if (!VASSERT(p)) return;
#define VASSERT(cond)                                                                              \
    (static_cast<bool>(cond) ? true : ::logging::assertionFailed(Q_FUNC_INFO, __LINE__, #cond))
#define VCHECK(cond)                                                                               \
    (static_cast<bool>(cond) ? true : ::logging::checkFailed(Q_FUNC_INFO, __LINE__, #cond))

#define VLOG(level, ...) ::logging::logFormatted((level), Q_FUNC_INFO, __LINE__, __VA_ARGS__)
#define VLOG_INFO(...) VLOG(LOG_LEVEL_INFO, __VA_ARGS__)
#define VLOG_ERROR(...) VLOG(LOG_LEVEL_ERROR, __VA_ARGS__)
