#pragma once

namespace pallamore {

// Registers the menu panels, their cells and the skill buttons (with the table view and the
// dialogs they use) so that layout files can name them. Idempotent.
void RegisterMenuComponents();

}  // namespace pallamore
