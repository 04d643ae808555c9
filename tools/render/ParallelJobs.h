#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace tamberlo
{

/** Calls `job (i)` for every i below `count` on up to `threads` threads. Each job writes only its own
    slot of a result, so the results do not depend on the thread count. The first exception is rethrown. */
inline void runInParallel (int count, int threads, const std::function<void (int)>& job)
{
    std::atomic<int> next { 0 };
    std::exception_ptr failure;
    std::atomic<bool> failed { false };

    const auto work = [&]
    {
        for (int i = next++; i < count && ! failed; i = next++)
        {
            try
            {
                job (i);
            }
            catch (...)
            {
                if (! failed.exchange (true))
                    failure = std::current_exception();
            }
        }
    };

    std::vector<std::thread> pool;
    for (int t = 1; t < std::clamp (threads, 1, std::max (count, 1)); ++t)
        pool.emplace_back (work);
    work();
    for (auto& thread : pool)
        thread.join();

    if (failure)
        std::rethrow_exception (failure);
}

} // namespace tamberlo
