/*
 * Holds the chat's text rules and the access to the online ports. Both text functions walk UTF-8
 * one character at a time and step over a malformed byte singly, but the filter drops that byte
 * while the length counts it. The port functions keep no state of their own: getters, installers
 * and the reset all work on the engine's service slots, keyed by the abstract port type.
 */
#include "interface/ports/online_ports.hpp"

#include <optional>
#include <utility>

#include "engine/scene/service_slots.hpp"
#include "engine/system/utf8.hpp"

namespace pallamore {
namespace {}  // namespace

std::string FilterProhibitChar(std::string_view utf8) {
    std::string kept;
    kept.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t start = at;
        const std::optional<char32_t> c = engine::ReadUtf8(utf8, at);
        if (!c) {
            ++at;  // a malformed byte
            continue;
        }
        // U+D7A3 and U+F900 stay, for example, while U+E000 goes. The open upper test also removes
        // everything beyond the basic plane, such as U+1F600.
        if ((*c >= 0xD7B0 && *c <= 0xF8FF) || *c >= 0xFFF0) {
            continue;
        }
        // Copies the character's original bytes, from `start` to where the read left `at`, so
        // nothing is encoded again.
        kept.append(utf8.substr(start, at - start));
    }
    return kept;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        if (const std::optional<char32_t> c = engine::ReadUtf8(utf8, at)) {
            // Characters from U+10000 up take a surrogate pair: "a" followed by U+1F600 is five
            // bytes but 1 + 2 = 3 units.
            units += *c >= 0x10000 ? 2u : 1u;
        } else {
            ++at;
            ++units;  // shown as one replacement character
        }
    }
    return units;
}

// The ports live in the engine's service slots like every other service; these are the names
// the interface calls them by.
AdvertPort& OnlinePorts::Adverts() {
    // Looked up on each call, so a port installed later is seen by the next caller.
    return engine::Services().Get<AdvertPort>();
}
PurchasePort& OnlinePorts::Purchases() {
    return engine::Services().Get<PurchasePort>();
}
SocialPort& OnlinePorts::Social() {
    return engine::Services().Get<SocialPort>();
}
SignInPort& OnlinePorts::SignIn() {
    return engine::Services().Get<SignInPort>();
}
CloudPort& OnlinePorts::Cloud() {
    return engine::Services().Get<CloudPort>();
}
ChatPort& OnlinePorts::Chat() {
    return engine::Services().Get<ChatPort>();
}

void OnlinePorts::InstallAdverts(std::shared_ptr<AdvertPort> port) {
    engine::Services().Install<AdvertPort>(std::move(port));
}
void OnlinePorts::InstallPurchases(std::shared_ptr<PurchasePort> port) {
    engine::Services().Install<PurchasePort>(std::move(port));
}
void OnlinePorts::InstallSocial(std::shared_ptr<SocialPort> port) {
    engine::Services().Install<SocialPort>(std::move(port));
}
void OnlinePorts::InstallSignIn(std::shared_ptr<SignInPort> port) {
    engine::Services().Install<SignInPort>(std::move(port));
}
void OnlinePorts::InstallCloud(std::shared_ptr<CloudPort> port) {
    engine::Services().Install<CloudPort>(std::move(port));
}
void OnlinePorts::InstallChat(std::shared_ptr<ChatPort> port) {
    engine::Services().Install<ChatPort>(std::move(port));
}

// Needs one line per port type: a port added without its Reset here would keep a test's double
// installed for the tests that follow.
void OnlinePorts::ResetToDefaults() {
    auto& services = engine::Services();
    services.Reset<AdvertPort>();
    services.Reset<PurchasePort>();
    services.Reset<SocialPort>();
    services.Reset<SignInPort>();
    services.Reset<CloudPort>();
    services.Reset<ChatPort>();
}

}  // namespace pallamore
