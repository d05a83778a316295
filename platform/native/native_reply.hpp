#pragma once

#include <string>

#include "platform/native/native_bridge.hpp"

namespace pallamore {

// Delivers one plugin reply: posted to the engine's main-thread queue and run there between
// frames; it goes to the active scene object named `objectName`, to the first of its components
// that accepts `method` (a NativeReplyReceiver). A reply without a receiver is dropped (debug
// line). Safe from any thread.
void DeliverNativeReply(std::string objectName, std::string method, NativeText argument);

}  // namespace pallamore
