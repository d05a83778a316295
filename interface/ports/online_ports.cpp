#include "interface/ports/online_ports.hpp"

#include <optional>
#include <utility>

#include "engine/system/utf8.hpp"

namespace pallamore {
namespace {

template <typename Port>
struct Slot {
    std::shared_ptr<Port> installed;
    Port fallback;

    Port& Get() { return installed ? *installed : fallback; }
};

struct Installed {
    Slot<AdvertPort> adverts;
    Slot<PurchasePort> purchases;
    Slot<SocialPort> social;
    Slot<SignInPort> signIn;
    Slot<CloudPort> cloud;
    Slot<ChatPort> chat;
};

Installed& Ports() {
    static Installed ports;
    return ports;
}

}  // namespace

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
        if ((*c >= 0xD7B0 && *c <= 0xF8FF) || (*c >= 0xFFF0 && *c <= 0xFFFF)) {
            continue;
        }
        kept.append(utf8.substr(start, at - start));
    }
    return kept;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        if (const std::optional<char32_t> c = engine::ReadUtf8(utf8, at)) {
            units += *c >= 0x10000 ? 2u : 1u;
        } else {
            ++at;
            ++units;  // shown as one replacement character
        }
    }
    return units;
}

AdvertPort& OnlinePorts::Adverts() {
    return Ports().adverts.Get();
}
PurchasePort& OnlinePorts::Purchases() {
    return Ports().purchases.Get();
}
SocialPort& OnlinePorts::Social() {
    return Ports().social.Get();
}
SignInPort& OnlinePorts::SignIn() {
    return Ports().signIn.Get();
}
CloudPort& OnlinePorts::Cloud() {
    return Ports().cloud.Get();
}
ChatPort& OnlinePorts::Chat() {
    return Ports().chat.Get();
}

void OnlinePorts::InstallAdverts(std::shared_ptr<AdvertPort> port) {
    Ports().adverts.installed = std::move(port);
}
void OnlinePorts::InstallPurchases(std::shared_ptr<PurchasePort> port) {
    Ports().purchases.installed = std::move(port);
}
void OnlinePorts::InstallSocial(std::shared_ptr<SocialPort> port) {
    Ports().social.installed = std::move(port);
}
void OnlinePorts::InstallSignIn(std::shared_ptr<SignInPort> port) {
    Ports().signIn.installed = std::move(port);
}
void OnlinePorts::InstallCloud(std::shared_ptr<CloudPort> port) {
    Ports().cloud.installed = std::move(port);
}
void OnlinePorts::InstallChat(std::shared_ptr<ChatPort> port) {
    Ports().chat.installed = std::move(port);
}

void OnlinePorts::ResetToDefaults() {
    Installed& ports = Ports();
    ports.adverts.installed.reset();
    ports.purchases.installed.reset();
    ports.social.installed.reset();
    ports.signIn.installed.reset();
    ports.cloud.installed.reset();
    ports.chat.installed.reset();
}

}  // namespace pallamore
