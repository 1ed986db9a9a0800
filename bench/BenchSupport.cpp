/*
 * Keeps the registered cleanups in a function-local list, which exists from its first use, and
 * runs them last registered first.
 */
#include "BenchSupport.h"

#include <vector>

namespace zu::bench {
namespace {
std::vector<std::function<void()>>& Cleanups() {
    static std::vector<std::function<void()>> cleanups;
    return cleanups;
}
}  // namespace

void AtBenchmarksEnd(std::function<void()> cleanup) { Cleanups().push_back(std::move(cleanup)); }

void RunCleanups() {
    auto& cleanups = Cleanups();
    // A cleanup must not register another, as push_back could invalidate these iterators.
    for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it) (*it)();
    cleanups.clear();
}

}  // namespace zu::bench
