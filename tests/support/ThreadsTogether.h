#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zu::common::test {

// A gate that `count` threads pass together: each waits in ArriveAndWait
// until the last one has arrived.
//
// Made of a mutex and a condition variable rather than a std::latch: where
// the standard library has no futex to wait on (MinGW), the atomic waits that
// std::latch is made of check the count and then sleep on a condition
// variable that the waking side signals without taking its lock, so a
// wake-up that comes between the check and the sleep is lost and the thread
// sleeps for ever.
class ThreadGate {
public:
    explicit ThreadGate(int count) : m_arriving(count) {}

    void ArriveAndWait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (--m_arriving == 0)
            m_allArrived.notify_all();
        else
            m_allArrived.wait(lock, [this] { return m_arriving == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_allArrived;
    int m_arriving;
};

// Runs body(thread index) on `threads` threads released at the same moment,
// so that their first steps race, and waits for all of them.
inline void RunOnThreadsTogether(int threads, const std::function<void(int)>& body) {
    ThreadGate start(threads);
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([&, i] {
            start.ArriveAndWait();
            body(i);
        });
    }
    for (auto& thread : running) thread.join();
}

}  // namespace zu::common::test
