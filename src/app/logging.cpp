#include "logging.h"

#include "app/globals.h"
#include "platform/iomanager.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

void logMessage(int level, const char *place, const char *text)
{
    if (global::ioManager) {
        global::ioManager->trace(level, place, text);
        return;
    }
    // The bare text; a file or a pipe is given the level too, as the trace line does there.
    // One write each, so that entries of two threads do not mix.
    if (::isatty(STDERR_FILENO) == 1)
        std::fputs(text, stderr);
    else
        std::fprintf(stderr, "L%d %s", level, text);
}

void fatalError()
{
    if (global::ioManager)
        global::ioManager->fatal(256);
}

namespace logging {

namespace {

void formatPlace(char (&place)[LOG_BUFFER_SIZE], const char *function, unsigned line)
{
    std::snprintf(place, sizeof place, "[%s, %u] ", function, line);
}

} // namespace

void logFormatted(int level, const char *function, unsigned line, const char *format, ...)
{
    char place[LOG_BUFFER_SIZE];
    formatPlace(place, function, line);

    // The quotes belong to the text; a long message is cut so the closing quote stays.
    char message[LOG_BUFFER_SIZE - 2];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);

    char text[LOG_BUFFER_SIZE];
    std::snprintf(text, sizeof text, "\"%s\"", message);
    logMessage(level, place, text);
}

bool assertionFailed(const char *function, unsigned line, const char *condition)
{
    char place[LOG_BUFFER_SIZE];
    formatPlace(place, function, line);
    char text[LOG_BUFFER_SIZE];
    std::snprintf(text, sizeof text, "\"Assertion \"%s\" failed.\"", condition);
    logMessage(LOG_LEVEL_FATAL, place, text);
    fatalError();
    return false;
}

bool checkFailed(const char *function, unsigned line, const char *condition)
{
    char place[LOG_BUFFER_SIZE];
    formatPlace(place, function, line);
    char text[LOG_BUFFER_SIZE];
    std::snprintf(text, sizeof text, "\"%s\"", condition);
    logMessage(LOG_LEVEL_ERROR, place, text);
    return false;
}

} // namespace logging
