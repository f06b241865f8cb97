// The shell commands that block and run on workers of their own: the updater, with the
// per-call progress channels it sends to the page, and the account link's token.
#include "platform/secret_service_store.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/shell_app.h"

namespace kelo::shell {

void ShellApp::run_updater_command(const std::string& name, const Json& args, CallReply reply) {
    if (!updater_) {
        auto settings = updater::updater_settings(context_.config, context_.package, executable_);
        updater_ = std::make_unique<updater::UpdaterCommands>(
            updater::Updater::create(std::move(settings)), [this](long channel, const Json& message) {
                post_to_main([this, channel, message] { send_channel_message(channel, message); });
            });
    }
    updater_->run(name, args, std::move(reply));
}

void ShellApp::run_link_token_command(const std::string& name, const Json& args, CallReply reply) {
    if (!link_token_) link_token_ = std::make_unique<AccountLinkTokenCommands>(platform::make_secret_service_store());
    link_token_->run(name, args, std::move(reply));
}

// Delivered like events: both values as call arguments, never as script text.
void ShellApp::send_channel_message(long channel, const Json& message) {
    if (!web_view_) return;
    const std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "channel", g_variant_new_int64(channel));
    g_variant_builder_add(&args, "{sv}", "message", g_variant_new_string(text.c_str()));
    webkit_web_view_call_async_javascript_function(
        web_view_,
        "const receiver = window.__KELO_IPC__;\n"
        "if (receiver && typeof receiver.channel === 'function') receiver.channel(channel, message);",
        -1, g_variant_builder_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace kelo::shell
