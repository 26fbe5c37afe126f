#pragma once

// The records of the XC link travel as chains linked through `next` (NonBlockingFifo::takeAll);
// a record owns the rest of its chain. Deletes that rest one record at a time, so a long
// chain needs no deep recursion of destructors.
template<typename Record> void deleteChain(Record *&next)
{
    Record *rest = next;
    next = nullptr;
    while (rest) {
        Record *following = rest->next;
        rest->next = nullptr;
        delete rest;
        rest = following;
    }
}
