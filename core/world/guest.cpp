#include "core/world/guest.hpp"

namespace pallamore {

void Guest::Describe(engine::TypeBuilder<Guest>& type) {
    (void)type;
}

}  // namespace pallamore
