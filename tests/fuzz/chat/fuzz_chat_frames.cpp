// libFuzzer target over the chat client's inbound path: one received text frame is decoded as an
// Engine.IO packet, its socket.io event payload parsed, and a chat or room event handed to the
// chat manager's record building, as the transport and the manager do on the device.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/scene/game_object.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "online/chat/chat_codec.hpp"
#include "online/chat/chat_manager.hpp"
#include "online/chat/chat_transport.hpp"

namespace {

struct Harness {
    Harness()
        : manager(
              engine::GameObject::Create("fuzz-chat").AddComponent<pallamore::ZuChatManager>()) {
        engine::SetMinLogLevel(engine::LogLevel::Error);
        transport.On("chat", {this, "chat", [this](const pallamore::ChatEvent& e) { Deliver(e); }});
        transport.On("echoRecv",
                     {this, "echo", [this](const pallamore::ChatEvent& e) { Deliver(e); }});
        for (const char* name : {"join", "members", "left"}) {
            transport.On(name, {this, name, [this](const pallamore::ChatEvent& e) { Deliver(e); }});
        }
        manager.AddStat(pallamore::ZuChatManager::STAT_JOINING);
    }
    void Deliver(const pallamore::ChatEvent& e) {
        const pallamore::ChatData data(e.data);
        if (e.name == "chat" || e.name == "echoRecv") {
            manager.OnWSChat(e.name, data);
        } else {
            manager.OnWSRoom(e.name, data);
        }
    }
    engine::World world;
    pallamore::ZuChatManager& manager;
    pallamore::VyChatCompo transport{pallamore::VyChatCompo::UrlForHost("127.0.0.1:1")};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    const std::string frame(reinterpret_cast<const char*>(data), size);
    pallamore::ChatDecodeError error = pallamore::ChatDecodeError::None;
    if (auto packet = pallamore::DecodeChatFrame(frame, pallamore::ChatFrameLimits{}, &error)) {
        if (packet->json) {
            (void)pallamore::ParseChatEvent(*packet->json);
        }
    }
    harness.transport.OnMessage(frame);
    harness.transport.Update();
    harness.manager.AddStat(pallamore::ZuChatManager::STAT_JOINING);
    return 0;
}
