// sample_cache.h: the decoded samples every sound shares, one for each file,
// known by the file itself (its resolved path, its size and its last write
// time) rather than by the spelling of its name, so that a file changed on
// disk is read again. A load that failed is remembered the same way, so that
// a file that does not load is neither decoded nor logged again until it
// changes. Past bound_bytes the least recently used samples that no sound
// holds are let go. How a file decodes is the caller's: the cache only keeps.
#pragma once

#include <allegro5/allegro_audio.h>

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <string>

class sample_cache {
  public:
    // A sound holds its sample through this for as long as it has an
    // instance of it: a held sample is never let go.
    using handle = std::shared_ptr<ALLEGRO_SAMPLE>;
    // Decodes file; null when it does not, with `why` as for get.
    using loader = ALLEGRO_SAMPLE* (*)(const std::string& file, std::string& why);

    // A game's working set (menu sounds, a mini-game's folder of effects, a
    // few minutes of music) decodes to tens of MB and stays cached several
    // times over; the largest sound allowed (max_sample_values at up to 4
    // bytes a value: 1 GiB) is kept only while something holds it, since two
    // such kept idle would fill most of the 32-bit build's address space.
    static constexpr std::uint64_t bound_bytes = std::uint64_t{256} << 20;

    // file's sample, decoded now unless it is cached for the file as it is;
    // null when it does not load. Then `why` tells why for the log line, or
    // is empty when a line has told it: the loader's own, or an earlier try's
    // at the unchanged file.
    handle get(const std::string& file, std::string& why, loader load);
    // get would decode nothing and succeed.
    bool has_sample(const std::string& file);
    // Lets go of the least recently used samples nothing holds, and of
    // remembered failures, while the cache is past its bound.
    void trim() { trim_keeping(nullptr); }
    void clear();

  private:
    struct file_state {
        bool regular = false; // else size and written are 0
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written{};
        bool operator==(const file_state& o) const {
            return regular == o.regular && size == o.size && written == o.written;
        }
    };
    struct entry {
        std::string key;
        file_state state; // the file as it was read
        handle sample;    // null: it did not load
        std::uint64_t bytes;
    };
    using place = std::list<entry>::iterator;

    std::list<entry> entries; // the most recently used first
    std::map<std::string, place> by_key;
    std::uint64_t total = 0; // the bytes of every entry

    static void identify(const std::string& file, std::string& key, file_state& state);
    // The entry get answers from, made most recently used; null when the
    // file must be read.
    entry* usable(const std::string& key, const file_state& now);
    void forget(place p);
    void trim_keeping(const entry* keep);
};
