// The HUD controller: Money, resource drops and coin effects.
#include "interface/hud/game_ui.hpp"
#include "interface/hud/game_ui_internal.hpp"

namespace pallamore {

using namespace hud_detail;

// ---- Money -------------------------------------------------------------------------------------

void GameUI::GainMoney(std::uint64_t amount) {
    // An active HUD pays the gold out over several frames through ChangeMoney; an inactive one
    // takes the other branch and credits the whole sum in one step.
    if (Owner().ActiveInHierarchy()) {
        StartTask(ChangeMoney(amount));
    } else {
        // A HUD that cannot run tasks still owes the gold: it lands at once.
        AddToWallet(amount);
        UpdateGoldLabel();
    }
}

// Does nothing without a wallet. CalculateUserGold runs straight after the addition, before
// callers redraw the label from GoldUpper and Gold.
void GameUI::AddToWallet(std::uint64_t amount) {
    if (UserEncData* wallet = Wallet()) {
        wallet->Gold += amount;
        UserDataManager::instance().CalculateUserGold();
    }
}

// Pays out at once what the running ChangeMoney tasks still hold. With a gain of 100 of which 30
// has been added, mGoldInFlight is 70: those 70 go to the wallet here.
void GameUI::LandGoldInFlight() {
    if (mGoldInFlight == 0) {
        return;
    }
    AddToWallet(mGoldInFlight);
    mGoldInFlight = 0;
    ++mGoldGainGeneration;  // the running gains have nothing left to add
    UpdateGoldLabel();
}

// Moves the amount from mGoldInFlight to the wallet, one step a frame. Several gains may run
// together, and mGoldInFlight is the sum of what they have yet to add.
engine::Task GameUI::ChangeMoney(std::uint64_t amount) {
    GoldGainSteps steps(amount);
    // Remembered for this run: LandGoldInFlight raises the counter, and a gain that holds an older
    // number leaves its loop at the next check.
    const std::uint64_t generation = mGoldGainGeneration;
    mGoldInFlight += amount;
    while (!steps.Done() && generation == mGoldGainGeneration) {
        const std::uint64_t step = steps.Next();
        mGoldInFlight -= step;
        AddToWallet(step);
        UpdateGoldLabel();
        co_await engine::EndOfFrame{};
    }
    // Reached also when the gain was cut short, because the badges and lists depend on the new
    // balance either way.
    CheckAllBadegeToShow();
    RefreshFoodList();
    RefreshChefList();
    RefreshStoreList();
    RefreshSkillList();
}

// Gold is unsigned, so a plain subtraction could wrap to a huge balance. With 50 gold, spending 80
// takes 50 and leaves 0.
void GameUI::SpendMoney(std::uint64_t amount) {
    if (UserEncData* wallet = Wallet()) {
        // Never below 0: the lower word does not borrow here.
        wallet->Gold -= amount <= wallet->Gold ? amount : wallet->Gold;
    }
    UpdateGoldLabel();
}

void GameUI::GainDia(std::uint64_t amount) {
    if (UserEncData* wallet = Wallet()) {
        wallet->Gem += amount;
    }
    UpdateDiaLabel();
    UserDataManager::instance().SaveUser();
}

void GameUI::UpdateGoldLabel() {
    const UserEncData* wallet = Wallet();
    if (engine::Label* label = mMoneyLabel.Get(); label != nullptr && wallet != nullptr) {
        label->SetText(Utils::ConvertUserGoldToString(wallet->GoldUpper, wallet->Gold));
    }
}

void GameUI::UpdateDiaLabel() {
    const UserEncData* wallet = Wallet();
    if (engine::Label* label = mDiaLabel.Get(); label != nullptr && wallet != nullptr) {
        label->SetText(Utils::ConvertToStringWithComma(wallet->Gem, 6, false));
    }
}

// The label shows val as given, while the quests get q, which also takes account of the guest and
// price boosts. Without a skill manager both boosts count as not running.
void GameUI::UpdateRevenuePerSecond(std::uint64_t val) {
    if (engine::Label* label = mRevenuePerSecondLabel.Get()) {
        label->SetText(Utils::ConvertToStringWithComma(val, 4, false));
    }
    const ActiveSkillManager* skills = ActiveSkillManager::instance;
    const std::uint64_t q =
        QuestRevenueValue(val,
                          RunningBoostValue(skills != nullptr && skills->IsGuestUpActive(),
                                            Constants::GuestUpActiveSkillUid()),
                          RunningBoostValue(skills != nullptr && skills->IsPriceUpActive(),
                                            Constants::PriceUpActiveSkillUid()));
    if (QuestManager::instance != nullptr) {
        QuestManager::instance->RevenuePerSecUpdated(q);
    }
}

void GameUI::GainResource() {
    const auto& resources = GameDataManager::instance().resources();
    // An empty result means that this roll drops nothing.
    const std::optional<std::size_t> index =
        PickResourceDrop(resources, engine::DefaultRandom().Value01());
    if (!index) {
        return;
    }
    const MsgResource& resource = resources[*index];
    // Credited before the effect is built, so a prefab that fails to load costs only the
    // animation.
    UserDataManager::instance().GainResouce(resource);
    engine::GameObject* effect =
        ResourceManager::instance().LoadAndInstantiate("Effect/Fx_ResourceGain", mRootCoin.Get());
    if (effect == nullptr) {
        return;
    }
    effect->SetLocalScale({1.5f, 1.5f, 1});
    if (auto* sprite = effect->FindChildComponent<engine::Sprite>("Img")) {
        sprite->SetSpriteName(resource.icon.Str());
    }
    if (auto* animator = effect->GetComponent<engine::Animator>()) {
        animator->SetSpeed(2.0f);
    }
}

void GameUI::OnBtnCollect(engine::GameObject* btn) {
    if (mIsTutorialShowing) {
        // Only the tutorial's collect step takes the tap; it moves on even with empty tills.
        if (GetTutorialStep() != TUTORIAL_STEP::TAP_COLLECT_BTN) {
            return;
        }
        engine::Time::SetTimeScale(1.0f);
        if (TutorialOverlay* tutorial = Tutorial()) {
            tutorial->SetTextBoxActive(false);
        }
        StartTutorialStep(TUTORIAL_STEP::TAP_FOOD_MENU_1);
    }
    GameScene* scene = GameScene::Find();
    // Tested before CollectAll, so a tap with nothing to collect gives no sound, no coins and no
    // quest progress.
    if (scene == nullptr || scene->GetTotalGoldInStores() == 0) {
        return;
    }
    if (engine::GameObject* collect = mCollectBtn.Get()) {
        if (auto* blink = collect->GetComponent<BlinkColor>()) {
            blink->Stop(false);
        }
    }
    PlayFx(kFxCollectBtn);
    PlayFx(kFxCollectCoin, 0.15f);
    scene->CollectAll();
    if (KobalGameProperty::Instance().GetBool("show_coin_fx", true)) {
        // A callback set in onCoinShower takes the place of the built-in shower.
        if (onCoinShower) {
            onCoinShower();
        } else {
            StartTask(ShowCoinEffect());
        }
    }
    if (btn != nullptr) {
        StartTask(DisableButton(btn, 1.0f));
    }
    if (QuestManager::instance != nullptr) {
        QuestManager::instance->CollectBtnClicked();
    }
}

void GameUI::BlinkCollectBtn() {
    if (engine::GameObject* collect = mCollectBtn.Get()) {
        if (auto* blink = collect->GetComponent<BlinkColor>()) {
            blink->StartAnim();
        }
    }
}

// Spreads 64 coins over several frames. The waits come after i = 0, 4, 8 and so on up to 60, so
// the first batch has 1 coin, the next fifteen have 4 each and the last has 3.
engine::Task GameUI::ShowCoinEffect() {
    auto& random = engine::DefaultRandom();
    for (int i = 0; i < 64; ++i) {
        // Looked up again for each coin, since the pool or the parent may have gone during a wait;
        // the shower then ends early.
        ObjectPoolManager* pool = ObjectPoolManager::instance;
        engine::GameObject* parent = mRootCoin.Get();
        if (pool == nullptr || parent == nullptr) {
            co_return;
        }
        if (engine::GameObject* coin =
                pool->GetReusableObject(ObjectPoolManager::ObjectType::Coin)) {
            coin->SetParent(parent, false);
            // Odd coins go to the left and even ones to the right, so x covers -360 to 360.
            const float side = i % 2 == 1 ? -1.0f : 1.0f;
            const float x = random.Range(0.0f, 360.0f);
            const float y = random.Range(-228.0f, 654.0f);
            coin->SetLocalPosition({side * x, y, 0});
            coin->SetLocalScale({1, 1, 1});
            if (auto* flight = coin->GetComponent<Fx_Coin>()) {
                // A pooled coin may have flown before, so it is reset first and ShowFx is set
                // afterwards. Seven coins get it: i = 0, 10, 20 and so on up to 60.
                flight->Reset();
                flight->ShowFx = i % 10 == 0;
            }
        }
        if (i % 4 == 0) {
            co_await engine::EndOfFrame{};
        }
    }
}

// setEnabled resolves the handle on each call, so a button destroyed during the wait is simply
// skipped.
engine::Task GameUI::DisableButton(engine::Handle<engine::GameObject> button, float duration) {
    auto setEnabled = [&](bool enabled) {
        if (engine::GameObject* object = button.Get()) {
            if (auto* control = object->GetComponent<engine::Button>()) {
                control->SetEnabled(enabled);
            }
        }
    };
    setEnabled(false);
    co_await engine::WaitSeconds{static_cast<double>(duration)};
    setEnabled(true);
}

}  // namespace pallamore
