// data_folder_probe.cpp: prints the engine's user data folder, found without
// Allegro (where the log goes when the current folder takes none), for the
// Windows tests under Wine.
#include "game-kit/platform/user_data_folder.h"

#include <cstdio>

int main() {
    std::printf("folder=%s\n", user_data_folder().string().c_str());
    return 0;
}
