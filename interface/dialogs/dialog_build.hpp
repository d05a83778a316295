#pragma once

#include <functional>
#include <string_view>

#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"

namespace pallamore {

struct MsgStore;
class UIInfiniteTableView;

// The build dialog's side its opener drives ("UI/Dialog_Build"): OnStoreBuild receives the
// restaurant the player chose, once, right before the dialog closes.
class StoreBuildDialog {
  public:
    virtual ~StoreBuildDialog() = default;
    std::function<void(const MsgStore& store)> OnStoreBuild;
};

// One row of the build dialog: a cuisine with its restaurant's build cost on the next floor of
// the region on screen, the conditions that still lock it and the build button.
class Dialog_Build_ListItem : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.Dialog_Build_ListItem";
    static void Describe(engine::TypeBuilder<Dialog_Build_ListItem>& type);

    using OnBuildTouch = std::function<void(int type)>;

    void SetData(int type, int maxFloor, OnBuildTouch dele);
    void OnTouch();
    void OnClose();
    int Type() const { return mType; }

  protected:
    void OnCreate() override;

  private:
    OnBuildTouch mDeleOnTouch;
    int mType = 0;
};

// The build dialog: one row per cuisine, a confirmation, and the chosen restaurant handed to the
// opener. During the tutorial a row builds at once and the dialog cannot be closed otherwise.
class Dialog_Build : public engine::Component, public StoreBuildDialog {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.Dialog_Build";
    static void Describe(engine::TypeBuilder<Dialog_Build>& type);

    void LoadItems(bool resetPosition);
    void OnClose(bool force);
    void OnBtnClose() { OnClose(false); }
    // The rows' handler.
    void OnRowTouch(int type);

    UIInfiniteTableView* TableView();

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

  private:
    engine::Handle<engine::GameObject> mList;
    engine::Handle<UIInfiniteTableView> mTableView;
    bool mReported = false;
};

}  // namespace pallamore
