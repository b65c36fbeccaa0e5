// SPDX-License-Identifier: GPL-3.0-or-later
// Ways for a test program to end badly, one test each, run one at a time by test_main_test.sh to
// show that the tests' main turns each into a failure under Wine.
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

void writeThroughNull() {
    // A volatile pointer to volatile memory: the compiler can neither see that it is null nor
    // drop the write.
    volatile int* volatile target = nullptr;
    *target = 1;
}

TEST(Probe, Passes) {
    SUCCEED();
}

TEST(Probe, FailsAnAssertion) {
    EXPECT_EQ(1, 2);
}

TEST(Probe, WritesThroughNull) {
    writeThroughNull();
}

TEST(Probe, WritesThroughNullOnAnotherThread) {
    std::thread(writeThroughNull).join();
}

TEST(Probe, ThrowsOutOfAnotherThread) {
    std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
}

} // namespace
