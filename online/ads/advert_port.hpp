#pragma once

#include <memory>

#include "interface/ports/online_ports.hpp"

namespace pallamore {

// The interface's advert port over AdManager (created on first use).
std::shared_ptr<AdvertPort> MakeAdManagerAdvertPort();

}  // namespace pallamore
