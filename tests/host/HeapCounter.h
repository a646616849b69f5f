#pragma once

// Counts the heap calls (the malloc family, and so operator new and delete) that the calling
// thread makes while a counter is open. The test executable replaces malloc and friends with
// counting versions that hand on to the C library's own; plug-ins loaded into it call these too.
namespace kelm::host
{

struct HeapCalls
{
    long allocations = 0;
    long releases = 0;
};

// False in sanitizer builds, whose runtimes own the heap functions: nothing is counted there.
bool heapCallsCounted();

class ThreadHeapCounter
{
public:
    ThreadHeapCounter();
    ~ThreadHeapCounter();

    // The calls made on this thread since the counter was opened.
    HeapCalls calls() const;

    ThreadHeapCounter (const ThreadHeapCounter&) = delete;
    ThreadHeapCounter& operator= (const ThreadHeapCounter&) = delete;
};

} // namespace kelm::host
