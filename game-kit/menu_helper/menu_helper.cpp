// menu_helper.cpp: menus built from parallel lists, and folder listing.
#include "menu_helper.h"

#include "../misc/allegro_system.h"
#include "../misc/file_checks.h"
#include "../misc/host_paths.h"
#include "../misc/log.h"

#include <allegro5/allegro.h>

#include <algorithm>
#include <memory>

namespace {
struct entry_deleter {
    void operator()(ALLEGRO_FS_ENTRY* e) const { al_destroy_fs_entry(e); }
};
using entry_ptr = std::unique_ptr<ALLEGRO_FS_ENTRY, entry_deleter>;

// Keeps a folder open for reading; closes it before the entry is released.
struct open_folder {
    entry_ptr entry;
    explicit open_folder(entry_ptr e) : entry(std::move(e)) {}
    ~open_folder() { al_close_directory(entry.get()); }
    open_folder(const open_folder&) = delete;
    open_folder& operator=(const open_folder&) = delete;
};

template <class T> T entry_or_default(const std::vector<T>& v, std::size_t x) { return x < v.size() ? v[x] : T(); }

std::string bare_name(const std::string& path) {
    std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Windows' file system lists a folder by name, letters compared as capitals;
// every platform lists in that order, so a folder reads alike everywhere.
// Names alike but for case keep their byte order, so the order is total.
char folded(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool listed_before(const std::string& a, const std::string& b) {
    const auto less_folded = [](char x, char y) {
        return static_cast<unsigned char>(folded(x)) < static_cast<unsigned char>(folded(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less_folded))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), less_folded))
        return false;
    return a < b;
}

bool wanted(ALLEGRO_FS_ENTRY* child, int dir_or_file) {
    switch (dir_or_file) {
    case 0:
        return true;
    case 1:
        return (al_get_fs_entry_mode(child) & ALLEGRO_FILEMODE_ISFILE) != 0;
    case 2:
        return (al_get_fs_entry_mode(child) & ALLEGRO_FILEMODE_ISDIR) != 0;
    default:
        return false;
    }
}
} // namespace

dynamic_menu* create_menu(std::vector<std::string> items, std::vector<std::string> sounditems,
                          std::vector<item_callback> callbacks, std::vector<void*> callback_data) {
    std::size_t count = std::max(items.size(), sounditems.size());
    auto menu = std::make_unique<dynamic_menu>(static_cast<unsigned int>(count));
    for (std::size_t x = 0; x < items.size(); ++x) {
        if (!items[x].empty())
            menu->add_item_text(items[x], static_cast<unsigned int>(x + 1), entry_or_default(callbacks, x),
                                entry_or_default(callback_data, x));
    }
    for (std::size_t y = 0; y < sounditems.size(); ++y) {
        if (!sounditems[y].empty())
            menu->add_item_sound(sounditems[y], static_cast<unsigned int>(y + 1), entry_or_default(callbacks, y),
                                 entry_or_default(callback_data, y));
    }
    return menu.release();
}

std::vector<std::string> get_dir_children(std::string dir, int dir_or_file) {
    std::vector<std::string> names;
    if (!ensure_allegro_system())
        return names;
    // A NUL would name another folder, cut short.
    entry_ptr entry(has_nul(dir) ? nullptr : al_create_fs_entry(dir.c_str()));
    if (!entry) {
        log("Could not load directory " + log_quoted(resources_path() + dir) + "!\n");
        return names;
    }
    if (!al_open_directory(entry.get())) {
        log("Could not open directory " + log_quoted(resources_path() + dir) + "!\n");
        return names;
    }
    open_folder folder(std::move(entry));
    while (ALLEGRO_FS_ENTRY* read = al_read_directory(folder.entry.get())) {
        entry_ptr child(read);
        if (wanted(child.get(), dir_or_file))
            names.push_back(bare_name(al_get_fs_entry_name(child.get())));
    }
    std::sort(names.begin(), names.end(), listed_before);
    return names;
}
