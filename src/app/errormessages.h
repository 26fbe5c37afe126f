#pragma once

// The catalogue of error and event numbers that reach the error log.
class ErrorMessages
{
public:
    struct ErrorPair
    {
        int number;
        const char *text; // empty for an unknown number; lives as long as the program
    };

    static ErrorPair translateError(int number);
};
