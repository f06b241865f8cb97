/*
 * Parses the command line and builds the application context on a dedicated large-stack thread. It
 * then either forwards the arguments to a running instance and exits, or starts GTK, the
 * single-instance listener, deep-link registration and the Backend. The hooks capture a reference
 * to the Backend before its ownership moves into the app as dispatcher. `setup_app` prepares the
 * data folder, attaches the deep-link listener, and defers the tray and the stale-file sweep to
 * the page's finished load. Exit codes: 2 for a bad endpoints file, 101 for a failed context, 1
 * when no display opens.
 */
#include "shell/gtk/app_run.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/data_dir.h"
#include "shell/app_context.h"
#include "shell/gtk/backend.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/shell_app.h"
#include "shell/gtk/url_scheme_registration.h"
#include "shell/tray_handlers.h"

namespace kelo::shell {

namespace {

// 8u << 20 is 8 × 1,048,576 = 8,388,608 bytes.
constexpr std::size_t context_stack_size = 8u << 20;

// Builds the context on a thread with an 8 MiB stack and waits for it.
Result<AppContext> build_context_on_large_stack() {
    // The thread writes its result into this object on the caller's stack; pthread_join below
    // makes the write complete before it is read.
    struct Job {
        std::optional<Result<AppContext>> result;
    } job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_size);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
            // Runs on the new thread and fills the optional there.
            static_cast<Job*>(data)->result.emplace(build_app_context(embedded_assets()));
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    // There is no fallback to building on the current thread: a failed create aborts the process.
    if (created != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
        std::abort();
    }
    pthread_join(thread, nullptr);
    // Join has waited for the builder, so the optional is filled when it is moved out.
    return std::move(*job.result);
}

std::string current_folder() {
    std::error_code ec;
    // Gives an empty string when the working folder cannot be read, since this overload does not
    // throw.
    return std::filesystem::current_path(ec).string();
}

}  // namespace

Result<void> setup_app(ShellApp& app, Backend& backend) {
    // The data folder and App are prepared before the listener is attached, because listen flushes
    // queued links at once and they call backend.app().
    backend.prepare(core::data_dir());
    app.deep_links().listen([&backend](const std::vector<std::string>& urls) {
        for (const auto& url : urls) backend.app()->handle_deep_link(url);
    });
    // The tray and the program's icon on the window wait for the page's first load: made before the
    // main loop ran, they held back the page's start.
    g_signal_connect(app.web_view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, ShellApp* shell) {
                         // Fires for every load event; only a finished load acts, and has_tray
                         // keeps a reload from making a second tray.
                         if (event != WEBKIT_LOAD_FINISHED || shell->has_tray()) return;
                         if (auto tray = shell->create_tray(); !tray)
                             std::fprintf(stderr, "Kelo Launcher tray: %s\n", tray.error().c_str());
                         shell->set_window_icon_from_program_icon();
                     }),
                     &app);
    // What killed writes left is swept off the main thread once the page has loaded.
    g_signal_connect(app.web_view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, Backend* b) {
                         // Connected separately with the Backend as user data; it runs on each
                         // finished load and skips while no App exists.
                         if (event == WEBKIT_LOAD_FINISHED && b->app()) b->app()->remove_stale_temporary_files_once();
                     }),
                     &backend);
    return success();
}

int app_run(int argc, char** argv) {
    const auto start_instant = std::chrono::steady_clock::now();

    ShellOptions options;
    std::optional<std::string> endpoints_file;
    // Starts at 1 to skip the program name. Recognised switches are consumed; everything else,
    // deep links included, goes to options.args, as does an `--endpoints` with no value after it.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--automation") options.automation = true;  // test switch: WebDriver drives the view
        else if (arg == "--endpoints" && i + 1 < argc) endpoints_file = argv[++i];  // test switch: fixture hosts
        else options.args.push_back(arg);
    }
    if (endpoints_file) {
        auto loaded = net::Endpoints::load(*endpoints_file);
        if (!loaded) {
            std::fprintf(stderr, "error while running Kelo Launcher: %s\n", loaded.error().c_str());
            return 2;
        }
        options.endpoints = std::move(*loaded);
    }

    // Built before the single-instance check, because the socket path comes from the config's
    // identifier.
    auto context = build_context_on_large_stack();
    if (!context) {
        std::fprintf(stderr, "Failed to create the application context: %s\n", context.error().c_str());
        return 101;
    }

    // Single instance: a later start hands its arguments over and ends.
    auto socket = single_instance_socket_path(context->config.identifier);
    std::unique_ptr<SingleInstanceServer> server;
    if (socket) {
        // Hands over the arguments with this start's working folder. A forward that reports true
        // ends this start with 0; a false result or an error (logged) makes this start the running
        // instance.
        auto forwarded = forward_to_running_instance(*socket, {options.args, current_folder()});
        if (forwarded && *forwarded) return 0;
        if (!forwarded) std::fprintf(stderr, "Single instance: %s\n", forwarded.error().c_str());
    } else {
        std::fprintf(stderr, "Single instance: %s\n", socket.error().c_str());
    }

    // The display is opened only after forwarding, so a start that hands off never opens it.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "error while running Kelo Launcher: cannot open the display\n");
        return 1;
    }

    ShellApp app(*context, options);
    if (socket) {
        // Each second start is posted to the main thread rather than handled inside the server's
        // callback.
        auto listening = SingleInstanceServer::listen(*socket, [&app](SecondStart start) {
            post_to_main([&app, start = std::move(start)]() mutable { app.on_second_start(std::move(start)); });
        });
        if (listening) app.set_single_instance(std::move(*listening));
        else std::fprintf(stderr, "Single instance: %s\n", listening.error().c_str());
    }

    // Deep links: the schemes go to the desktop; a link given to this start waits for set-up.
    register_url_schemes(deep_link_schemes(context->config));
    // Links among this start's own arguments are queued here, since no listener exists until
    // setup_app runs.
    app.deep_links().deliver(app.deep_links().urls_in(options.args));

    auto backend = std::make_unique<Backend>(
        start_instant, app, [&app] { return app.main_window().get(); }, options.endpoints);
    // Plain reference taken before `backend` is moved into the app by set_dispatcher; the hooks
    // below capture this instead of the unique_ptr.
    Backend& back_end = *backend;
    app.second_instance_callback = [&back_end](ShellApp& shell, const SecondStart& start) {
        // Before prepare the App is null, so a second start only restores the window.
        if (auto* back = back_end.app()) back->handle_second_start(start.args);
        else restore_main_window(shell);
    };
    app.set_quit_hook([&back_end] {
        if (auto* back = back_end.app()) back->quit();
    });
    app.set_resume_hook([&back_end] {
        if (auto* back = back_end.app()) back->resume();
    });
    app.set_setup([&back_end](ShellApp& a) { return setup_app(a, back_end); });
    app.set_window_event_handler(hide_on_close);
    // Ownership passes to the app last, after every hook holds its reference.
    app.set_dispatcher(std::move(backend));
    return app.run();
}

}  // namespace kelo::shell
