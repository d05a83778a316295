/*
 * Decides joins and leaves on rooms kept in this process's memory, and calls `done` before Join
 * returns. A join leaves the old room, picks a room if none was asked for, then checks the name
 * before the seats. Holder serves both the search and that check. After each call a room stays in
 * the map only if it has members.
 */
#include "tools/chat-server/room_directory.hpp"

#include <cstdio>

namespace pallamore::chatserver {

// Pads to at least four digits: 7 gives "0007", 12345 stays whole. The kJoin script formats its
// keys alike, so both must change together.
std::string RoomKey(const std::string& prefix, int room) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", room);
    return prefix + digits;
}

// A name the requesting member holds itself does not count as taken.
const std::string* LocalDirectory::Holder(const Room& room, const JoinRequest& request) const {
    auto name = room.names.find(request.who.name);
    if (name != room.names.end() && name->second != request.member) {
        return &name->second;
    }
    return nullptr;
}

void LocalDirectory::Join(JoinRequest request, std::function<void(JoinAnswer)> done) {
    if (!request.leaving.empty()) {
        Leave(request.leaving, request.member);
    }
    JoinAnswer answer;
    int room = request.room;
    if (room == 0) {
        for (int i = 1; i <= mMaxChannels && room == 0; ++i) {
            auto it = mRooms.find(RoomKey(request.prefix, i));
            // A room absent from the map is empty, so it fits.
            if (it == mRooms.end() || (static_cast<int>(it->second.members.size()) < mMaxMembers &&
                                       Holder(it->second, request) == nullptr)) {
                room = i;
            }
        }
        if (room == 0) {
            answer.outcome = JoinAnswer::Outcome::NoRoom;
            return done(std::move(answer));
        }
    }
    answer.room = room;
    Room& entry = mRooms[RoomKey(request.prefix, room)];
    if (const std::string* holder = Holder(entry, request)) {
        answer.outcome = JoinAnswer::Outcome::Taken;
        answer.holder = *holder;
    } else if (static_cast<int>(entry.members.size()) >= mMaxMembers) {
        answer.outcome = JoinAnswer::Outcome::Full;
    } else {
        answer.outcome = JoinAnswer::Outcome::Admitted;
        entry.members[request.member] = request.who;
        entry.names[request.who.name] = request.member;
    }
    for (const auto& [member, who] : entry.members) {
        answer.members.push_back(who);
    }
    if (entry.members.empty()) {
        mRooms.erase(RoomKey(request.prefix, room));
    }
    done(std::move(answer));
}

void LocalDirectory::Leave(const std::string& roomKey, const std::string& member) {
    auto it = mRooms.find(roomKey);
    if (it == mRooms.end()) {
        return;
    }
    Room& room = it->second;
    auto entry = room.members.find(member);
    if (entry != room.members.end()) {
        const MemberIdentity& who = entry->second;
        // Erased only while it still leads to this member, and before the entry, because `who`
        // refers into it.
        if (auto name = room.names.find(who.name);
            name != room.names.end() && name->second == member) {
            room.names.erase(name);
        }
        room.members.erase(entry);
    }
    if (room.members.empty()) {
        mRooms.erase(it);
    }
}

}  // namespace pallamore::chatserver
