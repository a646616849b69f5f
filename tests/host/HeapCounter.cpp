/*
 * Replaces the C library's heap entry points with versions that count, for the calling thread
 * only, the allocations and releases made while a ThreadHeapCounter is open, and then hand each
 * call to the matching __libc_ function. The counts and the on/off flag are thread_local, so calls
 * on other threads never show. In sanitizer builds no replacement is compiled, heapCallsCounted
 * reports false and a counter reads zero.
 */
#include "HeapCounter.h"

#include <cerrno>
#include <cstddef>

namespace
{

// Plain thread-local values: reading them never allocates.
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local long releases = 0;

} // namespace

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define KELM_COUNT_HEAP_CALLS 0
#else
 #define KELM_COUNT_HEAP_CALLS 1
#endif

#if KELM_COUNT_HEAP_CALLS

// The C library's own allocator, which the counting versions below hand on to.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void* __libc_valloc (size_t);
void* __libc_pvalloc (size_t);
void __libc_free (void*);
}

namespace
{

inline void countAllocation()
{
    if (counting)
        ++allocations;
}

} // namespace

extern "C"
{

void* malloc (size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    // A realloc counts once, as an allocation, and never as a release, whatever it does with the
    // old block.
    countAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    countAllocation();
    // The alignment must be a power of two and a multiple of the pointer size: on 64 bits, 16
    // passes, while 24 fails (24 & 23 is 16). A rejected call is still counted.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    auto* block = __libc_memalign (alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *result = block;
    return 0;
}

void* valloc (size_t size)
{
    countAllocation();
    return __libc_valloc (size);
}

void* pvalloc (size_t size)
{
    countAllocation();
    return __libc_pvalloc (size);
}

void free (void* pointer)
{
    // Freeing a null pointer is not counted as a release.
    if (pointer != nullptr && counting)
        ++releases;
    __libc_free (pointer);
}

} // extern "C"

#endif

namespace kelm::host
{

bool heapCallsCounted()
{
    return KELM_COUNT_HEAP_CALLS != 0;
}

ThreadHeapCounter::ThreadHeapCounter()
{
    // Opening a counter restarts the thread's counts from zero, and closing any counter stops
    // counting on the thread, so nested counters share one set of counts.
    allocations = 0;
    releases = 0;
    counting = true;
}

ThreadHeapCounter::~ThreadHeapCounter()
{
    counting = false;
}

HeapCalls ThreadHeapCounter::calls() const
{
    return { allocations, releases };
}

} // namespace kelm::host
