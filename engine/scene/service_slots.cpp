/*
 * Builds the one process-wide slot table on the first call.
 */
#include "engine/scene/service_slots.hpp"

namespace engine {

ServiceSlots& Services() {
    static ServiceSlots slots;
    return slots;
}

}  // namespace engine
