#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace vesperon::process::testing {

// The sleeper started as a child of the test, one file per system. Its
// end is not collected until Collect(), so a test can look at a process
// that has ended but whose ID is still held.
class Child {
public:
    explicit Child(std::chrono::milliseconds runs);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child(); // ends it if it still runs
    std::uint32_t Id() const;
    void Collect();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vesperon::process::testing
