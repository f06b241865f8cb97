#include "app/services.h"

#include "accounts/kelo/kelo_account.h"
#include "launch/launch_pipeline.h"

namespace kelo::app {

AppServices::AppServices() = default;
AppServices::~AppServices() = default;

}  // namespace kelo::app
