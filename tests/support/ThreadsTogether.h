#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zu::common::test {

// Runs body(thread index) on `threads` threads released at the same moment,
// so that their first steps race, and waits for all of them.
//
// The threads wait at a mutex and a condition variable rather than a
// std::latch: where the standard library has no futex to wait on (MinGW),
// the atomic waits that std::latch is made of check the count and then sleep
// on a condition variable that the waking side signals without taking its
// lock, so a wake-up that comes between the check and the sleep is lost and
// the thread sleeps for ever.
inline void RunOnThreadsTogether(int threads, const std::function<void(int)>& body) {
    std::mutex mutex;
    std::condition_variable allArrived;
    int arriving = threads;
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([&, i] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (--arriving == 0)
                    allArrived.notify_all();
                else
                    allArrived.wait(lock, [&] { return arriving == 0; });
            }
            body(i);
        });
    }
    for (auto& thread : running) thread.join();
}

}  // namespace zu::common::test
