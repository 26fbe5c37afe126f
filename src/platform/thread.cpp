/*
 * Sets the stack size at construction, because QThread applies it when the thread starts.
 */
#include "thread.h"

Thread::Thread(int stackSize)
{
    setStackSize(uint(stackSize));
}
