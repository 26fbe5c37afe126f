#pragma once

#include <QtGlobal>

// The program's one source of random numbers in the range 0..32767 (the range the breath
// model's arithmetic expects; the host C library's rand() goes up to 2^31-1).
// Tests seed it or install a generator of their own.
class RandomGenerator
{
public:
    static constexpr int MAX = 32767;

    RandomGenerator() = default;
    virtual ~RandomGenerator() = default;

    virtual void seed(quint32 value);
    // Starts a new sequence, seeded with the platform's wall clock (seconds since 1970);
    // without a platform object the sequence goes on.
    virtual void reseed();
    // The next number, 0..MAX.
    virtual int next();

    // The generator in use: the installed one, else a built-in default.
    static RandomGenerator *instance();
    // Installs a generator (not owned); nullptr returns to the default.
    static void setInstance(RandomGenerator *generator);

private:
    quint32 state = 1;
};
