#pragma once

#include <string>
#include <vector>

#include "data/records/setting_records.hpp"

// What the game's code names and therefore needs in the content: the settings keys with the value
// field each reader reads, the text ids, and the records named by string id.

namespace pallamore::content {

struct RequiredSetting {
    std::string key;
    MsgSetting::DataType type;
};

struct RequiredRecord {
    std::string id;
    std::string table;
};

const std::vector<RequiredSetting>& RequiredSettings();
const std::vector<std::string>& RequiredStrings();
const std::vector<RequiredRecord>& RequiredRecords();

}  // namespace pallamore::content
