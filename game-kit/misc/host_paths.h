// host_paths.h: the user data folder and the resources folder, as text with
// the platform's separators ("/" on Linux, "\" on Windows) and one at the
// end. Both install Allegro's system if needed.
#pragma once

#include <string>

// Sets Allegro's organisation and application names, which stay set for its
// later path queries.
std::string user_data_path(const std::string& org_name, const std::string& app_name);
std::string resources_path();
