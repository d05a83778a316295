/*
 * Carries a plugin reply over to the main thread and offers it to the components of the named
 * object until one accepts it.
 */
#include "platform/native/native_reply.hpp"

#include "engine/scene/game_object.hpp"
#include "engine/scene/main_thread_queue.hpp"
#include "engine/system/log.hpp"

namespace pallamore {

void DeliverNativeReply(std::string objectName, std::string method, NativeText argument) {
    engine::PostToMainThread([objectName = std::move(objectName), method = std::move(method),
                              argument = std::move(argument)] {
        // Looked up when the task runs, so an object gone since posting just leaves the reply
        // without a receiver.
        engine::GameObject* object = engine::GameObject::Find(objectName);
        if (object != nullptr) {
            for (std::size_t i = 0; i < object->ComponentCount(); ++i) {
                auto* receiver = dynamic_cast<NativeReplyReceiver*>(object->ComponentAt(i));
                // False passes the reply on to the next component.
                if (receiver != nullptr && receiver->OnNativeReply(method, argument)) {
                    return;
                }
            }
        }
        engine::LogDebug("native reply " + method + " to \"" + objectName + "\" has no receiver");
    });
}

}  // namespace pallamore
