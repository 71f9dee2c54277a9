// What a piece of code allocates, seen through this binary's own operator new (defined once, in
// allocation_probe_test.cpp): the readers of image formats must cost memory in proportion to the
// bytes they are given, never to the sizes a file declares.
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
};

} // namespace allocation_probe
