#pragma once

#include <filesystem>
#include <string>

namespace pallamore {

// The installation's device id: 32 hex digits of random bytes, created once and kept in the data
// folder ("device_id"). It is the password of the save cipher, so it must stay the same for one
// installation, must never be logged, and is not derived from hardware.
//
// The kept file is read as the same id whatever white space surrounds it and whatever the case of
// its letters (the id is lower case). A kept file with any other content (empty, too long, binary)
// is not silently replaced: its bytes are moved aside to "device_id.corrupt" (an earlier one kept
// so moves on to "device_id.corrupt.1", up to kEarlierCorruptDeviceIds of them) and a fresh id is
// made, with a warning naming the file only. A kept file that this user may not read (its owner or
// rights forbid it) is left exactly as it is: the id of this run is then a fresh one that is not
// stored, and `problem` says which file and what rights. The reading is cached per data folder.
inline constexpr int kEarlierCorruptDeviceIds = 3;

struct DeviceIdReading {
    std::string id;
    // Empty, or "'<path>' cannot be read: owner root (uid 0), rights rw-------".
    std::string problem;
};

DeviceIdReading ReadInstallationDeviceId();
std::string InstallationDeviceId();

// The same for an explicit folder (tests).
DeviceIdReading ReadInstallationDeviceIdIn(const std::filesystem::path& folder);
std::string InstallationDeviceIdIn(const std::filesystem::path& folder);

}  // namespace pallamore
