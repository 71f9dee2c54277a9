// The replaceable operator new of the format tests' binary, counting what an open probe sees, and
// a check that it does see allocations (else every test that relies on it would pass blind).
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_probe.h"

namespace {

thread_local bool probing = false;
thread_local size_t largest_seen = 0;
thread_local size_t total_seen = 0;
thread_local size_t count_seen = 0;

void* allocate(size_t n) {
    if (probing) {
        largest_seen = n > largest_seen ? n : largest_seen;
        total_seen += n;
        ++count_seen;
    }
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(size_t n) {
    return allocate(n);
}
void* operator new[](size_t n) {
    return allocate(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace allocation_probe {

scope::scope() {
    largest_seen = 0;
    total_seen = 0;
    count_seen = 0;
    probing = true;
}
scope::~scope() {
    probing = false;
}
size_t scope::largest() const {
    return largest_seen;
}
size_t scope::total() const {
    return total_seen;
}
size_t scope::count() const {
    return count_seen;
}

} // namespace allocation_probe

namespace {

// Where the compiler cannot see what a vector's size will be.
size_t opaque(size_t n) {
    volatile size_t v = n;
    return v;
}

TEST(AllocationProbe, SeesWhatIsAllocatedWhileOpen) {
    std::vector<uint8_t> before(opaque(5000));
    allocation_probe::scope probe;
    EXPECT_EQ(probe.largest(), 0u);
    std::vector<uint8_t> big(opaque(1 << 20), 1);
    std::string small(opaque(100), 'x');
    EXPECT_EQ(probe.largest(), size_t(1) << 20);
    EXPECT_GE(probe.total(), (size_t(1) << 20) + 100);
    EXPECT_EQ(big[opaque(12345)] + small[opaque(7)] + before.size(), 1u + 'x' + 5000u);
}

} // namespace
