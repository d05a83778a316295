#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"
#include "engine/system/date_time.hpp"

namespace engine {
class Label;
class TextInput;
}  // namespace engine

namespace pallamore {

// ---- Calendar rules of the date entry ----------------------------------------------------------

// A text that is a whole number (an optional sign and decimal digits, blanks around allowed);
// empty otherwise.
std::optional<int> ParseWholeNumber(std::string_view text);
// Gregorian: divisible by 4 and not by 100, or by 400.
bool IsLeapYear(int year);
// Days of `month` in `year`; an unknown year (nullopt) counts as a common year and an unknown or
// out-of-range month as 31 days.
int DaysInMonth(std::optional<int> year, std::optional<int> month);

// The age of someone born on the date (at its midnight), at `now`: the days since then, with
// fractions, over 365 (so leap days count: 13 years to the day are a little over 13.0). None
// for a date the calendar does not have.
std::optional<double> AgeInYears(int birthYear, int birthMonth, int birthDay,
                                 const engine::LocalDateTime& now);
// The chat's age gate: an age of 13.0 or more.
bool IsOldEnoughForChat(int birthYear, int birthMonth, int birthDay,
                        const engine::LocalDateTime& now);

// ---- Dialog_DatePicker -------------------------------------------------------------------------

// The date entry "UI/Dialog_DatePicker": three text inputs "InputYear/TextEdit",
// "InputMonth/TextEdit" and "InputDay/TextEdit" (each showing its text in the label "Txt") that
// correct themselves as the player types (year 1900 to this year once its four digits are typed,
// month 1 to 12, day within the month), and "BtnOK", "BtnCancel", "BtnClose". OK reports the date,
// cancel and close report today's date with "not OK"; both close the dialog. Its depth is its
// layout's (above the HUD's panels and dialog root); it does not take the back key.
class Dialog_DatePicker : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.Dialog_DatePicker";
    static void Describe(engine::TypeBuilder<Dialog_DatePicker>& type);

    using DialogDelegate = std::function<void(bool isOk, int year, int month, int day)>;

    DialogDelegate OnDisMiss;

    static constexpr int YEAR_START = 1900;
    // The current year of the local clock, taken when the component is made.
    int YEAR_END = YEAR_START;
    static constexpr std::array<std::string_view, 12> LIST_MONTH = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::vector<int> LIST_YEAR;

    // This year, "01", "01".
    void Initialize();
    void OnOk();
    void OnCancel();
    void CloseDialog();
    void OnChangeYear();
    void OnChangeMonth();
    void OnChangeDay();

  protected:
    void OnCreate() override;
    void OnStart() override;

  private:
    // Clamps the year; a text of fewer than four characters only when `complete`.
    void CorrectYear(bool complete);
    // The field's text: the input's value (its label adds a caret while it has the focus), the
    // label's text without an input; empty when neither exists.
    std::optional<std::string> FieldText(const engine::Handle<engine::Label>& label,
                                         const engine::Handle<engine::TextInput>& input) const;
    // Shows `text` in the label and, when `changed`, stores it as the input's value (a label
    // whose input has the focus keeps showing the value with its caret).
    void Correct(engine::Handle<engine::Label>& label, engine::Handle<engine::TextInput>& input,
                 const std::string& text, bool changed);

    engine::Handle<engine::Label> _lblYear;
    engine::Handle<engine::Label> _lblMonth;
    engine::Handle<engine::Label> _lblDay;
    engine::Handle<engine::TextInput> _inputYear;
    engine::Handle<engine::TextInput> _inputMonth;
    engine::Handle<engine::TextInput> _inputDay;
    bool mClosing = false;
};

// A row of a scrolling date list: the label "DateText" and its index.
class ListItem_Date : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.ListItem_Date";
    static void Describe(engine::TypeBuilder<ListItem_Date>& type);

    void SetData(const std::string& datetext, int index);
    int index() const { return _index; }
    void index(int value) { _index = value; }

  protected:
    void OnCreate() override;

  private:
    engine::Handle<engine::Label> _lblDate;
    int _index = 0;
};

}  // namespace pallamore
