#pragma once

namespace pallamore {

// Registers the date entry, the nickname entry, the saved-data choice, the share offer and the
// quest-complete notice so that layouts can name them. Idempotent.
void RegisterPromptComponents();

}  // namespace pallamore
