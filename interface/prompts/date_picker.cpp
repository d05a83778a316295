/*
 * Reads a typed date as three numbers, keeps each within the calendar, and works out an age from a
 * date. In the dialog, a change callback parses its field, clamps the number and writes it back; a
 * corrected year or month leads on to the day check, since the length of the month depends on
 * both. The label and input handles found in OnCreate are shared by all these steps, and OnStart
 * hooks the callbacks to them, so creation has to come first. OK corrects the year once more,
 * passes the numbers to OnDisMiss and destroys the owner.
 */
#include "interface/prompts/date_picker.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "engine/scene/game_object.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/clock.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widget.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {
namespace {

// Pads to at least two digits: 7 gives "07", 12 stays "12". Sixteen bytes hold any 32-bit int with
// its sign and terminator.
std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

engine::LocalDateTime Today() {
    return engine::DefaultClock().Now();
}

}  // namespace

std::optional<int> ParseWholeNumber(std::string_view text) {
    // The cast is needed because std::isspace is undefined for negative values, which bytes of
    // non-ASCII text become where char is signed.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.remove_suffix(1);
    }
    // std::from_chars takes a minus sign but rejects a plus, so the plus is dropped by hand.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: from_chars stops at the first non-digit without an error, so "12a"
    // would pass as 12, while a number too large for int is reported through the error code.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// 1900 is a common year because 100 divides it and 400 does not; 2000 is a leap year through the
// last test.
bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(std::optional<int> year, std::optional<int> month) {
    // An unknown month gets the longest length, so a day of 31 is not cut before the month can be
    // read.
    if (!month || *month < 1 || *month > 12) {
        return 31;
    }
    if (*month == 2) {
        return year && IsLeapYear(*year) ? 29 : 28;
    }
    // Up to July the odd months have 31 days, from August on the even ones: 7 and 8 both give 31,
    // 9 gives 30.
    if (*month <= 7) {
        return *month % 2 == 1 ? 31 : 30;
    }
    return *month % 2 == 0 ? 31 : 30;
}

std::optional<double> AgeInYears(int birthYear, int birthMonth, int birthDay,
                                 const engine::LocalDateTime& now) {
    const auto birth = engine::LocalDateTime::FromFields(birthYear, birthMonth, birthDay);
    if (!birth) {
        return std::nullopt;
    }
    // The conversion to double comes before the division, so the part of a day already passed is
    // kept.
    const double days = static_cast<double>(now.SecondsSince(*birth)) / 86400.0;
    // Thirteen years with three leap days are 4748 days, which gives about 13.008.
    return days / 365.0;
}

bool IsOldEnoughForChat(int birthYear, int birthMonth, int birthDay,
                        const engine::LocalDateTime& now) {
    const std::optional<double> age = AgeInYears(birthYear, birthMonth, birthDay, now);
    // A date without an age fails the gate; has_value has to be tested before the value is read.
    return age.has_value() && *age >= 13.0;
}

// ---- Dialog_DatePicker -------------------------------------------------------------------------

void Dialog_DatePicker::Describe(engine::TypeBuilder<Dialog_DatePicker>& type) {
    // OnCreate passes "OnOk" and "OnCancel" to the buttons as text, so a renamed method has to be
    // changed in both places.
    type.Method("OnOk", &Dialog_DatePicker::OnOk)
        .Method("OnCancel", &Dialog_DatePicker::OnCancel)
        .Method("CloseDialog", &Dialog_DatePicker::CloseDialog)
        .Method("OnChangeYear", &Dialog_DatePicker::OnChangeYear)
        .Method("OnChangeMonth", &Dialog_DatePicker::OnChangeMonth)
        .Method("OnChangeDay", &Dialog_DatePicker::OnChangeDay);
}

void Dialog_DatePicker::OnCreate() {
    // CorrectYear uses this as its upper limit and OnStart as the end of LIST_YEAR, so it is set
    // before either runs.
    YEAR_END = Today().Year();
    ComponentExtensions::SetBtnHandler(*this, "BtnOK", "OnOk");
    ComponentExtensions::SetBtnHandler(*this, "BtnCancel", "OnCancel");
    ComponentExtensions::SetBtnHandler(*this, "BtnClose", "OnCancel");
    const engine::GameObject& self = Owner();
    // Looks up one field by path, for example "InputYear/TextEdit/Txt" for the label. A missing
    // child leaves its handle untouched, which is why the later methods test each handle before
    // use.
    auto find = [&](std::string_view field, engine::Handle<engine::Label>& label,
                    engine::Handle<engine::TextInput>& input) {
        const std::string base = std::string(field) + "/TextEdit";
        if (engine::GameObject* txt = self.FindChild(base + "/Txt")) {
            label = txt->GetComponent<engine::Label>();
        }
        if (engine::GameObject* edit = self.FindChild(base)) {
            input = edit->GetComponent<engine::TextInput>();
        }
    };
    find("InputYear", _lblYear, _inputYear);
    find("InputMonth", _lblMonth, _inputMonth);
    find("InputDay", _lblDay, _inputDay);
}

void Dialog_DatePicker::OnStart() {
    // The depth is the layout's own, above the HUD's panels and dialog root (the picker opens
    // while no other dialog shows). The back key is not taken: Cancel and X close it.
    engine::Handle<Dialog_DatePicker> self(this);
    // The member pointer lets one helper bind all three fields, each to its own correction method.
    auto bind = [&](engine::Handle<engine::TextInput>& input, void (Dialog_DatePicker::*change)()) {
        if (engine::TextInput* edit = input.Get()) {
            // The callback keeps a handle instead of `this` and resolves it on each change, so a
            // notification that finds no dialog does nothing.
            edit->AddChangeCallback([self, change](const std::string&) {
                if (Dialog_DatePicker* picker = self.Get()) {
                    (picker->*change)();
                }
            });
        }
    };
    bind(_inputYear, &Dialog_DatePicker::OnChangeYear);
    bind(_inputMonth, &Dialog_DatePicker::OnChangeMonth);
    bind(_inputDay, &Dialog_DatePicker::OnChangeDay);
    // Cleared first so that the years do not pile up if this runs again; both ends of the range
    // are included.
    LIST_YEAR.clear();
    for (int year = YEAR_START; year <= YEAR_END; ++year) {
        LIST_YEAR.push_back(year);
    }
}

void Dialog_DatePicker::Initialize() {
    auto put = [](engine::Handle<engine::Label>& label, engine::Handle<engine::TextInput>& input,
                  const std::string& text) {
        engine::Label* shown = label.Get();
        engine::TextInput* edit = input.Get();
        // A field is filled only when both its parts exist, so label and input cannot start out
        // with different texts.
        if (shown == nullptr || edit == nullptr) {
            return;
        }
        shown->SetText(text);
        edit->SetValue(shown->Text());
    };
    put(_lblYear, _inputYear, std::to_string(Today().Year()));
    put(_lblMonth, _inputMonth, "01");
    put(_lblDay, _inputDay, "01");
}

std::optional<std::string> Dialog_DatePicker::FieldText(
    const engine::Handle<engine::Label>& label,
    const engine::Handle<engine::TextInput>& input) const {
    // The input's value is what was typed: the label shows it too, with a caret after it while
    // the field has the focus.
    if (const engine::TextInput* edit = input.Get()) {
        return edit->Value();
    }
    if (const engine::Label* shown = label.Get()) {
        return shown->Text();
    }
    // Callers can tell an absent field from an empty one: OnOk replaces the first with today's
    // number but refuses the second.
    return std::nullopt;
}

void Dialog_DatePicker::Correct(engine::Handle<engine::Label>& label,
                                engine::Handle<engine::TextInput>& input, const std::string& text,
                                bool changed) {
    engine::TextInput* edit = input.Get();
    // A month typed as 13 arrives here as "12" with `changed` set, and the input is rewritten. A
    // month typed as 5 arrives as "05" without it: the input keeps "5" and only an unfocused label
    // is padded. Since SetValue notifies again, the second pass finds a number in range and ends
    // the chain.
    if (changed && edit != nullptr) {
        edit->SetValue(text);  // the input shows its new value in the label
        return;
    }
    // A field with the focus keeps its caret; its value reads the same number.
    engine::Label* shown = label.Get();
    if (shown != nullptr && (edit == nullptr || !edit->IsSelected())) {
        shown->SetText(text);
    }
}

void Dialog_DatePicker::OnChangeYear() {
    // The text may still be incomplete here, so short years are left alone.
    CorrectYear(false);
}

void Dialog_DatePicker::CorrectYear(bool complete) {
    if (_lblYear.Get() == nullptr) {
        return;
    }
    const std::string text = FieldText(_lblYear, _inputYear).value_or("");
    const std::optional<int> year = ParseWholeNumber(text);
    // Text that is not a number stays as typed, and the day is not checked again.
    if (!year) {
        return;
    }
    // A year being typed digit by digit is corrected once it has all four digits (or at OK):
    // its first digit alone would otherwise become 1900 at once.
    if (!complete && text.size() < 4) {
        return;
    }
    // With a lower limit of 1900, 1850 becomes 1900; the comparison in the next call tells Correct
    // whether the input itself must change.
    const int clamped = std::clamp(*year, YEAR_START, YEAR_END);
    Correct(_lblYear, _inputYear, std::to_string(clamped), clamped != *year);
    // A new year can shorten February: 29 February 2020 changed to 2019 has to become the 28th.
    OnChangeDay();
}

void Dialog_DatePicker::OnChangeMonth() {
    if (_lblMonth.Get() == nullptr) {
        return;
    }
    if (const std::optional<int> month =
            ParseWholeNumber(FieldText(_lblMonth, _inputMonth).value_or(""))) {
        const int clamped = std::clamp(*month, 1, 12);
        Correct(_lblMonth, _inputMonth, TwoDigits(clamped), clamped != *month);
    }
    // Runs even when the month is unreadable; the day is then held to 31.
    OnChangeDay();
}

void Dialog_DatePicker::OnChangeDay() {
    if (_lblDay.Get() == nullptr) {
        return;
    }
    // An absent field and an unreadable text both come out as nullopt, which DaysInMonth accepts
    // for year and month.
    auto number = [&](const engine::Handle<engine::Label>& label,
                      const engine::Handle<engine::TextInput>& input) -> std::optional<int> {
        const std::optional<std::string> text = FieldText(label, input);
        return text ? ParseWholeNumber(*text) : std::nullopt;
    };
    // Year and month are read afresh from their fields, so day 31 with month 04 is cut to 30
    // whichever field changed last.
    const int length = DaysInMonth(number(_lblYear, _inputYear), number(_lblMonth, _inputMonth));
    const std::optional<int> day = number(_lblDay, _inputDay);
    if (!day) {
        return;
    }
    const int clamped = std::clamp(*day, 1, length);
    Correct(_lblDay, _inputDay, TwoDigits(clamped), clamped != *day);
}

void Dialog_DatePicker::OnOk() {
    // CloseDialog sets the flag, so another press before the object is gone does not report a
    // second time.
    if (mClosing) {
        return;
    }
    // Has to run before the fields are read: a short year such as 87 is clamped to 1900 here, and
    // the day is checked against the result.
    CorrectYear(true);
    if (OnDisMiss) {
        const engine::LocalDateTime today = Today();
        auto read = [&](const engine::Handle<engine::Label>& label,
                        const engine::Handle<engine::TextInput>& input,
                        int fallback) -> std::optional<int> {
            const std::optional<std::string> text = FieldText(label, input);
            return text ? ParseWholeNumber(*text) : std::optional<int>(fallback);
        };
        const auto year = read(_lblYear, _inputYear, today.Year());
        const auto month = read(_lblMonth, _inputMonth, today.Month());
        const auto day = read(_lblDay, _inputDay, today.Day());
        // One unreadable field stops the report and leaves the dialog open, so the player can
        // still correct it.
        if (!year || !month || !day) {
            return;
        }
        // The copy keeps the function alive while it runs, even if it replaces or clears
        // OnDisMiss. This component is used again afterwards, so the callback must not delete it.
        DialogDelegate callback = OnDisMiss;
        callback(true, *year, *month, *day);
    }
    CloseDialog();
}

void Dialog_DatePicker::OnCancel() {
    if (mClosing) {
        return;
    }
    if (OnDisMiss) {
        // The typed fields are ignored here; the receiver has to look at the first argument to
        // tell this date from a chosen one.
        const engine::LocalDateTime today = Today();
        DialogDelegate callback = OnDisMiss;
        callback(false, today.Year(), today.Month(), today.Day());
    }
    CloseDialog();
}

void Dialog_DatePicker::CloseDialog() {
    // Set before the destruction is requested, so that OnOk and OnCancel turn away later calls.
    mClosing = true;
    Owner().Destroy();
}

// ---- ListItem_Date -----------------------------------------------------------------------------

void ListItem_Date::Describe(engine::TypeBuilder<ListItem_Date>& type) {
    (void)type;
}

void ListItem_Date::OnCreate() {
    if (engine::GameObject* text = Owner().FindChild("DateText")) {
        _lblDate = text->GetComponent<engine::Label>();
    }
}

// The index is stored even when the row has no label to show the text.
void ListItem_Date::SetData(const std::string& datetext, int index) {
    if (engine::Label* label = _lblDate.Get()) {
        label->SetText(datetext);
    }
    _index = index;
}

}  // namespace pallamore
