#pragma once

#include <functional>
#include <latch>
#include <thread>
#include <vector>

namespace zu::common::test {

// Runs body(thread index) on `threads` threads released at the same moment,
// so that their first steps race, and waits for all of them.
inline void RunOnThreadsTogether(int threads, const std::function<void(int)>& body) {
    std::latch start(threads);
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([&, i] {
            start.arrive_and_wait();
            body(i);
        });
    }
    for (auto& thread : running) thread.join();
}

}  // namespace zu::common::test
