#pragma once

#include "app/logging.h"

#include <QMutex>
#include <QMutexLocker>
#include <queue>

// A bounded queue of heap records between one producer, which never blocks, and one
// consumer, which may wait. Owns the records while they are queued; a full queue drops
// its oldest record. T has a `next` pointer and deletes the chain hanging from it.
template<typename T> class NonBlockingFifo
{
public:
    explicit NonBlockingFifo(unsigned size)
        : SIZE(size)
    {
        VASSERT(SIZE > 0);
    }

    ~NonBlockingFifo()
    {
        deleteAll(q);
        deleteAll(pendingQueue);
    }

    NonBlockingFifo(const NonBlockingFifo &) = delete;
    NonBlockingFifo &operator=(const NonBlockingFifo &) = delete;

    // Producer side: only try-locks. While the consumer holds the lock the record waits in
    // the pending queue, which only the producer touches. False when a record was dropped.
    bool put(T *d)
    {
        if (!VASSERT(d))
            return false;
        bool dropped = false;
        if (mutex.tryLock()) {
            while (!pendingQueue.empty()) {
                dropped |= checkSize(q);
                q.push(pendingQueue.front());
                pendingQueue.pop();
            }
            dropped |= checkSize(q);
            q.push(d);
            mutex.unlock();
        } else {
            dropped |= checkSize(pendingQueue);
            pendingQueue.push(d);
        }
        return !dropped;
    }

    // Consumer side: every queued record, oldest first, linked through `next`; null when
    // the queue is empty. The caller owns the chain.
    T *takeAll()
    {
        QMutexLocker locker(&mutex);
        if (q.empty())
            return nullptr;
        T *first = q.front();
        q.pop();
        T *last = first;
        while (!q.empty()) {
            last->next = q.front();
            last = last->next;
            q.pop();
        }
        return first;
    }

    // The oldest record (the caller owns it), null when the queue is empty.
    T *get()
    {
        QMutexLocker locker(&mutex);
        if (q.empty())
            return nullptr;
        T *first = q.front();
        q.pop();
        return first;
    }

    unsigned size()
    {
        QMutexLocker locker(&mutex);
        return unsigned(q.size());
    }

    bool isEmpty()
    {
        QMutexLocker locker(&mutex);
        return q.empty();
    }

    void clear()
    {
        QMutexLocker locker(&mutex);
        deleteAll(q);
    }

private:
    // Makes room for one more record: drops the oldest when the queue is full.
    bool checkSize(std::queue<T *> &q)
    {
        bool dropped = false;
        if (!q.empty() && q.size() >= SIZE) {
            delete q.front();
            q.pop();
            dropped = true;
        }
        VASSERT(q.size() < SIZE);
        return dropped;
    }

    static void deleteAll(std::queue<T *> &queue)
    {
        while (!queue.empty()) {
            delete queue.front();
            queue.pop();
        }
    }

    const unsigned SIZE;
    QMutex mutex;
    std::queue<T *> q;
    std::queue<T *> pendingQueue;
};
