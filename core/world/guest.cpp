#include "core/world/guest.hpp"

namespace pallamore {

void Guest::Describe(engine::TypeBuilder<Guest>& type) {
    (void)type;
}

void Guest::OnCreate() {}
void Guest::OnUpdate() {}

}  // namespace pallamore
