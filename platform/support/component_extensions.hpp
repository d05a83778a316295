#pragma once

#include <string>
#include <string_view>

#include "engine/scene/component.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/vector3.hpp"

namespace pallamore {

// Static helpers over scene components.
class ComponentExtensions {
  public:
    // Binds the click of the UI kit's button on the descendant at `childPath` (below the caller's
    // object) to the caller's method `methodName`. A missing child, or one without a button, is
    // ignored; a name the caller's type does not register leaves the click without effect (the UI
    // kit warns). The pressed button's object is passed only to a non-public method taking one
    // scene object (the UI kit's binding rule); binding the same method twice keeps one entry.
    static void SetBtnHandler(engine::Component& caller, std::string_view childPath,
                              std::string_view methodName);
    static void SetBtnHandler(engine::Component& caller, engine::GameObject* child,
                              std::string_view methodName);
    // The button on the caller's own object; no argument rule.
    static void SetBtnHandlerForSelf(engine::Component& caller, std::string_view methodName);
    // The button on the first active scene object named `objectName`; no argument rule.
    static void SetBtnHandlerForSceneObject(engine::Component& caller, std::string_view objectName,
                                            std::string_view methodName);

    // Adds the UI kit's event trigger to the descendant at `childPath` (or `child`) when it has
    // none, and binds the caller's method `methodName` to both its press and its release. A
    // non-public method taking a scene object and a base object receives (the child's object,
    // the caller's object) on press and (the child's object, null) on release; any other method
    // is called without arguments. A missing child is ignored; an unknown name is reported in
    // the log and binds nothing. Binding the same method again replaces its entries.
    static void SetBtnPressHandler(engine::Component& caller, std::string_view childPath,
                                   std::string_view methodName);
    static void SetBtnPressHandler(engine::Component& caller, engine::GameObject* child,
                                   std::string_view methodName);
    // The same on the caller's own object: the arguments are (own object, own object) on press
    // and (own object, null) on release.
    static void SetBtnPressHandlerForSelf(engine::Component& caller, std::string_view methodName);

    // A clone of `effect` (none: none) at the world `position` with a uniform scale (applied when
    // not 1), destroyed 5 seconds of game clock later. Rotation is not modelled by the scene.
    static engine::GameObject* InstantiateEffect(engine::Component& caller,
                                                 const engine::GameObject* effect,
                                                 engine::Vec3 position, float scale = 1.0f);

    enum class SendMessageOptions { RequireReceiver, DontRequireReceiver };
    // Breadth first from `root` (not addressed itself): every descendant is sent the message,
    // i.e. each of its components that registers a method of that name is called with
    // `argument` (methods without parameter ignore it). With RequireReceiver a node without a
    // receiver is reported in the engine log.
    static void SendMessageRecursive(
        std::string_view message, engine::GameObject& root, engine::GameObject* argument = nullptr,
        SendMessageOptions options = SendMessageOptions::DontRequireReceiver);
};

class HierarchyExtensions {
  public:
    // Visits the children in order; a child matches when its name equals `name` (substring off)
    // or, trimmed and lower-cased, contains `name` trimmed and lower-cased (substring on). A match
    // replaces any earlier one and its subtree is skipped; other children are searched
    // recursively first. The result is the last match in this order, or null.
    static engine::GameObject* FindChildRecursively(const engine::GameObject& node,
                                                    std::string_view name, bool substring);
    // Sets the render layer of `node`, then of each child's subtree, depth first; inactive
    // objects included.
    static void SetLayerRecursively(engine::GameObject& node, int layer);
};

}  // namespace pallamore
