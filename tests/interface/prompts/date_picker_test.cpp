// The date entry: its corrections while typing, what OK and cancel report, the back key, and
// the age rule of the chat's age gate.
#include "interface/prompts/date_picker.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "engine/ui/controls.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "tests/interface/tutorial/game_fixture.hpp"

namespace pallamore {
namespace {

// A missing year gives February 28 days, and a missing month gives 31, so a half-filled date still
// has an upper limit for its day. 1900 divides by 100 but not by 400 and is no leap year, while
// 2000 divides by 400 and is one.
TEST(CalendarRules, DaysInMonthAndLeapYears) {
    struct Case {
        std::optional<int> year, month;
        int days;
    };
    const Case cases[] = {
        {2000, 2, 29},
        {1900, 2, 28},
        {2024, 2, 29},
        {2026, 2, 28},
        {std::nullopt, 2, 28},
        {2026, 1, 31},
        {2026, 4, 30},
        {2026, 7, 31},
        {2026, 8, 31},
        {2026, 9, 30},
        {2026, 11, 30},
        {2026, 12, 31},
        {2026, std::nullopt, 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DaysInMonth(c.year, c.month), c.days)
            << c.year.value_or(-1) << "-" << c.month.value_or(-1);
    }
    // Blanks around the number are ignored and a minus sign is read. Trailing letters reject the
    // whole text, so "1a" gives no value instead of 1.
    EXPECT_EQ(ParseWholeNumber(" 12 "), 12);
    EXPECT_EQ(ParseWholeNumber("-3"), -3);
    EXPECT_FALSE(ParseWholeNumber(""));
    EXPECT_FALSE(ParseWholeNumber("1a"));
}

// Age is elapsed days divided by 365, with no regard to leap years. 13 x 365 is 4745 days, which
// passes at ten in the morning. One day less is 4744 days and ten hours, about 12.998, and is
// refused.
TEST(CalendarRules, AgeGateCountsDaysOverThreeHundredSixtyFive) {
    // The fixture's clock: 2026-12-27 10:00. Birth dates count from their midnight.
    const engine::LocalDateTime now = *engine::LocalDateTime::FromFields(2026, 12, 27, 10);
    const engine::LocalDateTime today = *engine::LocalDateTime::FromFields(2026, 12, 27);
    // Steps back from midnight and not from now, so that the result is itself a midnight, as a
    // birth date is.
    const auto daysBefore = [&](std::int64_t days) { return today.AddSeconds(-days * 86400); };
    struct Case {
        engine::LocalDateTime birth;
        bool eligible;
        const char* what;
    };
    const Case cases[] = {
        {daysBefore(13 * 365), true, "exactly 13 x 365 days ago (30 December 2013)"},
        {daysBefore(13 * 365 - 1), false, "one day less"},
        // 13 calendar years hold three leap days: more than 13.0 by the rule.
        {*engine::LocalDateTime::FromFields(2013, 12, 27), true, "13 years to the day"},
        {*engine::LocalDateTime::FromFields(1900, 1, 1), true, "the first year the picker takes"},
        {today, false, "born today"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsOldEnoughForChat(c.birth.Year(), c.birth.Month(), c.birth.Day(), now),
                  c.eligible)
            << c.what;
    }
    // 13 x 365 days and the ten hours of the day so far.
    EXPECT_DOUBLE_EQ(*AgeInYears(2013, 12, 30, now), (13.0 * 365 + 10.0 / 24) / 365.0);
    // A date that does not exist has no age, and the gate treats that as not old enough.
    EXPECT_FALSE(AgeInYears(2013, 2, 30, now).has_value());
    EXPECT_FALSE(IsOldEnoughForChat(2013, 2, 30, now));
}

// Each test starts with the picker open and its callback adding to reports. Closing the dialog
// leaves the reports readable, so the tests check them after it has gone.
class DatePickerTest : public testing::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        Open(Finished);
        engine::GameObject* dialog =
            ResourceManager::instance().LoadAndInstantiate("UI/Dialog_DatePicker", DialogRoot());
        ASSERT_NE(dialog, nullptr);
        picker = dialog->GetComponent<Dialog_DatePicker>();
        ASSERT_NE(picker, nullptr);
        picker->Initialize();
        // Adds to the list instead of keeping the last answer, so a test can tell one report from
        // none or from two.
        picker->OnDisMiss = [this](bool ok, int y, int m, int d) {
            reports.emplace_back(ok, y, m, d);
        };
        Frames();
    }
    // Reads the drawn label and not the input's value. While the field has the focus the text
    // therefore ends with the caret.
    std::string Field(std::string_view name) {
        return Text("UI Root/RootDialog/Dialog_DatePicker/" + std::string(name) + "/TextEdit/Txt");
    }
    // Replaces the field's text as typing would.
    void Type(std::string_view name, const std::string& text) {
        auto* input =
            Path("UI Root/RootDialog/Dialog_DatePicker/" + std::string(name) + "/TextEdit")
                ->GetComponent<engine::TextInput>();
        // Sets the value without giving the field the focus, so the label read afterwards has no
        // caret.
        input->SetValue(text);
    }
    // Belongs to the dialog and must not be used once that has closed. A test that opens another
    // dialog has to set it again.
    Dialog_DatePicker* picker = nullptr;
    std::vector<std::tuple<bool, int, int, int>> reports;
};

// Only the year follows the clock, which stands at 27 December 2026. Month and day start at 01.
TEST_F(DatePickerTest, StartsAtTheFirstOfJanuaryOfThisYear) {
    EXPECT_EQ(Field("InputYear"), "2026");
    EXPECT_EQ(Field("InputMonth"), "01");
    EXPECT_EQ(Field("InputDay"), "01");
    EXPECT_EQ(picker->LIST_YEAR.front(), 1900);
    EXPECT_EQ(picker->LIST_YEAR.back(), 2026);
    Shot("dialog_date_picker");
}

// The cases share one dialog and depend on their order. Month 2 of 2026 cuts day 31 to 28, year
// 2000 then lets 29 stand, and year 1900 takes it away again.
TEST_F(DatePickerTest, FieldsCorrectThemselves) {
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"InputMonth", "13", "12"},    {"InputMonth", "0", "01"},     {"InputMonth", "2", "02"},
        {"InputDay", "31", "28"},      {"InputYear", "1850", "1900"}, {"InputYear", "3000", "2026"},
        {"InputYear", "19", "19"},  // a year is corrected once its four digits are there
        {"InputYear", "2000", "2000"}, {"InputDay", "29", "29"},      {"InputYear", "1900", "1900"},
    };
    for (const Case& c : cases) {
        Type(c.field, c.typed);
        EXPECT_EQ(Field(c.field), c.shown) << c.field << " " << c.typed;
    }
    // Nothing was typed into the day since it took 29. The change of year alone corrected it.
    EXPECT_EQ(Field("InputDay"), "28") << "29 February 1900 does not exist";
    Type("InputMonth", "02");
    Type("InputDay", "30");
    EXPECT_EQ(Field("InputDay"), "28");
}

// As a player types: a tap gives the field the focus (its label then shows a caret after the
// text), the keyboard edits it, and OK is tapped while the field still has the focus.
TEST_F(DatePickerTest, FieldsTypedWithTheFocusCorrectThemselvesAndOkReportsThem) {
    const std::string root = "UI Root/RootDialog/Dialog_DatePicker/";
    // Sends one backspace for each character already in the field, then the new text. The count
    // must match what is shown: two for "01", four for "2026".
    auto typeInto = [&](const char* field, int erase, const std::string& text) {
        ASSERT_FALSE(Tap(root + field + "/TextEdit").blocked) << field;
        ASSERT_TRUE(
            Path(root + field + "/TextEdit")->GetComponent<engine::TextInput>()->IsSelected());
        ASSERT_TRUE(
            engine::UiTesting::TypeText(*mWorld, root + field + "/TextEdit",
                                        std::string(static_cast<std::size_t>(erase), '\b') + text));
        Frames();
    };
    typeInto("InputMonth", 2, "13");
    EXPECT_EQ(Field("InputMonth"), "12" + std::string(engine::TextInput::kCaret))
        << "corrected while it has the focus";
    typeInto("InputDay", 2, "31");
    // The year is typed last so that it is the field still holding the focus when OK is tapped.
    typeInto("InputYear", 4, "2000");
    Tap(root + "BtnOK");
    Frames();
    ASSERT_EQ(reports.size(), 1u) << "OK with the year field still focused";
    EXPECT_EQ(reports[0], std::make_tuple(true, 2000, 12, 31));
    EXPECT_EQ(Dialog("Dialog_DatePicker"), nullptr);
}

TEST_F(DatePickerTest, OkReportsTheDateAndCloses) {
    // Year and month go in before the day. With February 2026 in the fields, 29 would be cut to 28
    // before the leap year arrived.
    Type("InputYear", "2000");
    Type("InputMonth", "2");
    Type("InputDay", "29");
    Tap("UI Root/RootDialog/Dialog_DatePicker/BtnOK");
    Frames();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_tuple(true, 2000, 2, 29));
    EXPECT_EQ(Dialog("Dialog_DatePicker"), nullptr);
}

TEST_F(DatePickerTest, PartialYearIsCorrectedAtOk) {
    Type("InputYear", "19");
    // The report is made inside the call, so it can be read without stepping a frame. "19" is left
    // alone while typing and is raised here to 1900, the lowest year allowed.
    picker->OnOk();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(std::get<1>(reports[0]), 1900);
}

// A missing day is neither filled in nor reported: OK does nothing until the field has a value.
TEST_F(DatePickerTest, EmptyFieldKeepsTheDialogOpenOnOk) {
    Type("InputDay", "");
    EXPECT_EQ(Field("InputDay"), "") << "no correction of an empty field";
    picker->OnOk();
    Frames();
    EXPECT_TRUE(reports.empty());
    EXPECT_NE(Dialog("Dialog_DatePicker"), nullptr);
}

// The reported date is the clock's today, 27 December, and not the 1 January the fields show. The
// false flag is what tells the receiver that no date was chosen.
TEST_F(DatePickerTest, CancelAndCloseReportTodayNotOk) {
    for (const char* button : {"BtnCancel", "BtnClose"}) {
        SCOPED_TRACE(button);
        // The first button closed the dialog, so the second round needs a new one with its own
        // callback.
        if (Dialog("Dialog_DatePicker") == nullptr) {
            engine::GameObject* dialog = ResourceManager::instance().LoadAndInstantiate(
                "UI/Dialog_DatePicker", DialogRoot());
            picker = dialog->GetComponent<Dialog_DatePicker>();
            picker->OnDisMiss = [this](bool ok, int y, int m, int d) {
                reports.emplace_back(ok, y, m, d);
            };
            Frames();
        }
        // Drops the first round's report, so that the count below covers this button alone.
        reports.clear();
        Tap("UI Root/RootDialog/Dialog_DatePicker/" + std::string(button));
        Frames();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], std::make_tuple(false, 2026, 12, 27));
        EXPECT_EQ(Dialog("Dialog_DatePicker"), nullptr);
    }
}

// The picker keeps its layout's depth, which lies above every panel of the HUD (the chat switch
// can open it over an open menu panel), and the back key leaves it alone.
TEST_F(DatePickerTest, LiesAboveTheHudAndLeavesTheBackKeyAlone) {
    const int depth = Dialog("Dialog_DatePicker")->GetComponent<engine::Panel>()->Depth();
    for (const char* panel :
         {"UI Root/TopBar", "UI Root/BottomMenu", "UI Root/RootDialog", "UI Root/MenuPanel_Food",
          "UI Root/MenuPanel_Chef", "UI Root/MenuPanel_Skill", "UI Root/MenuPanel_Store",
          "UI Root/MenuPanel_Quest", "UI Root/MenuPanel_Shop"}) {
        // Strictly greater, since an equal depth would not settle which of the two lies on top.
        EXPECT_GT(depth, Path(panel)->GetComponent<engine::Panel>()->Depth()) << panel;
    }
    Back();
    Frames(2);
    EXPECT_TRUE(reports.empty());
    EXPECT_NE(Dialog("Dialog_DatePicker"), nullptr);
    EXPECT_EQ(Dialog("Dialog_Select3"), nullptr) << "nor does the HUD open its quit question";
    // Over an open menu panel its buttons take the touches.
    Hud()->OnBtnStore();
    Frames();
    ASSERT_TRUE(Active("UI Root/MenuPanel_Store"));
    // The hit path names the widget that received the touch. If the store panel lay over the
    // button, its own path would appear here.
    const auto tap = Tap("UI Root/RootDialog/Dialog_DatePicker/BtnOK");
    EXPECT_EQ(tap.hitPath, "UI Root/RootDialog/Dialog_DatePicker/BtnOK");
    Frames();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(std::get<0>(reports[0]));
}

}  // namespace
}  // namespace pallamore
