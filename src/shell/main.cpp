// Process entry of the launcher.
#include <cstdio>

#include "build_config.h"

int main() {
    std::printf("Kelo Launcher %s\n", KELO_VERSION);
    return 0;
}
