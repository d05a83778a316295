#pragma once

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace pallamore::chatserver {

// Who a member is, as it joined: what every line it sends carries.
struct MemberIdentity {
    std::string identifier;
    std::string name;
    bool operator==(const MemberIdentity&) const = default;
};

// A join as the directory decides it. A member is named "<server id>:<connection>", so each
// server owns its members' entries and no two connections share one.
struct JoinRequest {
    std::string prefix;  // "<app>::<domain>::"
    int room = 0;        // 0: the lowest room with a seat where the name is free
    std::string member;
    MemberIdentity who;
    std::string leaving;  // the room key the member is in now ("" none): left in the same step
};

struct JoinAnswer {
    enum class Outcome {
        Admitted,
        Full,         // the room has no seat left
        NoRoom,       // every room is full (a join without a room)
        Taken,        // another member of the room holds the name
        Unavailable,  // the shared directory cannot be reached now: ask again later
    };
    Outcome outcome = Outcome::Unavailable;
    int room = 0;
    std::string holder;                   // Taken: the member holding the name
    std::vector<MemberIdentity> members;  // Admitted, Full: the room's members
    // Members the decision found on servers that had stopped (their liveness lapsed) and
    // removed, with their rooms: they have left.
    std::vector<std::pair<std::string, MemberIdentity>> gone;
};

// Rooms and their members: in this process, or shared by every server on one Redis. A name is
// held by at most one member of a room.
class RoomDirectory {
  public:
    virtual ~RoomDirectory() = default;
    // `done` is called once, maybe before Join returns.
    virtual void Join(JoinRequest request, std::function<void(JoinAnswer)> done) = 0;
    virtual void Leave(const std::string& roomKey, const std::string& member) = 0;
    virtual bool Available() const = 0;
};

std::string RoomKey(const std::string& prefix, int room);  // "<prefix>NNNN"

// The rooms of one server.
class LocalDirectory final : public RoomDirectory {
  public:
    LocalDirectory(int maxChannels, int maxMembers)
        : mMaxChannels(maxChannels), mMaxMembers(maxMembers) {}
    void Join(JoinRequest request, std::function<void(JoinAnswer)> done) override;
    void Leave(const std::string& roomKey, const std::string& member) override;
    bool Available() const override { return true; }

  private:
    struct Room {
        std::map<std::string, MemberIdentity> members;       // by member, in name order
        std::unordered_map<std::string, std::string> names;  // name -> member
    };
    const std::string* Holder(const Room& room, const JoinRequest& request) const;

    int mMaxChannels;
    int mMaxMembers;
    std::unordered_map<std::string, Room> mRooms;
};

}  // namespace pallamore::chatserver
