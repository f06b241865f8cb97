/*
 * Sleeps the calling thread for the given steady-clock duration.
 */
#include "runtime/clock.h"

#include <thread>

namespace kelo::runtime {

void ThreadSleeper::sleep_for(Duration duration) { std::this_thread::sleep_for(duration); }

}  // namespace kelo::runtime
