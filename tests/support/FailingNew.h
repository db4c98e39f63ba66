// An operator new that fails a chosen allocation, for one source file of a program to include.
// TSan's runtime and a Windows DLL keep their own: there TESU_TEST_REPLACES_NEW stays undefined.
#ifndef TESU_FAILING_NEW_H
#define TESU_FAILING_NEW_H

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESU_TEST_TSAN 1
#endif
#endif
namespace tesutest {
// The allocation that fails, counted from 0 (none while negative); the largest size asked for;
// a hook run before each. They act only where TESU_TEST_REPLACES_NEW is defined.
thread_local long failAt = -1, allocations = 0;
thread_local std::size_t largest = 0;
thread_local void (*beforeAllocation)() = nullptr;
}  // namespace tesutest

#if !defined(_WIN32) && !defined(__SANITIZE_THREAD__) && !defined(TESU_TEST_TSAN)
#define TESU_TEST_REPLACES_NEW 1

static void* Allocate(std::size_t size) {
    tesutest::largest = size > tesutest::largest ? size : tesutest::largest;
    if (void (*hook)() = std::exchange(tesutest::beforeAllocation, nullptr)) {
        hook();
        tesutest::beforeAllocation = hook;
    }
    const bool fails = tesutest::failAt >= 0 && tesutest::allocations++ == tesutest::failAt;
    void* block = fails ? nullptr : std::malloc(size + 1);
    return block != nullptr ? block : throw std::bad_alloc();
}
void* operator new(std::size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
#endif

#endif
