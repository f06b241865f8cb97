// Process entry of the launcher.
#include <pthread.h>

#include "platform/broken_pipe.h"
#include "shell/gtk/app_run.h"

int main(int argc, char** argv) {
    pthread_setname_np(pthread_self(), "main");
    kelo::platform::ignore_broken_pipe_signal();
    return kelo::shell::app_run(argc, argv);
}
