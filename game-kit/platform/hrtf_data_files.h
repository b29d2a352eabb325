// hrtf_data_files.h: the files OpenAL Soft takes its HRTF data sets from,
// found where and as it finds them, in the order it lists them, so that a
// set's file can be looked at before OpenAL opens it. One source per platform
// (hrtf_data_files_<os>.cpp).
#pragma once

#include <string>
#include <vector>

struct hrtf_data_file {
    std::string stem; // the file's name without ".mhr": what OpenAL names the set
    std::string path;
    bool regular; // an existing regular file, links followed
};

// Every file ending in ".mhr" (any case) in OpenAL's data set folders: the
// folders its settings' "hrtf-paths" names, and its default folders when that
// is unset or ends with a comma. Each folder's files in byte order of their
// names; a folder found twice is listed once. Empty where a platform has no
// file that could block its reader.
std::vector<hrtf_data_file> hrtf_data_files();
