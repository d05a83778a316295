/*
 * Keeps the slot table that turns an ObjectId back into a live pointer. The Object constructor
 * takes a slot and the destructor gives it back, while Resolve compares generations to tell the
 * current occupant from earlier ones. There is no locking.
 */
#include "engine/scene/object.hpp"

#include <vector>

namespace engine {

namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 0;
};

struct Table {
    // Never shrinks, since ids hold indexes into it.
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;
    std::size_t live = 0;
};

Table& GetTable() {
    static Table table;
    return table;
}

}  // namespace

Object::Object() : mId(ObjectRegistry::Register(this)) {}

Object::~Object() {
    ObjectRegistry::Unregister(mId);
}

// Reuses the most recently freed slot first. If slot 5 was {5, 1} and is freed, its next object
// gets {5, 2}, and the old id no longer matches.
ObjectId ObjectRegistry::Register(Object* object) {
    Table& table = GetTable();
    std::uint32_t index = 0;
    if (!table.freeSlots.empty()) {
        index = table.freeSlots.back();
        table.freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(table.slots.size());
        table.slots.push_back({});
    }
    Slot& slot = table.slots[index];
    // Generations start at 1 and skip 0 on wrap-around, so a null id never resolves.
    slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
    slot.object = object;
    ++table.live;
    return {index, slot.generation};
}

void ObjectRegistry::Unregister(ObjectId id) {
    Table& table = GetTable();
    if (id.IsNull() || id.index >= table.slots.size()) {
        return;
    }
    Slot& slot = table.slots[id.index];
    if (slot.generation != id.generation || slot.object == nullptr) {
        return;
    }
    // The generation stays as it is until reuse; meanwhile the null pointer makes the old id
    // resolve to null.
    slot.object = nullptr;
    table.freeSlots.push_back(id.index);
    --table.live;
}

Object* ObjectRegistry::Resolve(ObjectId id) {
    const Table& table = GetTable();
    if (id.IsNull() || id.index >= table.slots.size()) {
        return nullptr;
    }
    const Slot& slot = table.slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

std::size_t ObjectRegistry::LiveCount() {
    return GetTable().live;
}

}  // namespace engine
