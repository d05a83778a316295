#pragma once

#include <memory>

#include "interface/ports/online_ports.hpp"

namespace pallamore {

// The interface's purchase port over IAPManager (created on first use).
std::shared_ptr<PurchasePort> MakeIapPurchasePort();

}  // namespace pallamore
