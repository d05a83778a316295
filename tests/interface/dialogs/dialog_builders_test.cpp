// The builders of the quest, research and share dialogs over small stand-in layouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "data/records/quest_records.hpp"
#include "data/records/research_shop_records.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/ui_testing.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "tests/interface/dialogs/fake_dialog_port.hpp"

namespace pallamore {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;

// Every dialog view at once: it writes down what its opener handed over.
class RecordingView : public engine::Component,
                      public QuestCompleteView,
                      public ResearchView,
                      public ShareView {
  public:
    static constexpr std::string_view kTypeName = "Test.RecordingView";

    void SetData(const MsgQuest& quest) override { Record("quest " + std::to_string(quest.uid)); }
    void SetData(const MsgResearch& research) override {
        Record("research " + std::to_string(research.uid));
    }
    void SetData(ShareType type, const std::string& msg, const std::string& desc) override {
        Record("share " + std::to_string(static_cast<int>(type)) + " " + msg + "|" + desc);
    }

    // Calls are joined with ";", so a builder that configured its view twice would leave "quest
    // 41;quest 41" and fail the plain comparison with "quest 41".
    std::string calls;

  private:
    void Record(const std::string& call) { calls += (calls.empty() ? "" : ";") + call; }
};

// Without PALLAMORE_SOURCE_DIR the path starts at the working directory, so the tests must then be
// run from the top of the source tree.
fs::path Fixtures(const char* folder) {
    const char* dir = std::getenv("PALLAMORE_SOURCE_DIR");
    return (dir != nullptr ? fs::path(dir) : fs::current_path()) /
           "tests/interface/dialogs/fixtures" / folder;
}

TEST(DialogBuilders, OpenTheirResourceConfiguredUnderTheDialogRoot) {
    // The test never adds this component itself, so it has to be registered before a layout is
    // instantiated; the lookup of its calls below relies on the layout bringing it.
    engine::TypeRegistry::Instance().Register<RecordingView>();
    engine::World world;
    // The builders take no parent; these two names are how the test world offers them the place
    // where a dialog is expected to land.
    GameObject& uiRoot = world.CreateObject("UI Root");
    GameObject& dialogRoot = world.CreateObject("RootDialog", &uiRoot);
    MsgQuest quest;
    quest.uid = 41;
    MsgResearch research;
    research.uid = 7;

    struct Case {
        const char* name;
        const char* folder;
        std::function<GameObject*()> open;
        const char* resource;  // null: no dialog is opened
        const char* calls;
    };
    // "share 4" is ShareType::QUEST written as its integer value; the message and the description
    // follow, parted by "|".
    const Case cases[] = {
        {"quest complete", "Builders", [&] { return Utils::ShowQuestCompleteDialog(quest); },
         "Dialog_Quest_Complete", "quest 41"},
        {"research", "Builders", [&] { return Utils::ShowResearchDialog(research); },
         "Dialog_Research", "research 7"},
        {"research complete", "Builders",
         [&] { return Utils::ShowResearchCompleteDialog(research, true); },
         "Dialog_Research_Complete", "research 7"},
        {"share", "Builders",
         [&] { return Utils::ShowFacebookShareDialog(ShareType::QUEST, "Get gems", "caption"); },
         "Dialog_Share", "share 4 Get gems|caption"},
        {"missing resource", "Builders",
         [&] { return Utils::ShowResearchCompleteDialog(research, false); }, nullptr, ""},
        {"resource without its view", "BuildersNoView",
         [&] { return Utils::ShowResearchDialog(research); }, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ShowResearchDialog is called with both folders, so the cache is emptied after the
        // switch; a cached layout from "Builders" would hide that the second folder's one has no
        // view.
        engine::Resources::Default().SetSearchRoots({Fixtures(c.folder)});
        engine::Resources::Default().ClearCache();
        // A new capture for each row keeps a warning of an earlier row from satisfying the check
        // of a later one.
        engine::ScopedLogCapture log;
        GameObject* dialog = c.open();
        if (c.resource == nullptr) {
            EXPECT_EQ(dialog, nullptr);
            EXPECT_TRUE(log.Contains("Utils: the dialog resource", engine::LogLevel::Warning));
            // Destroyed objects leave the tree at the end of a frame, so the children are counted
            // after one.
            engine::UiTesting::RunFrames(world, 1);
            EXPECT_EQ(dialogRoot.ChildCount(), 0u) << "nothing is left on screen";
            continue;
        }
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Name(), c.resource);
        EXPECT_EQ(dialog->Parent(), &dialogRoot);
        EXPECT_EQ(dialog->LocalScale().x, 1.0f);
        EXPECT_EQ(dialog->GetComponent<RecordingView>()->calls, c.calls) << "configured once";
        dialog->Destroy();
        // The closed dialog has to be out of the tree before the next row, since the rows without
        // a dialog expect an empty root.
        engine::UiTesting::RunFrames(world, 1);
    }
}

TEST(DialogBuilders, LocalizedStringOnlyWhenTheTableAnswersWithAText) {
    engine::Services().Reset<DialogPort>();
    EXPECT_EQ(Utils::GetLocalizedString("EmbedString", "str.chat.not.eligible"), std::nullopt)
        << "no localization tables";
    std::string askedTable;
    FakeDialogPort::Install().localizedString =
        [&](std::string_view table, std::string_view key) -> std::optional<std::string> {
        askedTable = table;
        if (key == "str.chat.not.eligible") {
            return "Not yet";
        }
        return std::nullopt;  // not loaded yet, or no text for the key
    };
    EXPECT_EQ(Utils::GetLocalizedString("EmbedString", "str.chat.not.eligible"), "Not yet");
    EXPECT_EQ(askedTable, "EmbedString");
    // A nullopt from the port is passed on as nullopt; the key itself is not shown in its place.
    EXPECT_EQ(Utils::GetLocalizedString("EmbedString", "str.unknown"), std::nullopt);
    // The installed lambda refers to the local askedTable, so the fake must leave the slot before
    // this function returns.
    engine::Services().Reset<DialogPort>();
}

}  // namespace
}  // namespace pallamore
