// Days of bars fetched whole but not yet in the store, kept so that a run
// that is stopped, killed or refused part way is continued by the next one
// without asking the service again. One file per day holds the day's answer
// pages as the service sent them (compressed), a format version and a
// checksum; it is written beside its final name, flushed and renamed, so a
// file under its final name is always whole. Nothing here reaches a list:
// only a run that writes the store reads these files.
//
// The files live in the cache folder, not in the data folder: they can be
// fetched again, the data folder may be shared with other readers, and a
// failed run must leave the data folder as it was.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace update {

class DayStaging {
public:
    // $XDG_CACHE_HOME/Velkora/update-staging/<id of the data folder>
    static std::string defaultFolder(const std::string& dataFolder);

    explicit DayStaging(std::string folder);

    const std::string& folder() const { return folder_; }
    // Creates the folder and clears what a killed writer left half written.
    // False with error.
    bool open(std::string& error);

    // The days with a file (not yet checked).
    std::set<int32_t> days() const;

    // The day's pages; false when there is no file or it fails its checksum
    // or version (the file is then removed, and `damaged` set).
    bool load(int32_t day, std::vector<std::string>& pages, bool& damaged) const;
    // Writes the day's pages whole; false with error (nothing under the day's name then).
    bool save(int32_t day, const std::vector<std::string>& pages, std::string& error) const;
    void remove(int32_t day) const;

private:
    std::string pathOf(int32_t day) const;

    std::string folder_;
};

} // namespace update
