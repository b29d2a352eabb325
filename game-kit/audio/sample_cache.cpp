// sample_cache.cpp: the shared decoded samples, by file, within their bound.
#include "sample_cache.h"

#include "../misc/file_checks.h"
#include "allegro_audio_handles.h"

#include <exception>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// What an entry costs besides its sample: its key, list and map nodes. A
// remembered failure costs only this, so failures are bounded too.
constexpr std::uint64_t entry_overhead = 256;

std::uint64_t sample_bytes(ALLEGRO_SAMPLE* s) {
    return std::uint64_t{al_get_sample_length(s)} * al_get_channel_count(al_get_sample_channels(s)) *
           al_get_audio_depth_size(al_get_sample_depth(s));
}
} // namespace

// The key is the absolute path with its links and dot segments resolved (a
// missing file's too, as far as its folders exist). A name no path is made
// of keys by itself after a NUL, which no path holds.
void sample_cache::identify(const std::string& file, std::string& key, file_state& state) {
    key = std::string(1, '\0') + file;
    state = file_state{};
    if (file.empty() || has_nul(file))
        return;
    try {
        std::error_code ec;
        fs::path p = fs::absolute(fs::u8path(file), ec);
        if (ec)
            return;
        p = fs::weakly_canonical(p, ec);
        if (ec)
            return;
        key = p.u8string();
        file_state now;
        if (!fs::is_regular_file(p, ec))
            return;
        now.size = fs::file_size(p, ec);
        if (ec)
            return;
        now.written = fs::last_write_time(p, ec);
        if (ec)
            return;
        now.regular = true;
        state = now;
    } catch (const std::exception&) {
        // A name the platform's paths cannot hold: known by itself.
    }
}

sample_cache::entry* sample_cache::usable(const std::string& key, const file_state& now) {
    auto found = by_key.find(key);
    if (found == by_key.end())
        return nullptr;
    entry& e = *found->second;
    // A sample outlives its file: one removed since it was decoded still plays.
    if (!(e.state == now || (e.sample && !now.regular))) {
        forget(found->second); // changed: sounds holding the old sample keep it
        return nullptr;
    }
    entries.splice(entries.begin(), entries, found->second);
    return &e;
}

sample_cache::handle sample_cache::get(const std::string& file, std::string& why, loader load) {
    why.clear();
    std::string key;
    file_state now;
    identify(file, key, now);
    if (const entry* e = usable(key, now))
        return e->sample; // null: this file failed as it is, and was logged then
    handle sample;
    if (ALLEGRO_SAMPLE* loaded = load(file, why))
        sample = handle(loaded, allegro_audio_deleter());
    const std::uint64_t bytes = (sample ? sample_bytes(sample.get()) : 0) + entry_overhead + key.size();
    entries.push_front(entry{key, now, sample, bytes});
    by_key[key] = entries.begin();
    total += bytes;
    trim_keeping(&entries.front());
    return sample;
}

bool sample_cache::has_sample(const std::string& file) {
    std::string key;
    file_state now;
    identify(file, key, now);
    const entry* e = usable(key, now);
    return e && e->sample;
}

void sample_cache::forget(place p) {
    total -= p->bytes;
    by_key.erase(p->key);
    entries.erase(p);
}

// Oldest first. A sample some sound holds (beyond the cache's own reference)
// stays: its instance plays from it.
void sample_cache::trim_keeping(const entry* keep) {
    for (place next = entries.end(); total > bound_bytes && next != entries.begin();) {
        place p = std::prev(next);
        if (&*p == keep || (p->sample && p->sample.use_count() > 1))
            next = p;
        else
            forget(p);
    }
}

void sample_cache::clear() {
    by_key.clear();
    entries.clear();
    total = 0;
}
