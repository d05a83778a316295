// The chat nickname entry: cleaning while typing, the checks of OK, one notice at a time and
// the back key.
#include "interface/prompts/nickname_popup.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/controls.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "tests/interface/tutorial/game_fixture.hpp"

namespace pallamore {
namespace {

// Reports a word list and finds slang in any text that contains "bad". With this port installed
// "badcook" is refused, while the default port lets it through.
class SlangChat : public ChatPort {
  public:
    bool HasSlangList() const override { return true; }
    bool FindSlang(std::string_view text) const override {
        return text.find("bad") != std::string_view::npos;
    }
};

// Each call makes one correction, and no value means the text can stay as typed. "abc defghijkl"
// first becomes twelve letters without the blank, and only a further call on that result cuts it
// to ten.
TEST(NicknameRules, TypingDropsBlanksAndProhibitedCharactersAndCutsToTen) {
    struct Case {
        const char* typed;
        std::optional<std::string> replaced;
    };
    const Case cases[] = {
        {"ab", std::nullopt},
        {" a b ", "ab"},
        {"abcdefghijk", "abcdefghij"},
        // Blanks go first; the next change notification cuts the rest to ten.
        {"abc defghijkl", "abcdefghijkl"},
        {"a\xee\x80\x80"
         "b",
         "ab"},  // a private-use character goes
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CleanTypedNickname(c.typed, 10), c.replaced) << c.typed;
    }
    // Ten UTF-16 units: a character outside the basic plane counts two and is never halved.
    EXPECT_EQ(TruncateUtf16("abcdefghi\xf0\x9f\x98\x80", 10), "abcdefghi");
    // Blanks and line breaks go from the middle of the name as well as from its ends.
    EXPECT_EQ(TrimNickname(" a\nb\r c "), "abc");
}

TEST(NicknameRules, OkAcceptsTwoUnitsWithoutBracketsOrForbiddenWords) {
    OnlinePorts::ResetToDefaults();
    EXPECT_EQ(CheckNickname("ab", "Type a name"), NicknameVerdict::Accepted);
    EXPECT_EQ(CheckNickname("a", "Type a name"), NicknameVerdict::TooShort);
    // The second argument is the field's prompt. A name equal to it counts as nothing entered, so
    // these nine letters are still too short.
    EXPECT_EQ(CheckNickname("Typeaname", "Typeaname"), NicknameVerdict::TooShort);
    // Brackets mark names the chat still asks about: refused even without a word list, or the
    // chat button would ask for a name again and again.
    EXPECT_EQ(CheckNickname("ab[c", "x"), NicknameVerdict::Inappropriate);
    EXPECT_EQ(CheckNickname("badcook", "x"), NicknameVerdict::Accepted) << "no word list";
    // The installed port is shared by the whole process, so the test resets it at the end.
    // Otherwise later tests would meet this word list.
    OnlinePorts::InstallChat(std::make_shared<SlangChat>());
    EXPECT_EQ(CheckNickname("badcook", "x"), NicknameVerdict::Inappropriate);
    EXPECT_EQ(CheckNickname("ab]", "x"), NicknameVerdict::Inappropriate);
    OnlinePorts::ResetToDefaults();
}

// Each test starts with the popup open, and names collects what it reports. An empty list means
// that no name was handed over.
class NicknamePopupTest : public testing::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        Open(Finished);
        engine::GameObject* popup = Utils::ShowChatPopupNick();
        ASSERT_NE(popup, nullptr);
        nick = popup->GetComponent<DialogPopupNick>();
        ASSERT_NE(nick, nullptr);
        nick->OnDissMiss = [this](const std::string& name) { names.push_back(name); };
        Frames();
    }
    engine::TextInput* Input() {
        return Path(kPopup + std::string("/wndTranslation/InputName"))
            ->GetComponent<engine::TextInput>();
    }
    int Alerts() {
        int count = 0;
        for (engine::GameObject* child : DialogRoot()->Children()) {
            // Skips notices already marked for destruction, which can still be among the children.
            // Counting them would show two when one has just replaced the other.
            count += !child->IsDestroyPending() &&
                             child->Name().find("Dialog_Popup_Alert") != std::string::npos
                         ? 1
                         : 0;
        }
        return count;
    }
    // A plain character pointer, so the paths built from it wrap the other part in std::string.
    // Two pointers cannot be joined with a plus.
    static constexpr const char* kPopup = "UI Root/RootDialog/Dialog_Popup_Nick";
    DialogPopupNick* nick = nullptr;
    std::vector<std::string> names;
};

// Compares with the string table and not with fixed words, so a change of wording does not break
// the test.
TEST_F(NicknamePopupTest, TakesTheTextsOfTheStringTable) {
    EXPECT_EQ(Text(kPopup + std::string("/wndTranslation/TxtTitle")),
              StringTable::Get("str.title.set.nickname"));
    EXPECT_EQ(Input()->Placeholder(), StringTable::Get("str.placeholder.type.nickname"));
    Shot("dialog_nickname");
}

TEST_F(NicknamePopupTest, AcceptedNameIsReportedTrimmed) {
    Input()->SetValue(" a b ");
    Tap(kPopup + std::string("/wndTranslation/BtnOK"));
    Frames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "ab");
    EXPECT_EQ(Dialog("Dialog_Popup_Nick"), nullptr);
}

TEST_F(NicknamePopupTest, TypingIsCleanedAndCutToTen) {
    engine::UiTesting::TypeText(*mWorld, kPopup + std::string("/wndTranslation/InputName"),
                                "abcdefghijk");
    EXPECT_EQ(Input()->Value(), "abcdefghij");
    EXPECT_EQ(Text(kPopup + std::string("/wndTranslation/InputName/TxtName")), "abcdefghij|")
        << "the focused field shows its caret";
    Shot("dialog_nickname_typing");
    // A single SetValue gives the final text: removing the blank changes the value again, and that
    // second change makes the cut.
    Input()->SetValue("abc defghijkl");
    EXPECT_EQ(Input()->Value(), "abcdefghij") << "blanks dropped, then cut to ten";
}

TEST_F(NicknamePopupTest, RefusedNamesLeaveOneNoticeAndThePopupOpen) {
    Input()->SetValue("a");
    // Calls the handler directly, so the second attempt does not depend on whether the first
    // notice covers the button.
    nick->OnBtnOK();
    Frames();
    Input()->SetValue("ab[c");
    nick->OnBtnOK();
    Frames();
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(Alerts(), 1) << "the first notice is replaced";
    // The first name was too short and the second has a bracket. The slang text shows that the
    // newer notice is the one that stayed.
    EXPECT_EQ(Text("UI Root/RootDialog/Dialog_Popup_Alert/wndTranslation/TxtMsg"),
              StringTable::Get("str.chat.msg.user.name.error.slang"));
    EXPECT_NE(Dialog("Dialog_Popup_Nick"), nullptr);
    Shot("dialog_nickname_refused");
}

// The callback does not run at all here, not even with an empty name. The date picker differs,
// since its cancel does report.
TEST_F(NicknamePopupTest, BackKeyClosesTheTopmostPopupWithoutAName) {
    Back();
    Frames();
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(Dialog("Dialog_Popup_Nick"), nullptr);
}

}  // namespace
}  // namespace pallamore
