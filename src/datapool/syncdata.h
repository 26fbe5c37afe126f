#pragma once

#include <QMutex>
#include <QtGlobal>

// Hands a record from one writer thread to one reader thread through two copies, each
// under its own lock. Neither side ever waits: both only try-lock and retry, so the
// controller side cannot stall the GUI and the GUI cannot stall the controller side.
template<typename T> class SyncData
{
public:
    explicit SyncData(const T &initial)
        : copyA(initial)
        , copyB(initial)
    {
    }

    SyncData(const SyncData &) = delete;
    SyncData &operator=(const SyncData &) = delete;

    // Writer side. Stores the record into every copy that is free in a round.
    void put(const T &record)
    {
        ++counter;
        for (;;) {
            bool written = false;
            if (mutexA.tryLock()) {
                copyA = record;
                sequenceA = counter;
                mutexA.unlock();
                written = true;
            }
            if (mutexB.tryLock()) {
                copyB = record;
                sequenceB = counter;
                mutexB.unlock();
                written = true;
            }
            if (written)
                return;
        }
    }

    // Reader side. The newer of the copies that could be read in one round.
    T get()
    {
        for (;;) {
            T a {};
            T b {};
            quint32 seqA = 0;
            quint32 seqB = 0;
            bool readA = false;
            bool readB = false;
            if (mutexA.tryLock()) {
                a = copyA;
                seqA = sequenceA;
                mutexA.unlock();
                readA = true;
            }
            if (mutexB.tryLock()) {
                b = copyB;
                seqB = sequenceB;
                mutexB.unlock();
                readB = true;
            }
            if (!readA && !readB)
                continue;
            if (!readA)
                return b;
            if (!readB || isANewerOrEqual(seqA, seqB))
                return a;
            return b;
        }
    }

    // Whether copy A is to be taken: equal sequences, or A newer, also across the wrap of
    // the 32-bit put counter.
    static bool isANewerOrEqual(quint32 sequenceA, quint32 sequenceB)
    {
        if (sequenceA == sequenceB)
            return true;
        const quint32 aAhead = sequenceA - sequenceB;
        if (aAhead >= 1u && aAhead <= 0x7FFFFFFEu)
            return true;
        return quint32(sequenceB - sequenceA) > 0x7FFFFFFFu;
    }

private:
    T copyA;
    T copyB;
    QMutex mutexA;
    QMutex mutexB;
    quint32 sequenceA = 0;
    quint32 sequenceB = 0;
    // Puts so far; only the writer touches it.
    quint32 counter = 0;
};
