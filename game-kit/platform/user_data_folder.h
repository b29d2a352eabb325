// user_data_folder.h: the game's folder for what it writes, the same folder as
// kiv.get_data_path("VKT Solutions", "Creepstead") names, found without
// Allegro so that the log can open before anything is installed. One source
// per platform implements it (user_data_folder_<os>.cpp).
#pragma once

#include <filesystem>

// Empty when the platform gives no base folder (no HOME, no APPDATA).
std::filesystem::path user_data_folder();

// An empty or relative XDG_DATA_HOME counts as unset (the XDG rule): on Linux
// it is removed from the environment, so that Allegro's paths, this folder and
// the programs the game starts all agree. Nothing elsewhere.
void forget_unusable_data_home();
