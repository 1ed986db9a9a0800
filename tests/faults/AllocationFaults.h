#pragma once

// Heap-allocation fault injection for the fault-test program, which replaces
// every form of the global operator new and delete. The n-th allocation after
// arming fails: the throwing forms raise std::bad_alloc, the non-throwing forms
// return null.

#include <cstdint>
#include <functional>
#include <string>

namespace zu::common::test::faults {

// The n-th allocation from now fails (1: the next one).
void ArmAllocationFault(std::uint64_t n) noexcept;
// Stops injecting; reports whether the armed allocation was reached.
bool DisarmAllocationFault() noexcept;
// Allocations made through operator new and not yet returned.
std::int64_t LiveAllocations() noexcept;

// Runs the operation with the n-th allocation failing and reports whether the
// fault was reached.
bool RunWithFault(std::uint64_t n, const std::function<void()>& operation);

// One scenario of the fault tests: set up, run one operation through
// RunWithFault, check what it left, tear down. It returns whether the fault
// was reached.
using FaultScenario = std::function<bool(std::uint64_t n)>;

// Runs the scenario for n = 1, 2, ... until the operation completes without
// reaching the fault, after one unfaulted warm-up run that builds whatever the
// library makes on first use. Every run must return the heap to where it was
// (nothing leaks, also on the failure paths), and the operation must have
// allocated at all, or the scenario proves nothing.
void ForEachAllocationFault(const std::string& name, const FaultScenario& scenario);

}  // namespace zu::common::test::faults
