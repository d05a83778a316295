#pragma once

#include <filesystem>
#include <string>

namespace pallamore {

// The installation's device id: 32 lower-case hex digits of random bytes, created once and kept
// in the data folder ("device_id"). It is the password of the save cipher, so it must stay the same
// for one installation, must never be logged, and is not derived from hardware.
//
// A kept file with any other content (empty, too long, binary) is not silently replaced: its bytes
// are moved aside to "device_id.corrupt" and a fresh id is made, with a warning naming the file
// only. The value is cached per data folder.
std::string InstallationDeviceId();

// The same for an explicit folder (tests).
std::string InstallationDeviceIdIn(const std::filesystem::path& folder);

}  // namespace pallamore
