// The launch pipeline's steps filled with the accounts, catalogue, Java and install
// subsystems of one data folder.
#pragma once

#include <filesystem>
#include <memory>

#include "accounts/accounts.h"
#include "install/shared_http_client.h"
#include "launch/launch_pipeline.h"
#include "net/endpoints.h"

namespace kelo::app {

// `client` must outlive the steps.
launch::LaunchSteps make_launch_steps(const std::filesystem::path& data_dir, const net::Endpoints& endpoints,
                                      std::shared_ptr<accounts::Accounts> accounts,
                                      const install::SharedHttpClient& client);

// The identity of the first stored profile with this id; a Microsoft session older than
// 8 hours (or without an access token) is refreshed first and the store updated.
Result<install::GameAuth> launch_identity(accounts::Accounts& accounts, std::string_view profile_id);

}  // namespace kelo::app
