#pragma once

// Moves the source file over the target in one step (replacing it); nonzero on success.
// On failure the source stays where it was and an existing target is unchanged.
int replaceFile(const char *source, const char *target);

// The nearest integer, halves away from zero.
int roundToInt(float value);

namespace corvana {
// Sleeps the whole milliseconds of the count; below 1000 it only yields the processor.
int usleep(unsigned microseconds);
} // namespace corvana
