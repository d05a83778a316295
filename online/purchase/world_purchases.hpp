#pragma once

#include <functional>
#include <string>

namespace pallamore {

// The world's side of the purchase service: the game scene starts it and sets the one
// completion handler that grants the gems.
void InitializeWorldPurchasing();
// Empty clears the handler (then deliveries wait, open with the store, for the next one).
void SetWorldPurchaseCompletion(
    std::function<void(const std::string& pid, const std::string& err)> completion);

}  // namespace pallamore
