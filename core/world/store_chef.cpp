// The presentation side of a restaurant: its labels, the no-chef hint, the working chef's model,
// the active-skill effects and the buttons of chef placement.

#include <memory>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/friend_photo.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/guest.hpp"
#include "core/world/sound_manager.hpp"
#include "core/world/store.hpp"
#include "core/world/store_support.hpp"
#include "data/records/text_keys.hpp"
#include "engine/anim/animator.hpp"
#include "engine/render/image.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/system/log.hpp"
#include "engine/tween/tween.hpp"
#include "engine/world_canvas/canvas_ui.hpp"

namespace pallamore {

using store_detail::Data;
using store_detail::Users;

namespace {

// Applied to the model's x and y only; z keeps a scale of 1.
constexpr float kChefModelScale = 0.01f;
constexpr float kPhotoPixels = 160.0f;

// A missing child is passed over without a log entry, so a chef or store template may leave out
// optional parts.
void SetActiveChild(engine::GameObject& root, std::string_view path, bool active) {
    if (engine::GameObject* child = root.FindChild(path)) {
        child->SetActive(active);
    }
}

// Does nothing when the path is absent or the object there has no CanvasText.
void SetChildText(engine::GameObject& root, std::string_view path, std::string text) {
    if (auto* label = root.FindChildComponent<engine::CanvasText>(path)) {
        label->SetText(std::move(text));
    }
}

// The object's own animator wins; its children are searched only when it has none.
engine::Animator* AnimatorIn(engine::GameObject& object) {
    if (auto* animator = object.GetComponent<engine::Animator>()) {
        return animator;
    }
    return object.GetComponentInChildren<engine::Animator>(true);
}

}  // namespace

// ---- Creation ------------------------------------------------------------------------------

void Store::OnCreate() {
    // Children are looked up once and kept as handles. A part the template lacks leaves its handle
    // empty, so later code tests each handle before using it.
    engine::GameObject& self = Owner();
    mRootGuest = self.FindChild("RootGuest");
    if (engine::GameObject* money = self.FindChild("Money")) {
        mStoredMoneyText = money->GetComponent<engine::CanvasText>();
    }
    mRootLocate = self.FindChild("RootLocate");
    mBtnLocate = self.FindChild("BtnLocate");
    mChefTxtBox = self.FindChild("TxtBox");
    mRootSkillFx = self.FindChild("RootSkill");
    if (engine::GameObject* progress = self.FindChild("RootInfo/Progress")) {
        mExpBar = progress->GetComponent<engine::CanvasImage>();
    }
    // Guests are kept as children of this object, so a template without it gets an empty one in
    // its place after the error is logged.
    if (mRootGuest.Get() == nullptr) {
        engine::LogError("Store: the restaurant object has no \"RootGuest\"");
        mRootGuest = &engine::GameObject::Create("RootGuest", &self);
    }
    mNextGuestRespawnTime = 3.0f;
    // Guests per minute become seconds per guest: the default rate of 20 gives 60 / 20 = 3
    // seconds, equal to the first respawn time set above.
    mGuestInterval = 60.0f / mDefaultGuestRate;

    // The hint text is written once here; afterwards ShowTxtBox only switches the box on and off.
    SetChildText(self, "TxtBox/Txt", StringTable::Get(text_keys::kStrChefEmpty));
    if (engine::GameObject* button = mBtnLocate.Get()) {
        button->SetActive(false);
        if (auto* click = button->GetComponent<engine::CanvasButton>()) {
            // The handler is given by name, so this string has to change together with the
            // method's name.
            click->OnClick().Add(*this, "OnBtnLocate");
        }
    }
    if (engine::GameObject* decoration = mRootLocate.Get()) {
        decoration->SetActive(false);
    }
    if (engine::GameObject* box = mChefTxtBox.Get()) {
        if (auto* click = box->GetComponent<engine::CanvasButton>()) {
            click->OnClick().Add(*this, "OnBtnTextBox");
        }
    }
}

void Store::OnStart() {
    // The hint box swings between its own place and 0.05 below it. The move is in local space, so
    // it stays relative to the store.
    if (engine::GameObject* box = mChefTxtBox.Get()) {
        engine::TweenOptions bob;
        bob.speed = 0.1f;
        bob.ease = engine::Ease::Linear;
        bob.loop = engine::TweenLoop::PingPong;
        bob.space = engine::TweenSpace::Local;
        engine::Tween::MoveBy(*box, engine::Vec3{0.0f, -0.05f, 0.0f}, bob);
    }
}

GameScene* Store::Scene() {
    if (GameScene* scene = mGameScene.Get()) {
        return scene;
    }
    GameScene* scene = GameScene::Find();
    // A failed search stores null, so the next call searches again instead of remembering the
    // miss.
    mGameScene = scene;
    return scene;
}

engine::GameObject* Store::ChefObject() const {
    const Chef* chef = mChefObject.Get();
    // A model already marked for destruction counts as gone even while its handle still resolves.
    return chef != nullptr && !chef->Owner().IsDestroyPending() ? &chef->Owner() : nullptr;
}

engine::GameObject* Store::SkillEffect(int index) const {
    // An index outside 1..3 selects no handle and ends as null, the same answer as for an effect
    // that is not running.
    const engine::Handle<engine::GameObject>* handle = index == 1   ? &mFxSkill1
                                                       : index == 2 ? &mFxSkill2
                                                       : index == 3 ? &mFxSkill3
                                                                    : nullptr;
    engine::GameObject* object = handle != nullptr ? handle->Get() : nullptr;
    return object != nullptr && !object->IsDestroyPending() ? object : nullptr;
}

void Store::ShowTxtBox(bool show) {
    if (engine::GameObject* box = mChefTxtBox.Get()) {
        box->SetActive(show);
    }
}

// ---- Labels ----------------------------------------------------------------------------------

void Store::UpdateStoredGoldLabel() {
    // The text source captures the amount by value, so the label keeps showing the till as it was
    // at this call. Code that changes mStoredMoney has to call this again.
    engine::CanvasText* label = mStoredMoneyText.Get();
    if (label == nullptr) {
        return;
    }
    // Formatted when the label is next read: a till fills over many frames, mostly off screen.
    label->SetTextSource(
        [gold = mStoredMoney] { return Utils::ConvertToStringWithComma(gold, 8, true); });
    // Red marks a full till: with a capacity of 1000, 999 is white and 1000 is red. mGoldCapacity
    // must therefore be up to date before this runs.
    label->SetColor(mStoredMoney < mGoldCapacity ? engine::colors::kWhite : engine::colors::kRed);
}

void Store::UpdateStoreLevelLabel() {
    if (BoundStore() != nullptr) {
        SetChildText(Owner(), "RootInfo/Level", "Lv." + std::to_string(BoundStore()->lev));
    }
    UpdateStoreExpBar();
}

void Store::UpdateStoreExpBar() {
    engine::CanvasImage* bar = mExpBar.Get();
    if (bar == nullptr || mStore == nullptr || BoundStore() == nullptr) {
        return;
    }
    const std::size_t levels = mStore->upgrade_list.size();
    // The bar stays full at the top level, for a level outside the list and when no sales are
    // required.
    float fill = 1.0f;
    // Level n uses entry n - 1, so the lower bound keeps level 0 from wrapping the index. Example:
    // level 3 of 10 with 200 required sales and 50 made reads entry 2 and fills 50 / 200 = 0.25.
    if (BoundStore()->lev != levels && BoundStore()->lev >= 1 && BoundStore()->lev <= levels) {
        const std::uint64_t required = mStore->upgrade_list[BoundStore()->lev - 1].required_sales;
        if (required > 0) {
            fill =
                static_cast<float>(BoundStore()->total_sales_count) / static_cast<float>(required);
        }
    }
    bar->SetFillAmount(fill);
}

// ---- The chef ------------------------------------------------------------------------------

void Store::SetChef(MsgUserChef* userChef) {
    if (BoundChef() != nullptr) {
        BoundChef()->floor = 0;
        BoundChef()->region = 0;
    }
    if (engine::GameObject* root = Owner().FindChild("RootChef")) {
        // The loop needs its own copy of the list, because detaching a model changes the children
        // of the root.
        const std::vector<engine::GameObject*> models = root->Children();
        for (engine::GameObject* model : models) {
            // Destruction can still be pending after Destroy, so the old model is detached first
            // and does not stand under the root beside the new one.
            model->SetParent(nullptr, false);
            model->Destroy();
        }
    }
    mChefObject = nullptr;
    mHasWorkingChef = userChef != nullptr;
    mWorkingChefUid = userChef != nullptr ? userChef->uid : 0;
    // This value means no known position; BoundChef then has to search by the keys.
    mWorkingChefIndex = static_cast<std::size_t>(-1);
    if (MsgUser* user = Users().user(); user != nullptr && userChef != nullptr) {
        auto& chefs = user->chefs;
        // A pointer into the player's chef list gives its position directly, so the third record
        // yields 2. A record held elsewhere leaves the position unknown.
        if (!chefs.empty() && userChef >= chefs.data() && userChef < chefs.data() + chefs.size()) {
            mWorkingChefIndex = static_cast<std::size_t>(userChef - chefs.data());
        }
    }
    if (userChef != nullptr) {
        mChefInfo = Data().GetChef(userChef->uid);
        // Floor and region are part of the key BoundChef searches by, so they must be written
        // before ChefInfo and RefreshChefInfo are used below.
        userChef->floor = mFloor;
        userChef->region = BoundStore() != nullptr ? BoundStore()->region : 0;
        // Without game data the chef stays assigned but gets no model; the label and photo steps
        // below then have nothing to work on.
        if (mChefInfo == nullptr) {
            engine::LogError("Store.SetChef: no chef record " + std::to_string(userChef->uid));
        } else {
            engine::GameObject* model = ResourceManager::instance().LoadAndInstantiate(
                "Chef/" + ChefInfo()->object_template.Str(), Owner().FindChild("RootChef"));
            if (model != nullptr) {
                model->SetLocalScale(engine::Vec3{kChefModelScale, kChefModelScale, 1.0f});
                // A template without a Chef component leaves this handle empty, and ChefObject
                // then returns null although the model exists.
                mChefObject = model->GetComponent<Chef>();
            }
        }
        RefreshChefInfo();
        if (engine::GameObject* model = ChefObject()) {
            std::shared_ptr<const engine::Image> photo;
            // The photo stays null for a chef who is not a friend, for an unknown friend and when
            // loading yields nothing.
            if (userChef->is_facebook_friend) {
                if (const MsgFacebookFriend* fbFriend =
                        Users().GetFacebookFriend(userChef->facebook_uid.Str())) {
                    photo = LoadFriendPhoto(*fbFriend);
                }
            }
            if (photo != nullptr) {
                if (auto* image =
                        model->FindChildComponent<engine::CanvasImage>("RootPhoto/Photo")) {
                    image->SetImage(photo);
                    image->SetSize({kPhotoPixels, kPhotoPixels});
                    image->SetPivot({0.5f, 0.5f});
                }
            }
            // The photo frame is switched both ways, so a chef without a picture does not show an
            // empty one.
            SetActiveChild(*model, "RootPhoto", photo != nullptr);
        }
    } else {
        mChefInfo = nullptr;
    }
    // A Capacity chef raises the till's limit, so it is worked out after the chef has changed and
    // before the gold label compares against it. Without a level entry it is 0.
    const MsgStoreUpgrade* level = LevelData();
    mGoldCapacity = level != nullptr ? GoldCapacityAt(*level) : 0;
    ShowTxtBox(userChef == nullptr);
    UpdateStoredGoldLabel();
    UpdateGuestInterval();
}

void Store::RefreshChefInfo() {
    engine::GameObject* model = ChefObject();
    // Needs both the player's record and a live model, so it can be called at any time, including
    // for a store without a chef.
    if (BoundChef() == nullptr || model == nullptr) {
        return;
    }
    SetChildText(*model, "BgInfo/Lv", "Lv." + std::to_string(BoundChef()->lev));
    const std::uint32_t star = BoundChef()->star;
    // One star shows the first icon, two show the first and second, and any other value shows all
    // three.
    SetActiveChild(*model, "BgInfo/Star1", true);
    SetActiveChild(*model, "BgInfo/Star2", star != 1);
    SetActiveChild(*model, "BgInfo/Star3", star != 1 && star != 2);
}

void Store::StartCook() {
    // Entering this state also starts the AtlasFrames images under the chef's animator whose
    // animState is "Cook"; they return to their still sprite when PauseCook leaves it.
    if (Chef* chef = mChefObject.Get()) {
        chef->PlayAnim("Cook");
    }
}

void Store::PauseCook() {
    if (Chef* chef = mChefObject.Get()) {
        chef->PlayAnim("Idle");
    }
}

// ---- Active-skill effects ----------------------------------------------------------------------

void Store::ShowSkillEffect(const MsgSkill& skill, bool show) {
    // The string id picks the branch; a skill with any other id changes nothing here.
    const std::string id = Data().GetStrByUid(skill.uid);
    // The handle is reset at once, so SkillEffect reports the effect as stopped without waiting
    // for the object to be destroyed.
    auto destroy = [](engine::Handle<engine::GameObject>& handle) {
        if (engine::GameObject* object = handle.Get()) {
            object->SetParent(nullptr, false);
            object->Destroy();
        }
        handle.Reset();
    };
    auto make = [this, &destroy](engine::Handle<engine::GameObject>& handle,
                                 std::string_view path) {
        // One effect object per skill: a repeated start replaces the running one.
        destroy(handle);
        engine::GameObject* object =
            ResourceManager::instance().LoadAndInstantiate(path, mRootSkillFx.Get());
        // After a failed load the handle stays empty, since the previous effect has already been
        // removed.
        if (object == nullptr) {
            return;
        }
        handle = object;
        if (engine::Animator* animator = AnimatorIn(*object)) {
            animator->Play("Start");
        }
        // In a hidden store the effect exists but is inactive, and SkillEffect still counts it as
        // running.
        object->SetActive(mIsVisible);
    };

    if (id == "skill.1") {
        Chef* chef = mChefObject.Get();
        // This effect needs a chef: a start without one takes the other branch and clears whatever
        // effect is left.
        if (show && chef != nullptr) {
            make(mFxSkill1, "Effect/Fx_Skill1");
            chef->SetAnimSpeed(2.0f);
            chef->PlayAnim("Cook");
        } else {
            destroy(mFxSkill1);
            if (chef != nullptr) {
                // Only the speed goes back to normal; the chef stays in the animation state it is
                // in.
                chef->SetAnimSpeed(1.0f);
            }
        }
    } else if (id == "skill.2") {
        // Speeds change only with the effect: guests that came in without it are not slowed.
        const bool running = SkillEffect(2) != nullptr;
        if (show != running) {
            // Reaches only the guests under this root. The first call gets 2 at the start and 0.5
            // at the end, factors whose product is 1, while the second gets the speed itself.
            if (engine::GameObject* root = mRootGuest.Get()) {
                for (engine::GameObject* object : root->Children()) {
                    if (Guest* guest = object->GetComponent<Guest>()) {
                        guest->IncreaseAnimationSpeed(show ? 2.0f : 0.5f);
                        guest->SetAnimSpeed(show ? 2.0f : 1.0f);
                    }
                }
            }
            mAnimSpeed = show ? 2.0f : 1.0f;
        }
        if (show) {
            // A repeated start keeps the running effect, unlike the other two skills, where make
            // replaces it.
            if (!running) {
                make(mFxSkill2, "Effect/Fx_Skill2");
            }
        } else {
            destroy(mFxSkill2);
        }
    } else if (id == "skill.3") {
        // This skill only shows or removes its effect here; no animation speed changes.
        if (show) {
            make(mFxSkill3, "Effect/Fx_Skill3");
        } else {
            destroy(mFxSkill3);
        }
    }
}

// ---- Chef placement ----------------------------------------------------------------------------

void Store::SetChefLocateMode(bool b, const MsgUserChef* selectedChef) {
    mIsChefLocateMode = b;
    // A hidden store's guests are left as they are; only a visible store pauses or resumes them
    // with the mode.
    if (mIsVisible) {
        SetGuestsPaused(b);
    }
    engine::GameObject* button = mBtnLocate.Get();
    engine::GameObject* decoration = mRootLocate.Get();
    if (button != nullptr) {
        button->SetActive(b);
    }
    if (decoration != nullptr) {
        decoration->SetActive(b);
    }
    if (b && selectedChef != nullptr) {
        const MsgChef* chef = Data().GetChef(selectedChef->uid);
        // The bonus picture needs the chef's type to match the store's; missing game data on
        // either side gives the normal one.
        const bool bonus = chef != nullptr && mStore != nullptr && chef->type == mStore->type;
        if (button != nullptr) {
            if (auto* image = button->GetComponent<engine::CanvasImage>()) {
                image->SetSprite(bonus ? "Store/Src/bttn_chef_bonus"
                                       : "Store/Src/bttn_chef_normal");
            }
        }
        // The selected chef may be a different object from the bound record, so equal keys count
        // as well as equal pointers. Floor 0 means not placed and never matches. Example: chef 12
        // on floor 3 of region 1 matches only the store on that floor and region whose working
        // chef is 12.
        const bool worksHere =
            selectedChef == BoundChef() ||
            (BoundStore() != nullptr && selectedChef->floor != 0 && selectedChef->floor == mFloor &&
             selectedChef->region == BoundStore()->region && selectedChef->uid == mWorkingChefUid);
        // The chef is already here, so the button and decoration switched on above are hidden
        // again.
        if (worksHere) {
            if (button != nullptr) {
                button->SetActive(false);
            }
            if (decoration != nullptr) {
                decoration->SetActive(false);
            }
        }
    }
    // The no-chef hint gives way to the placement button during the mode and returns afterwards
    // only if the store still has no chef.
    ShowTxtBox(!b && BoundChef() == nullptr);
}

void Store::CancelChefLocateMode() {
    // Unlike SetChefLocateMode with false, this does not touch the guests' paused state.
    mIsChefLocateMode = false;
    if (engine::GameObject* button = mBtnLocate.Get()) {
        button->SetActive(false);
    }
    if (engine::GameObject* decoration = mRootLocate.Get()) {
        decoration->SetActive(false);
    }
    ShowTxtBox(BoundChef() == nullptr);
}

void Store::OnBtnTextBox() {
    GameUiPort* ui = FindGameUI();
    // Taps on the hint are ignored during a tutorial, while the locate button calls OnBtnLocate
    // directly and still works. Without a game UI no tutorial is assumed.
    if (ui != nullptr && ui->IsTutorialShowing()) {
        return;
    }
    if (GameScene* scene = Scene()) {
        // Scrolling is switched off before the scene handles the choice of this store.
        scene->EnableScroll(false);
    }
    if (SoundManager* sound = SoundManager::instance) {
        sound->PlayFx(SoundManager::FX::Button, false);
    }
    // From here the hint does the same as the locate button.
    OnBtnLocate();
}

void Store::OnBtnLocate() {
    if (GameScene* scene = Scene(); scene != nullptr && BoundStore() != nullptr) {
        scene->OnBtnLocate(*BoundStore());
    }
    GameUiPort* ui = FindGameUI();
    // The tutorial moves on only from the step that asks for this tap, and after the scene has
    // been told; at other steps the tap leaves it where it is.
    if (ui != nullptr && ui->IsTutorialShowing() &&
        ui->GetTutorialStep() == TUTORIAL_STEP::TAP_STORE_TO_LOCATE) {
        ui->StartTutorialStep(TUTORIAL_STEP::TAP_BUILD_BTN);
    }
}

}  // namespace pallamore
