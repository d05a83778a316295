// The chat window and the ticker in the game scene, over the game's own layouts: the window's
// list limits, the flood rules and commands of the send button, the channel entry, the row
// layout and the tap on a sender; the ticker's hold of announcements, its cut of long lines, its
// connection state and its layout. No network: lines reach the manager as its socket handler
// receives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/player/user_data_manager.hpp"
#include "core/world/game_scene.hpp"
#include "engine/scene/time.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/ui_testing.hpp"
#include "engine/ui/widget.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "interface/ports/online_ports.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"
#include "online/chat/chat_flood.hpp"
#include "tests/online/chat/chat_views_fixture.hpp"

namespace pallamore::testing {
namespace {

// Expected both when the third same line starts the block and when the same line is refused after
// the block has run out.
const std::string kSameLineNotice =
    "You sent same messages more than 3 times. Chat room is now blocked for 30 sec.";

// Compares the whole name exactly, so brackets and a leading space count: " carol" and "carol" are
// two different entries.
bool IsIgnored(const std::string& name) {
    const auto& list = UserDataManager::instance().IgnoreList();
    return std::find(list.begin(), list.end(), name) != list.end();
}

using ChatWindowTest = ChatScreen;

TEST_F(ChatWindowTest, TheWholeHistoryAtSetUpThenOneOutForEachOneIn) {
    for (int i = 0; i < 80; ++i) {
        Receive("bob", "line " + std::to_string(i));
    }
    ReloadWindow();
    ASSERT_EQ(Window().ChatItems().size(), 80u);
    Receive("bob", "line 80");
    ASSERT_EQ(Window().ChatItems().size(), 80u);
    EXPECT_EQ(Window().ChatItems().front()->Msg(), "line 1");
    EXPECT_EQ(LastItemText(), "line 80");
}

// Fills the window line by line, where the limit is 49 items. The count starts from whatever the
// reload left there, so the loop adds just the difference; the start has to be below 49 or nothing
// would be added and the limit would not be reached from below.
TEST_F(ChatWindowTest, FortyNineStayFortyNine) {
    ReloadWindow();
    const std::size_t start = Window().ChatItems().size();
    ASSERT_LT(start, 49u);
    for (std::size_t i = start; i < 49; ++i) {
        Receive("bob", "line " + std::to_string(i));
    }
    ASSERT_EQ(Window().ChatItems().size(), 49u);
    Receive("bob", "fiftieth");
    EXPECT_EQ(Window().ChatItems().size(), 49u);
    EXPECT_EQ(LastItemText(), "fiftieth");
}

// The lines go out at 0, 6 and 12 seconds. Gaps of 6 seconds keep them clear of the rule against
// three lines within five seconds, so the refusal can come from the repeated text alone. ChatCount
// rises with accepted lines and stays at 2 for refused ones.
TEST_F(ChatWindowTest, TheThirdSameLineIsRefusedAndBlocksAndTheFourthStillIs) {
    OpenWindow();
    Send("hello");
    Wait(6);
    Send("hello");
    ASSERT_EQ(Window().ChatCount(), 2u);
    Wait(6);
    Send("hello");
    EXPECT_EQ(Window().ChatCount(), 2u);
    EXPECT_EQ(LastItemText(), kSameLineNotice);
    // 30 whole seconds left: rounded down, plus one.
    EXPECT_EQ(ChatFloodGuard::BlockedRemainingSeconds(), 31);
    // A refused line is taken out of the input just like an accepted one.
    EXPECT_EQ(engine::UiTesting::Probe(World(), kChatInput).inputValue, "");
    // Outlasts the 30 second block. The fourth "hello" is refused all the same, with the same
    // notice: waiting lifts the block but does not forget the repeated line.
    Wait(31);
    Send("hello");
    EXPECT_EQ(Window().ChatCount(), 2u);
    EXPECT_EQ(LastItemText(), kSameLineNotice);
}

// The lines go out at 0, 1 and 2 seconds, and their texts differ so that the same-line rule cannot
// be what refuses the third.
TEST_F(ChatWindowTest, ThreeLinesWithinFiveSecondsRefuseTheThird) {
    OpenWindow();
    Send("one");
    Wait(1);
    Send("two");
    Wait(1);
    Send("three");
    EXPECT_EQ(Window().ChatCount(), 2u);
    EXPECT_EQ(LastItemText(),
              "You can't send too much message in short time. Chat room is available in 30.");
    EXPECT_TRUE(ChatFloodGuard::BlockedRemainingSeconds().has_value());
}

TEST_F(ChatWindowTest, ABlockCountsUpToTheNextSecondAndLetsCommandsThrough) {
    OpenWindow();
    // Starts the 30 second block directly, without sending lines, so ChatCount is still 0 when the
    // first line is tried.
    ChatFloodGuard::SetBlock();
    Wait(17.6);  // 12.4 s left
    Send("anything");
    // The remaining 12.4 seconds are rounded down to 12 and one is added, hence 13.
    EXPECT_EQ(LastItemText(), "Chat room is available in 13");
    // The block is still running here; a command is handled all the same, and its own notice
    // becomes the last item.
    Send("/ignore bob");
    EXPECT_TRUE(IsIgnored("bob"));
    EXPECT_EQ(LastItemText(), "Ignored [bob]");
    // Neither the blocked line nor the command counts as a sent line.
    EXPECT_EQ(Window().ChatCount(), 0u);
}

// The name is everything behind the command and its one space, wherever in the line the command
// stands. In "/ignore  carol" the second space therefore belongs to the name, and "hi there" in
// front of a command is dropped. The cases depend on their order: the third removes the "bob
// smith" that the first put on the list.
TEST_F(ChatWindowTest, CommandsTakeTheRestOfTheLineAfterTheirFirstOccurrence) {
    OpenWindow();
    struct Case {
        const char* line;
        const char* name;
        bool ignoredAfter;
        const char* notice;
    } cases[] = {
        {"hi there /ignore bob smith", "bob smith", true, "Ignored [bob smith]"},
        {"/ignore  carol", " carol", true, "Ignored [ carol]"},
        {"x /unignore bob smith", "bob smith", false, "Unignored [bob smith]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Send(c.line);
        EXPECT_EQ(IsIgnored(c.name), c.ignoredAfter);
        EXPECT_EQ(LastItemText(), c.notice);
        EXPECT_EQ(engine::UiTesting::Probe(World(), kChatInput).inputValue, "");
    }
    // "/ignore" without its space is an ordinary line.
    Send("/ignorebob");
    // Counted as a sent line, unlike the commands above, which leave ChatCount at 0.
    EXPECT_EQ(Window().ChatCount(), 1u);
}

TEST_F(ChatWindowTest, ChannelEntriesOutsideTheRangeShowOneAlert) {
    OpenWindow();
    const std::int32_t max = Chat().MaxChannel();
    // Built from the manager's own limit, so the expected text follows MaxChannel instead of
    // fixing a number here.
    const std::string range = "(Available to connect : 1~" + std::to_string(max) + ")";
    for (const std::string& entry :
         std::vector<std::string>{"0", "abc", std::to_string(max + 1), "-3"}) {
        SCOPED_TRACE(entry);
        ASSERT_TRUE(engine::UiTesting::TypeText(World(), kChannelInput, entry));
        Window().OnBtnChangeChannel();
        Frames(1);
        ASSERT_NE(Window().PopupAlert(), nullptr);
        EXPECT_EQ(DialogCount(), 1u);  // a second bad entry replaces the first alert
        EXPECT_EQ(PlainText(Window().PopupAlert()->Path() + "/wndTranslation/TxtSub"), range);
        // Eight backspaces remove whatever the refused entry left behind, so that the next one is
        // typed into an empty input and not appended to it.
        engine::UiTesting::TypeText(World(), kChannelInput, std::string(8, '\b'));
    }
    // The current channel, however written as a decimal number, only empties the entry.
    Chat().SetChannel(7);
    // The alert left by the last bad entry. Comparing the pointer, rather than checking for null,
    // shows that none of the entries below puts a new alert in its place.
    engine::GameObject* lastAlert = Window().PopupAlert();
    for (const char* entry : {"7", "+7", " 7", "007"}) {
        SCOPED_TRACE(entry);
        ASSERT_TRUE(engine::UiTesting::TypeText(World(), kChannelInput, entry));
        Window().OnBtnChangeChannel();
        EXPECT_EQ(engine::UiTesting::Probe(World(), kChannelInput).inputValue, "");
        EXPECT_EQ(Window().PopupAlert(), lastAlert);  // no new alert
    }
}

// The Channel button does something whatever the entry holds: with nothing typed it takes the
// player to the entry, which asks for a number; with a number and no chat server the window
// says why nothing moves.
TEST_F(ChatWindowTest, TheChannelButtonAsksForANumberAndSaysWhyNothingMoves) {
    OpenWindow();
    auto* entry = World().FindPath(kChannelInput)->GetComponent<engine::TextInput>();
    // Has to be unselected beforehand, or the check after the tap would prove nothing about the
    // button.
    ASSERT_FALSE(entry->IsSelected());
    const engine::TapResult tap = Tap(kChannelButton);
    ASSERT_FALSE(tap.blocked) << tap.hitPath;
    EXPECT_TRUE(entry->IsSelected());
    EXPECT_EQ(entry->Placeholder(), "Enter between 1~" + std::to_string(Chat().MaxChannel()));
    ASSERT_TRUE(engine::UiTesting::TypeText(World(), kChannelInput, "12"));
    Tap(kChannelButton);
    Frames(1);
    // The reason is given as an item in the window's own list and not as a dialog, which is why
    // the dialog count stays 0.
    EXPECT_EQ(LastItemText(), "Chat is unavailable: no chat server is set up.");
    EXPECT_EQ(DialogCount(), 0u);
    Shot("chat_window_channel_without_server");
}

// Send with no chat server: the line does not vanish without a word.
TEST_F(ChatWindowTest, SendWithoutAChatServerSaysWhy) {
    OpenWindow();
    Send("is anybody there?");
    Frames(1);
    EXPECT_EQ(LastItemText(), "Chat is unavailable: no chat server is set up.");
    EXPECT_EQ(engine::UiTesting::Probe(World(), kChatInput).inputValue, "");
}

// Received text is one line per row, in the window and on the ticker: a line break in a name
// or a message draws no line of its own.
TEST_F(ChatWindowTest, ReceivedLinesShowOnOneLine) {
    ReloadWindow();
    // Set-up may already have left items in the window, so rows are addressed from the first index
    // that this test fills.
    const int base = static_cast<int>(Window().ChatItems().size());
    // A run of breaks or control characters becomes a single space: "\r\n\r\n" gives one, and so
    // does the tab followed by \x01. The literal is split before "four" because a hex escape takes
    // every hex digit that follows it, and the f would be read as part of the character code.
    Receive("bo\nb",
            "one\ntwo\r\n\r\nthree\t\x01"
            "four");
    OpenWindow();
    Frames(1);
    const std::string shown = "bo b : one two three four";
    EXPECT_EQ(Row(base)->FindChild("Msg")->GetComponent<engine::Label>()->Text(), shown);
    EXPECT_EQ(TickerLabel().Text(), shown);
}

// A long line wraps inside its own row: the row is as high as the wrapped text, the label's box
// is the row, no line runs past the list's right edge, and the rows do not overlap.
TEST_F(ChatWindowTest, LongLinesWrapInsideTheirOwnRow) {
    const std::uint32_t nick = FirstNickname();
    // Rows from base on are: bob's short line, carol's long one without an icon, the long
    // announcement, dave's long one with an icon, and erin's short line. The short ones at both
    // ends show whether a wrapped row spills over its neighbours.
    ReloadWindow();
    const std::size_t base = Window().ChatItems().size();
    // Thirty words of 10 or 11 characters with their space, 320 characters in all, with a place to
    // wrap after each word.
    std::string longLine;
    for (int i = 0; i < 30; ++i) {
        longLine += "wrapping" + std::to_string(i) + " ";
    }
    Receive("bob", "before");
    Receive("carol", longLine, 2, 0);
    ReceiveAnnouncement(longLine);
    Receive("dave", longLine, 3, nick);
    Receive("erin", "after");
    OpenWindow();
    Frames(1);
    UIInfiniteTableView* list = Window().ListView();
    ASSERT_NE(list, nullptr);
    const auto* panel = list->GetComponent<engine::Panel>();
    ASSERT_NE(panel, nullptr);
    // The clip area is given by its centre and its full size, so half the width leads from the
    // centre to the right edge.
    const float right = panel->ClipCenter().x + panel->ClipSize().x / 2.0f;
    // The first row has nothing above it; the largest float lets its overlap check pass.
    float above = std::numeric_limits<float>::max();
    for (std::size_t i = base; i < base + 5; ++i) {
        SCOPED_TRACE(i);
        engine::GameObject* row = Row(static_cast<int>(i));
        ASSERT_NE(row, nullptr);
        const float h = row->GetComponent<engine::Widget>()->Height();
        auto* label = row->FindChild("Msg")->GetComponent<engine::Label>();
        EXPECT_EQ(label->Height(), h);
        // The 3 is the padding a row adds to its text height; the half unit is tolerance.
        EXPECT_LE(label->PrintedSize().y + 3.0f, h + 0.5f);
        EXPECT_LE(row->LocalPosition().x + label->Owner().LocalPosition().x + label->Width(),
                  right);
        // A row's position is its centre and y grows upwards, so half the height leads to either
        // edge. Each row's top may not lie above the bottom of the row before it, which is kept in
        // above.
        const float top = row->LocalPosition().y + h / 2.0f;
        EXPECT_LE(top, above + 0.5f);
        above = row->LocalPosition().y - h / 2.0f;
    }
    // More than twice the minimum row height of 30, so the row has really grown with the wrapped
    // text.
    EXPECT_GT(Row(static_cast<int>(base + 1))->GetComponent<engine::Widget>()->Height(), 60.0f);
    Shot("chat_window_long_lines");
}

// A busy room: many lines in one frame, then a few every frame. The window keeps its last 49
// items, and once a frame its list shows them, each row the item of its index, the newest on
// screen.
TEST_F(ChatWindowTest, ABusyRoomRefreshesTheListOnceAFrame) {
    OpenWindow();
    int sent = 0;
    // The counter lives outside the lambda, so the texts are numbered without gaps over all bursts
    // and the newest line is "line " plus sent - 1.
    auto burst = [&](int lines) {
        for (int i = 0; i < lines; ++i, ++sent) {
            Receive("bob", "line " + std::to_string(sent));
        }
    };
    auto check = [&] {
        UIInfiniteTableView* list = Window().ListView();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(static_cast<std::size_t>(list->ItemCount()), Window().ChatItems().size());
        ASSERT_NE(list->CellForIndex(list->ItemCount() - 1), nullptr);
        for (UIInfiniteTableCellItem* cell : list->List()) {
            // The list can hold cells whose index is outside the items; they are passed over, as
            // looking up an item with such an index would run out of bounds.
            if (cell->Index < 0 || cell->Index >= list->ItemCount()) {
                continue;
            }
            const auto& item = Window().ChatItems()[static_cast<std::size_t>(cell->Index)];
            // Compares the item itself and not its text, so a cell still bound to an older item is
            // noticed.
            EXPECT_EQ(cell->TargetObject()->GetComponent<DialogChatItem>()->Item(), item)
                << cell->Index;
        }
    };
    burst(120);
    // Checked before a frame has passed: the items are cut to 49 as the lines arrive, while the
    // list is compared with them after the next frame.
    EXPECT_EQ(Window().ChatItems().size(), 49u);
    Frames(1);
    check();
    EXPECT_EQ(LastItemText(), "line 119");
    for (int f = 0; f < 5; ++f) {
        burst(7);
        Frames(1);
        check();
    }
    // Closed, the window keeps its items current; shown again, its list follows.
    OnlinePorts::Chat().CloseWindow();
    burst(30);
    OpenWindow();
    Frames(1);
    check();
    EXPECT_EQ(LastItemText(), "line " + std::to_string(sent - 1));
}

TEST_F(ChatWindowTest, RowsPlaceTheirTextByIconAndKind) {
    const std::uint32_t nick = FirstNickname();
    // A nickname of 0 means no icon, so the cases with an icon need a real one from the game data.
    ASSERT_NE(nick, 0u);
    ReloadWindow();
    const std::size_t base = Window().ChatItems().size();
    // With an icon the text starts at 37 and is 630 wide, whoever sent it. Without one it is 680
    // wide, and the start tells the kinds apart: 5 for a player's line, 0 for an announcement.
    struct Case {
        bool announcement;
        std::uint32_t nickname;
        float x;
        float width;
    } cases[] = {
        {false, nick, 37, 630}, {false, 0, 5, 680}, {true, 0, 0, 680}, {true, nick, 37, 630}};
    for (const Case& c : cases) {
        if (c.announcement) {
            ReceiveAnnouncement("news", c.nickname);
        } else {
            Receive("bob", "hi", 2, c.nickname);
        }
    }
    OpenWindow();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Each case adds one item, so row base + i belongs to case i.
        engine::GameObject* row = Row(static_cast<int>(base + i));
        ASSERT_NE(row, nullptr);
        auto* label = row->FindChild("Msg")->GetComponent<engine::Label>();
        EXPECT_EQ(label->Owner().LocalPosition().x, cases[i].x);
        EXPECT_EQ(label->Width(), cases[i].width);
        EXPECT_EQ(row->FindChild("Icon")->ActiveSelf(), cases[i].nickname != 0);
    }
}

TEST_F(ChatWindowTest, RowsAreTheirTextHeightPlusPaddingAndNeverBelowThirty) {
    ReloadWindow();
    const std::size_t base = Window().ChatItems().size();
    Receive("bob", "short");
    Receive("bob", std::string(150, 'w') + " " + std::string(40, 'm'));
    OpenWindow();
    // An empty line still prints one line's height: the floor of 30 only shows with small fonts.
    auto empty = std::make_shared<NoticeChatItem>(ChatItem::ChatItemType::JoinChatItem, "");
    // Handed straight to the window, without the manager's socket handler; it becomes the third
    // item, at base + 2.
    Window().OnChatDlgMessage(static_cast<int>(ChatDlgMassageHandlerType::SetMessage), empty);
    Frames(1);
    for (std::size_t i = base; i < base + 3; ++i) {
        SCOPED_TRACE(i);
        engine::GameObject* row = Row(static_cast<int>(i));
        ASSERT_NE(row, nullptr);
        auto* label = row->FindChild("Msg")->GetComponent<engine::Label>();
        // The printed size is in the label's own units; its scale turns it into the row's units,
        // in which the height is measured.
        const float printed = label->PrintedSize().y * label->Owner().LocalScale().y;
        const float height = row->GetComponent<engine::Widget>()->Height();
        // The text height plus 3, at least 30, with the fraction cut off. A printed height of 50.5
        // gives 53.5 and so a row of 53; one of 20 gives 23 and is raised to 30.
        EXPECT_EQ(height, std::trunc(std::max(printed + 3.0f, 30.0f)));
        // Half the height above the row's centre is its top edge, so the text hangs from the top
        // of its row.
        EXPECT_EQ(label->Owner().LocalPosition().y, height / 2.0f);
    }
    EXPECT_GE(Row(static_cast<int>(base + 2))->GetComponent<engine::Widget>()->Height(), 30.0f);
    EXPECT_GT(Row(static_cast<int>(base + 1))->GetComponent<engine::Widget>()->Height(),
              Row(static_cast<int>(base))->GetComponent<engine::Widget>()->Height());
}

TEST_F(ChatWindowTest, OnlyOtherPlayersLinesAreTappableAndATapOffersToIgnore) {
    ReloadWindow();
    const int base = static_cast<int>(Window().ChatItems().size());
    // The four items from base on are the player's own line, a notice, an announcement and another
    // player's line; tappable below follows this order.
    auto mine = std::make_shared<UserChatItem>("id-me", "tester", "my line", 0u);
    mine->SetIsMyMsg(true);
    const int setMessage = static_cast<int>(ChatDlgMassageHandlerType::SetMessage);
    Window().OnChatDlgMessage(setMessage, mine);
    Window().OnChatDlgMessage(setMessage, std::make_shared<NoticeChatItem>(
                                              ChatItem::ChatItemType::NoticeChatItem, "notice"));
    ReceiveAnnouncement("news");
    // The brackets are part of the name. The row shows the name without them, but the question and
    // the ignore list have to keep it whole, or later lines from "[bob]" would not match the
    // entry.
    Receive("[bob]", "hello");
    OpenWindow();
    const bool tappable[] = {false, false, false, true};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Row(base + i)->FindChild("Msg")->GetComponent<engine::Button>()->Enabled(),
                  tappable[i]);
    }
    EXPECT_EQ(Row(base + 3)->FindChild("Msg")->GetComponent<engine::Label>()->Text(),
              "bob : hello");
    Row(base + 3)->GetComponent<DialogChatItem>()->OnMsgClick();
    Frames(1);
    // The window is hidden while the question is open and comes back once it is answered.
    EXPECT_FALSE(World().FindPath(kWindow)->ActiveSelf());
    const std::string dialog = LastDialogPath();
    // The dialog adds a pair of brackets of its own around the full name, hence the double ones.
    EXPECT_EQ(PlainText(dialog + "/Msg"), "Block messages from [[bob]]?");
    Shot("chat_window_block_user");
    Tap(dialog + "/BtnOK");
    Frames(2);
    EXPECT_TRUE(IsIgnored("[bob]"));
    EXPECT_TRUE(World().FindPath(kWindow)->ActiveSelf());
    // Now that the sender is ignored, his line does not become the window's newest item.
    Receive("[bob]", "ignored now");
    EXPECT_NE(LastItemText(), "ignored now");
}

TEST_F(ChatWindowTest, AFullWindowScrollsToItsNewestLine) {
    const std::uint32_t nick = FirstNickname();
    ReceiveAnnouncement("Welcome to the Pallamore chat!", nick);
    for (int i = 0; i < 14; ++i) {
        // Grades run through 1 to 6, and every third line carries an icon, so rows of both layouts
        // are mixed in one list.
        Receive(i % 2 == 0 ? "bob" : "carol", "message number " + std::to_string(i), i % 6 + 1,
                i % 3 == 0 ? nick : 0u);
    }
    Receive("dave",
            "a long line that does not fit on one row of the chat window, so it wraps "
            "onto a second and a third row and its row grows with it",
            4, nick);
    OpenWindow();
    Frames(2);
    UIInfiniteTableView* list = Window().ListView();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->CellForIndex(list->ItemCount() - 1), nullptr);  // the newest line is on screen
    Shot("chat_window");
}

TEST_F(ChatWindowTest, CloseButtonAndBackKeyCloseTheWindow) {
    OpenWindow();
    ASSERT_TRUE(OnlinePorts::Chat().IsWindowActive());
    Tap(std::string(kWindow) + "/wndTranslation/TopBar/BtnClose");
    EXPECT_FALSE(OnlinePorts::Chat().IsWindowActive());
    OpenWindow();
    Back();
    Frames(1);
    EXPECT_FALSE(OnlinePorts::Chat().IsWindowActive());
    EXPECT_EQ(DialogCount(), 0u);  // the same press does not go on to the quit dialog
}

TEST_F(ChatWindowTest, TheBackKeyWhileTheWindowOpensTakesItBack) {
    // Looks the scroll area up anew at each call. It is switched off while the chat window is
    // open, so this tells whether the world has been let go again.
    auto worldDrags = [] {
        const engine::CanvasScrollRect* scroll = GameScene::Find()->ScrollRect();
        return scroll != nullptr && scroll->Enabled();
    };
    // The chat button's press and release, then the two frames before the window shows.
    for (int framesBefore : {0, 1}) {
        // Back follows the tap either at once or one frame later; in both cases the window is not
        // active yet, so the press has to cancel an opening that is still under way.
        SCOPED_TRACE(framesBefore);
        ASSERT_FALSE(Tap(std::string(kTicker) + "/BtnChat").blocked);
        Frames(framesBefore);
        EXPECT_FALSE(OnlinePorts::Chat().IsWindowActive());
        Back();
        // More than the 3 frames the button needs to open the window further down, so an opening
        // that was not cancelled would be visible by now.
        Frames(4);
        EXPECT_FALSE(OnlinePorts::Chat().IsWindowActive());
        EXPECT_EQ(DialogCount(), 0u);  // no quit dialog under the window either
        // Cancelling must also let the world go again, or it would stay still with no window over
        // it.
        EXPECT_TRUE(worldDrags());
    }
    Shot("chat_back_while_opening");
    // The button still opens the window afterwards.
    ASSERT_FALSE(Tap(std::string(kTicker) + "/BtnChat").blocked);
    Frames(3);
    EXPECT_TRUE(OnlinePorts::Chat().IsWindowActive());
    EXPECT_FALSE(worldDrags());
}

// A player without a chat name: the chat button asks for one first.
class ChatNicknameTest : public ChatScreen {
  protected:
    // The base version runs first because it sets up the chat itself. A player called "name" is
    // treated as one who has no chat name yet, so the chat button brings up the nickname popup.
    void EditPlayer(MsgUser& user) override {
        ChatScreen::EditPlayer(user);
        user.name = "name";
    }
};

TEST_F(ChatNicknameTest, ANicknameClosedWithoutANameLeavesTheWorldDragging) {
    const std::string popup = "UI Root/RootDialog/Dialog_Popup_Nick";
    auto worldDrags = [] {
        const engine::CanvasScrollRect* scroll = GameScene::Find()->ScrollRect();
        return scroll != nullptr && scroll->Enabled();
    };
    ASSERT_FALSE(Tap(std::string(kTicker) + "/BtnChat").blocked);
    Frames(2);
    ASSERT_TRUE(Shown(popup));
    // Leaves the popup without a name. No window follows, and the world has to be draggable again
    // although nothing was opened.
    Back();
    Frames(2);
    EXPECT_EQ(DialogCount(), 0u);
    EXPECT_FALSE(OnlinePorts::Chat().IsWindowActive());
    EXPECT_TRUE(worldDrags()) << "the world stayed still after the nickname was left unasked";

    // With a name the window opens over a world that holds still, and lets it go on closing.
    ASSERT_FALSE(Tap(std::string(kTicker) + "/BtnChat").blocked);
    Frames(2);
    ASSERT_TRUE(engine::UiTesting::TypeText(World(), popup + "/wndTranslation/InputName", "ab"));
    // The accepted name closes the popup (the tap's target is gone once it is handled).
    EXPECT_EQ(Tap(popup + "/wndTranslation/BtnOK").hitPath, popup + "/wndTranslation/BtnOK");
    // Accepting the name carries on with what the button was pressed for: the window opens without
    // a second tap.
    Frames(3);
    EXPECT_TRUE(OnlinePorts::Chat().IsWindowActive());
    EXPECT_FALSE(worldDrags());
    Back();
    Frames(1);
    EXPECT_FALSE(OnlinePorts::Chat().IsWindowActive());
    EXPECT_TRUE(worldDrags());
}

// ---- The ticker ---------------------------------------------------------------------------------

using ChatTickerTest = ChatScreen;

TEST_F(ChatTickerTest, AnAnnouncementIsHeldThenTheNewestLineShows) {
    ReceiveAnnouncement("Big news");
    EXPECT_EQ(TickerLabel().Text(), "Big news");
    EXPECT_TRUE(Ticker().IsHoldingNotice());
    StepFor(1);
    Receive("bob", "hi");
    EXPECT_EQ(TickerLabel().Text(), "Big news");
    StepFor(3.9);
    EXPECT_EQ(TickerLabel().Text(), "Big news");
    StepFor(0.2);
    EXPECT_FALSE(Ticker().IsHoldingNotice());
    EXPECT_EQ(TickerLabel().Text(), "bob : hi");
}

TEST_F(ChatTickerTest, ASecondAnnouncementRestartsTheHold) {
    ReceiveAnnouncement("first");
    StepFor(3);
    ReceiveAnnouncement("second");
    Receive("bob", "hi");
    // 7.9 seconds after the first announcement, well past the end of its own hold at 5. The second
    // one came at 3 seconds and so holds until 8.
    StepFor(4.9);
    EXPECT_TRUE(Ticker().IsHoldingNotice());
    EXPECT_EQ(TickerLabel().Text(), "second");
    StepFor(0.2);
    EXPECT_FALSE(Ticker().IsHoldingNotice());
    EXPECT_EQ(TickerLabel().Text(), "bob : hi");
}

TEST_F(ChatTickerTest, TheHoldStandsStillWithTheGameTime) {
    ReceiveAnnouncement("paused news");
    // With the scale at 0 the ten seconds below do not use up any of the hold. The scale is shared
    // by the whole engine, so it is set back to 1 before the hold is run out.
    engine::Time::SetTimeScale(0.0f);
    StepFor(10);
    EXPECT_TRUE(Ticker().IsHoldingNotice());
    engine::Time::SetTimeScale(1.0f);
    StepFor(5.1);
    EXPECT_FALSE(Ticker().IsHoldingNotice());
}

// When a hold ends, the ticker shows the newest item, which here is the announcement itself. If
// showing it again started another hold, the ticker would never get free of it and "next" would
// not appear at once.
TEST_F(ChatTickerTest, AnAnnouncementShownAtTheEndOfAHoldStartsNoNewHold) {
    Ticker().SetSystemMessageDuration(2.0f);
    ReceiveAnnouncement("news");
    StepFor(2.1);
    EXPECT_FALSE(Ticker().IsHoldingNotice());
    EXPECT_EQ(TickerLabel().Text(), "news");
    Receive("bob", "next");
    EXPECT_EQ(TickerLabel().Text(), "bob : next");
}

// The game data holds the hold time for announcements.
class ChatTickerHoldSetting : public ChatScreen {
  protected:
    // Finds the setting by its key's uid and gives it 2.5 seconds, a value different from the 5
    // seconds the other ticker tests run with, so the two cannot be confused.
    void EditGameData(MsgGameData& data) override {
        const std::uint32_t uid = UidIn(data, "chat_force_display_system_message");
        for (MsgSetting& setting : data.settings) {
            if (setting.uid == uid) {
                setting.v_float = 2.5f;
            }
        }
    }
};

TEST_F(ChatTickerHoldSetting, TheHoldTimeComesFromTheSettings) {
    EXPECT_EQ(Ticker().SystemMessageDuration(), 2.5f);
    ReceiveAnnouncement("short news");
    StepFor(2.4);
    EXPECT_TRUE(Ticker().IsHoldingNotice());
    StepFor(0.2);
    EXPECT_FALSE(Ticker().IsHoldingNotice());
}

TEST_F(ChatTickerTest, ALineIsShownWholeOnlyWithTwoFontSizesOfRoom) {
    engine::Label& label = TickerLabel();
    const std::string line = "bob : a line of some length";
    label.SetText(line);
    const float printed = label.PrintedSize().x;
    const float a = static_cast<float>(label.FontSize());
    label.SetWidth(printed + 2 * a);
    EXPECT_EQ(Ticker().TruncateStringByLocaleLabel(line), line);
    label.SetWidth(printed + 2 * a - 1);
    const std::string cut = Ticker().TruncateStringByLocaleLabel(line);
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    // Searching backwards from position 0 can match at the very start only: without its three
    // dots, the cut line must be a beginning of the original.
    EXPECT_EQ(line.rfind(cut.substr(0, cut.size() - 3), 0), 0u);
    // Whatever the glyphs, the search ends and the cut line leaves at least one font size.
    for (const std::string& text : {std::string(300, 'W'), std::string(300, 'i'),
                                    std::string("\xEF\xB7\xBD") + std::string(80, 'x'),
                                    std::string(60, '\xE5') + std::string(60, '\x88')}) {
        label.SetWidth(300);
        const std::string out = Ticker().TruncateStringByLocaleLabel(text);
        label.SetText(out);
        EXPECT_LE(label.PrintedSize().x, 300.0f + 3 * a);
    }
}

TEST_F(ChatTickerTest, WithoutAConnectionTheBarSaysSo) {
    // The texts below are those of a manager that is not connected; with a live connection they
    // would not be expected.
    ASSERT_FALSE(Chat().IsAlive());
    Ticker().OnMiniChatMessage(static_cast<int>(MiniChatMassageHandlerType::SetJoin), nullptr);
    Frames(1);
    EXPECT_EQ(TickerLabel().Text(), "No Connection");
    // A channel is set although there is still no connection, and the bar reports that it is
    // connecting. Back on channel 0 it says "No Connection" again.
    Chat().SetChannel(3);
    Ticker().OnMiniChatMessage(static_cast<int>(MiniChatMassageHandlerType::DisableOpenChat),
                               nullptr);
    Frames(1);
    EXPECT_EQ(TickerLabel().Text(), "connecting to channel......");
    Chat().SetChannel(0);
    Ticker().OnMiniChatMessage(static_cast<int>(MiniChatMassageHandlerType::SetJoin), nullptr);
    Frames(1);
    EXPECT_EQ(TickerLabel().Text(), "No Connection");
    Shot("chat_ticker_no_connection");
}

TEST_F(ChatTickerTest, AnIgnoredSendersLineComesOnlyThroughTheNewestItem) {
    // Has to come before the lines. Bob's line is then passed over as it arrives and carol's stays
    // on the bar, but it is still the manager's newest item, which the resize below shows without
    // regard to the ignore list.
    UserDataManager::instance().AddIgnoreList("bob");
    Receive("carol", "visible");
    Receive("bob", "hidden");
    Frames(1);
    EXPECT_EQ(TickerLabel().Text(), "carol : visible");
    OnlinePorts::Chat().EnableChat(true);  // the button's resize shows the newest item
    Frames(1);
    EXPECT_EQ(TickerLabel().Text(), "bob : hidden");
}

// A busy frame lays the bar out once more at its end, with the frame's last line, however many
// lines came: the first shows at once, the last when the frame ends.
TEST_F(ChatTickerTest, ABusyFrameShowsItsLastLineAtItsEnd) {
    Frames(1);
    for (int i = 0; i < 30; ++i) {
        Receive("bob", "line " + std::to_string(i));
    }
    EXPECT_EQ(TickerLabel().Text(), "bob : line 0");
    Frames(1);
    EXPECT_EQ(TickerLabel().Text(), "bob : line 29");
}

TEST_F(ChatTickerTest, TheIconMovesTheTextAndNarrowsIt) {
    Receive("bob", "with icon", 3, FirstNickname());
    // With an icon the text starts 36 further right, at -244 instead of -280, and is 40 narrower,
    // 530 instead of 570.
    EXPECT_EQ(TickerLabel().Owner().LocalPosition().x, -244.0f);
    EXPECT_EQ(TickerLabel().Width(), 530.0f);
    EXPECT_TRUE(World().FindPath(std::string(kTicker) + "/MiniChatBar/IconProfile")->ActiveSelf());
    Shot("chat_ticker_icon");
    Receive("bob", "without");
    EXPECT_EQ(TickerLabel().Owner().LocalPosition().x, -280.0f);
    EXPECT_EQ(TickerLabel().Width(), 570.0f);
    EXPECT_FALSE(World().FindPath(std::string(kTicker) + "/MiniChatBar/IconProfile")->ActiveSelf());
}

TEST_F(ChatTickerTest, TheBarTakesTheButtonsRoomWhileTheButtonIsHidden) {
    auto* bar =
        World().FindPath(std::string(kTicker) + "/MiniChatBar")->GetComponent<engine::Widget>();
    const float ticker = World().FindPath(kTicker)->GetComponent<engine::Widget>()->Width();
    const float button = World()
                             .FindPath(std::string(kTicker) + "/BtnChat")
                             ->GetComponent<engine::Widget>()
                             ->Width();
    // Hides the button, and the bar then takes the whole width of the ticker.
    OnlinePorts::Chat().EnableChat(false);
    EXPECT_EQ(bar->Width(), ticker);
    EXPECT_FALSE(World().FindPath(std::string(kTicker) + "/BtnChat")->ActiveSelf());
    OnlinePorts::Chat().EnableChat(true);
    // Bar and button together are one unit wider than the ticker: with a ticker of 700 and a
    // button of 100 the bar is 601.
    EXPECT_EQ(bar->Width(), ticker + 1 - button);
    EXPECT_TRUE(World().FindPath(std::string(kTicker) + "/BtnChat")->ActiveSelf());
}

}  // namespace
}  // namespace pallamore::testing
