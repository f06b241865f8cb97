// Process entry of the launcher. The main thread keeps the process's own name: on Linux a
// thread's name is what ps, top and pkill show for the process when it is the main thread's.
#include "platform/broken_pipe.h"
#include "shell/gtk/app_run.h"

int main(int argc, char** argv) {
    kelo::platform::ignore_broken_pipe_signal();
    return kelo::shell::app_run(argc, argv);
}
