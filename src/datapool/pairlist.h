#pragma once

#include <QtGlobal>
#include <cstddef>
#include <deque>
#include <utility>

// A history of (time, value) pairs that keeps only its newest entries.
class PairList
{
public:
    using Pair = std::pair<qint32, qint32>;

    explicit PairList(std::size_t capacity)
        : capacity(capacity)
    {
    }

    // Appends the pair; when that makes the list longer than its capacity, the oldest goes.
    void append(qint32 first, qint32 second)
    {
        pairs.emplace_back(first, second);
        if (pairs.size() > capacity)
            pairs.pop_front();
    }

    void clear() { pairs.clear(); }
    std::size_t size() const { return pairs.size(); }
    std::size_t getCapacity() const { return capacity; }
    // Oldest first.
    const std::deque<Pair> &getPairs() const { return pairs; }

private:
    std::size_t capacity;
    std::deque<Pair> pairs;
};
