// hrtf_set_files.h: the device's HRTF data sets with the files behind them,
// looked at before OpenAL Soft is asked for one. OpenAL opens a set's file
// when the set is chosen (by index, or as its default), and when that set
// cannot be used, every set in turn from the first until one loads; a pipe or
// a device file among them is read like a set and blocks it for good.
// Listing the sets opens nothing.
#pragma once

#include <AL/alc.h>

#include <string>
#include <vector>

class hrtf_set_files {
  public:
    explicit hrtf_set_files(ALCdevice* device);

    ALCint count() const { return ALCint(sets.size()); }
    // Empty for a set with no file found (the built-in ones).
    const std::string& path(ALCint index) const { return sets[std::size_t(index)].path; }
    // Some set's file is no regular file: OpenAL must then be asked only for
    // sets known to load, so that it never goes looking through the others.
    bool any_not_regular() const;
    bool not_regular(ALCint index) const { return !sets[std::size_t(index)].regular; }
    // A regular file holding a data set for the device's rate, as its header
    // says; looked at only when some set's file is no regular file.
    bool loads(ALCint index) const { return sets[std::size_t(index)].loads; }
    // The first set that loads; -1 when none does.
    ALCint first_loading() const;

  private:
    struct set {
        std::string name;
        std::string path;
        bool regular = true;
        bool loads = false;
    };
    std::vector<set> sets;
};
