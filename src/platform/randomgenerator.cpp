/*
 * Hands out one shared generator, replaceable through setInstance, whose whole sequence follows
 * from a 32-bit state.
 */
#include "randomgenerator.h"

#include "app/globals.h"
#include "platform/iomanager.h"

namespace {
RandomGenerator *installed = nullptr;
} // namespace

void RandomGenerator::seed(quint32 value)
{
    state = value;
}

void RandomGenerator::reseed()
{
    if (global::ioManager)
        seed(quint32(global::ioManager->getDateTime().toSecsSinceEpoch()));
}

int RandomGenerator::next()
{
    // The linear congruential generator of the C standard's example rand().
    state = state * 1103515245u + 12345u;
    // Drops the low 16 bits and keeps the next 15: state 1 becomes 1103527590, which gives 16838.
    return int((state / 65536u) % 32768u);
}

RandomGenerator *RandomGenerator::instance()
{
    static RandomGenerator defaultGenerator;
    return installed ? installed : &defaultGenerator;
}

void RandomGenerator::setInstance(RandomGenerator *generator)
{
    installed = generator;
}
