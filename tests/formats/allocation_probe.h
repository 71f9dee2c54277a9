// What a piece of code allocates, seen through this binary's own operator new (defined once, in
// allocation_probe_test.cpp): the readers must cost memory in proportion to the bytes they are
// given, never to the sizes a file declares, and the text readers nothing per line.
#pragma once

#include <cstddef>

namespace allocation_probe {

// Counts the allocations this thread makes while it is open.
class scope {
  public:
    scope();
    ~scope();
    scope(const scope&) = delete;
    scope& operator=(const scope&) = delete;
    size_t largest() const; // the largest single allocation, in bytes
    size_t total() const;   // all of them together, in bytes
    size_t count() const;   // how many there were
};

} // namespace allocation_probe
