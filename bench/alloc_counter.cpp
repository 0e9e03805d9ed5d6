// The replacements forward to glibc's own entry points (__libc_*), so that an
// allocation is counted once whether it comes through operator new or
// malloc, and nothing recurses into the replacements. Under AddressSanitizer,
// which owns malloc and operator new itself, nothing is replaced: the
// sanitizer's allocation hook counts the same allocations instead.
#include "bench/alloc_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define BB_ALLOCATOR_OF_THE_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BB_ALLOCATOR_OF_THE_SANITIZER 1
#endif
#endif

#if defined(BB_ALLOCATOR_OF_THE_SANITIZER)

extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void* pointer, std::size_t size),
    void (*freeHook)(const volatile void* pointer));

namespace {

std::atomic<std::uint64_t> allocations{0};

// Runs inside the sanitizer's allocation path, so it must not allocate: that would call the hook
// again.
void CountAllocation(const volatile void*, std::size_t) {
  allocations.fetch_add(1, std::memory_order_relaxed);
}
void IgnoreFree(const volatile void*) {}  // the sanitizer takes hooks only in pairs

// Installed while the program starts, before any test or benchmark runs.
const int hookInstalled = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree);

}  // namespace

// The cast uses hookInstalled, which exists only for the side effect of its initialiser.
std::uint64_t AllocationCount() {
  (void)hookInstalled;
  return allocations.load(std::memory_order_relaxed);
}

#else

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

// Constant-initialised, so allocations made by static constructors, before main, are counted too.
std::atomic<std::uint64_t> allocations{0};

// Runs before the allocation is attempted, so a request that fails counts as well. Relaxed order
// is enough: the total stays exact across threads and no other data is published through it.
void Count() {
  allocations.fetch_add(1, std::memory_order_relaxed);
}

void* AllocateOrThrow(std::size_t size) {
  Count();
  // operator new must give a non-null pointer even for size 0, while malloc(0) may return null;
  // asking for one byte keeps null meaning failure.
  void* pointer = __libc_malloc(size == 0 ? 1 : size);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
  Count();
  void* pointer = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}

}  // namespace

std::uint64_t AllocationCount() {
  return allocations.load(std::memory_order_relaxed);
}

extern "C" {

void* malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  Count();
  return __libc_calloc(count, size);
}

// Each call counts as one, whether the block moves, stays in place or starts from a null pointer.
void* realloc(void* pointer, std::size_t size) {
  Count();
  return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

// Reports failure through its return value and leaves *result untouched on both error paths.
int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
  // The second test accepts powers of two: 16 & 15 is 0 and passes, 24 & 23 is 16 and is refused.
  // Refused calls return before Count, so they are not counted.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  Count();
  void* pointer = __libc_memalign(alignment, size);
  if (pointer == nullptr) return ENOMEM;
  *result = pointer;
  return 0;
}

// The allocation functions here, aligned ones included, take their blocks from glibc's heap, so
// this one call can release a block from any of them.
void free(void* pointer) {
  __libc_free(pointer);
}

}  // extern "C"

void* operator new(std::size_t size) {
  return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(size);
}
// Calls glibc directly instead of AllocateOrThrow, as noexcept would turn a thrown bad_alloc into
// termination; null reports the failure.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  Count();
  return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  Count();
  return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateAlignedOrThrow(size, alignment);
}

// The delete forms from here on ignore size and alignment, since glibc finds the block from the
// pointer alone; a null pointer does nothing.
void operator delete(void* pointer) noexcept {
  __libc_free(pointer);
}
void operator delete[](void* pointer) noexcept {
  __libc_free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
  __libc_free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  __libc_free(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept {
  __libc_free(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept {
  __libc_free(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept {
  __libc_free(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept {
  __libc_free(pointer);
}

#endif
