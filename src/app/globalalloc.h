#pragma once

// The composition root: the one place that knows every subsystem and builds the global
// objects of app/globals.h when the simulated device is switched on.

// Creates the four device objects in order and initialises the data pool.
void global_alloc();
// Deletes them in reverse order.
void global_free();
