// hrtf_data_files_linux.cpp: OpenAL Soft's data set folders on Linux, from its
// settings files and the XDG data folders, as OpenAL Soft 1.19 reads them.
#include "hrtf_data_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n";
    std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// $NAME, ${NAME} and $$, as OpenAL substitutes them in a setting's value.
std::string expanded(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '$' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        if (value[i + 1] == '$') {
            out += '$';
            ++i;
            continue;
        }
        bool braced = value[i + 1] == '{';
        std::size_t start = i + 1 + (braced ? 1 : 0), end = start;
        while (end < value.size() && (std::isalnum(static_cast<unsigned char>(value[end])) || value[end] == '_'))
            ++end;
        if (braced && (end == value.size() || value[end] != '}')) {
            out += value[i];
            continue;
        }
        out += env(value.substr(start, end - start).c_str());
        i = end - (braced ? 0 : 1);
    }
    return out;
}

// The "hrtf-paths" of one settings file, in its general block (or before any
// block); unchanged when the file does not set it.
void read_hrtf_paths(const std::string& file, bool& set, std::string& value) {
    if (file.empty())
        return;
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(file, ec)))
        return; // a pipe would block this reader as it would OpenAL's
    std::ifstream in(file);
    std::string line;
    bool general = true;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            general = line.compare(0, 9, "[general]") == 0;
            continue;
        }
        std::size_t equals = line.find('=');
        if (!general || equals == std::string::npos || trimmed(line.substr(0, equals)) != "hrtf-paths")
            continue;
        std::string text = trimmed(line.substr(equals + 1));
        if (!text.empty() && text[0] == '"') {
            text = text.substr(1, text.find('"', 1) - 1);
        } else {
            text = trimmed(text.substr(0, text.find('#')));
        }
        set = true;
        value = expanded(text);
    }
}

// The settings files, the later overriding the earlier.
std::vector<std::string> settings_files() {
    std::vector<std::string> files{"/etc/openal/alsoft.conf"};
    std::string dirs = env("XDG_CONFIG_DIRS");
    if (dirs.empty())
        dirs = "/etc/xdg";
    std::vector<std::string> system;
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t colon = std::min(dirs.find(':', start), dirs.size());
        if (colon > start)
            system.push_back(dirs.substr(start, colon - start) + "/alsoft.conf");
        start = colon + 1;
    }
    files.insert(files.end(), system.rbegin(), system.rend()); // the first folder counts most
    const std::string home = env("HOME");
    if (!home.empty())
        files.push_back(home + "/.alsoftrc");
    std::string config_home = env("XDG_CONFIG_HOME");
    if (config_home.empty() && !home.empty())
        config_home = home + "/.config";
    if (!config_home.empty())
        files.push_back(config_home + "/alsoft.conf");
    files.push_back(env("ALSOFT_CONF"));
    return files;
}

void add_folder(std::vector<std::string>& folders, const std::string& folder, const std::string& below) {
    if (!folder.empty() && folder[0] == '/') // OpenAL finds nothing in a relative one
        folders.push_back(folder + below);
}

void add_split(std::vector<std::string>& folders, const std::string& list, char separator, const std::string& below) {
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = std::min(list.find(separator, start), list.size());
        add_folder(folders, trimmed(list.substr(start, end - start)), below);
        start = end + 1;
    }
}

std::vector<std::string> data_set_folders() {
    bool set = false;
    std::string paths;
    for (const std::string& file : settings_files())
        read_hrtf_paths(file, set, paths);
    std::vector<std::string> folders;
    add_split(folders, paths, ',', "");
    if (set && !paths.empty() && paths.back() != ',')
        return folders;
    std::string local = env("ALSOFT_LOCAL_PATH");
    if (local.empty()) {
        std::error_code ec;
        local = fs::current_path(ec).string();
    }
    add_folder(folders, local, "");
    std::string data_home = env("XDG_DATA_HOME");
    if (data_home.empty() && !env("HOME").empty())
        data_home = env("HOME") + "/.local/share";
    add_folder(folders, data_home, "/openal/hrtf");
    std::string data_dirs = env("XDG_DATA_DIRS");
    if (data_dirs.empty())
        data_dirs = "/usr/local/share/:/usr/share/";
    add_split(folders, data_dirs, ':', "/openal/hrtf");
    return folders;
}

bool has_mhr_suffix(const std::string& name) {
    if (name.size() < 4)
        return false;
    std::string suffix = name.substr(name.size() - 4);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
    return suffix == ".mhr";
}
} // namespace

std::vector<hrtf_data_file> hrtf_data_files() {
    std::vector<hrtf_data_file> files;
    std::vector<std::string> seen;
    for (const std::string& folder : data_set_folders()) {
        std::string key = fs::path(folder).lexically_normal().string();
        while (key.size() > 1 && key.back() == '/')
            key.pop_back();
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(key);
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(key, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (has_mhr_suffix(name))
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            std::string path = key + "/" + name;
            std::error_code status_error;
            bool regular = fs::is_regular_file(fs::status(path, status_error));
            files.push_back({name.substr(0, name.size() - 4), path, regular});
        }
    }
    return files;
}
