#pragma once

// A bound on a call's time for tests of code that must never hang, without JUCE.

#include <chrono>
#include <future>

namespace kelm::test
{

// Runs the call on a thread of its own and waits up to a time that only a hang exceeds. A call
// still running then cannot be stopped: it is left behind and false returned, so that the test
// fails instead of hanging.
template <typename Call>
bool returnsWithin (std::chrono::seconds limit, Call call)
{
    auto* pending = new std::future<void> (std::async (std::launch::async, std::move (call)));

    if (pending->wait_for (limit) != std::future_status::ready)
        return false; // kept: its destructor would wait for the call

    pending->get();
    delete pending;
    return true;
}

} // namespace kelm::test
