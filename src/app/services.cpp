/*
 * Creates the services bundle and gives it the platform's secret-service credential store;
 * constructor and destructor are defaulted here, after the headers of its forward-declared member
 * types.
 */
#include "app/services.h"

#include "accounts/kelo/kelo_account.h"
#include "launch/launch_pipeline.h"
#include "platform/secret_service_store.h"

namespace kelo::app {

AppServices::AppServices() = default;
AppServices::~AppServices() = default;

std::unique_ptr<AppServices> make_app_services() {
    auto services = std::make_unique<AppServices>();
    services->credentials = platform::make_secret_service_store();
    return services;
}

}  // namespace kelo::app
