// host_paths.cpp: Allegro's standard paths (XDG on Linux, the shell's folders
// on Windows) rendered as folders in the platform's own separators.
#include "host_paths.h"

#include "allegro_system.h"
#include "file_checks.h"

#include <allegro5/allegro.h>

#include <memory>

namespace {
struct path_deleter {
    void operator()(ALLEGRO_PATH* p) const { al_destroy_path(p); }
};
using path_ptr = std::unique_ptr<ALLEGRO_PATH, path_deleter>;

std::string folder_text(int which) {
    if (!ensure_allegro_system())
        return std::string();
    path_ptr p(al_get_standard_path(which));
    if (!p)
        return std::string();
    std::string text = al_path_cstr(p.get(), ALLEGRO_NATIVE_PATH_SEP);
    if (text.empty() || text.back() != ALLEGRO_NATIVE_PATH_SEP)
        text += ALLEGRO_NATIVE_PATH_SEP;
    return text;
}
} // namespace

std::string user_data_path(const std::string& org_name, const std::string& app_name) {
    if (has_nul(org_name) || has_nul(app_name) || !ensure_allegro_system())
        return std::string();
    al_set_org_name(org_name.c_str());
    al_set_app_name(app_name.c_str());
    return folder_text(ALLEGRO_USER_DATA_PATH);
}

std::string resources_path() { return folder_text(ALLEGRO_RESOURCES_PATH); }
