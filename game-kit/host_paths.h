// host_paths.h: the user data folder and the resources folder, as text with
// the platform's separators ("/" on Linux, "\" on Windows) and a trailing
// one. Both install Allegro's system if needed.
#pragma once

#include <string>

std::string get_data_path_luabridge(std::string org_name, std::string app_name); // kiv.get_data_path
std::string get_resources_path_luabridge();                                      // kiv.get_resources_path
