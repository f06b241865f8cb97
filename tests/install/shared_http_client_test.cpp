/*
 * Checks that SharedHttpClient builds one client under concurrent first use. Fifty threads
 * released together by a barrier must all get the same address, and a later call must return it
 * too.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <thread>

#include "install/shared_http_client.h"

namespace kelo::install {
namespace {

TEST(SharedHttpClient, IsBuiltOnceForFiftyConcurrentFirstUsers) {
    SharedHttpClient shared;
    constexpr int kUsers = 50;
    std::barrier start(kUsers);
    std::vector<const InstallClient*> seen(kUsers);
    {
        std::vector<std::jthread> users;
        for (int i = 0; i < kUsers; ++i)
            users.emplace_back([&, i] {
                start.arrive_and_wait();
                seen[i] = &shared.get();
            });
    }
    EXPECT_EQ(std::set<const InstallClient*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(seen[0], &shared.get());
}

}  // namespace
}  // namespace kelo::install
