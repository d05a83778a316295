#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "base/status.hpp"

namespace pallamore::chatserver {

// The announcements the game itself sends: the texts of its string tables under the keys
// "str.system.msg.*" (a region bought, a floor built, a hidden recipe found). In a form, {0} is
// the sender's chat name; every other placeholder is a number or another text of the same
// tables (a region's title, a restaurant's name). A line is relayed as an announcement only
// when it is one of these forms filled in so.
class AnnouncementForms {
  public:
    AnnouncementForms() = default;
    // `forms` in the game's placeholder syntax ("{0} has arrived in {1}!", "{{" for "{");
    // `texts`: what the other placeholders may stand for besides numbers.
    AnnouncementForms(const std::vector<std::string>& forms, std::unordered_set<std::string> texts);

    // The forms of the game's data files in `folder` (the game data and every
    // "string.<lang>.pb"): a build's assets/CommonData or a content host's files/.
    static Expected<AnnouncementForms> Load(const std::filesystem::path& folder);

    bool Matches(std::string_view line, std::string_view sender) const;
    std::size_t FormCount() const { return mForms.size(); }

    // The key prefix of the announcement texts.
    static constexpr std::string_view kKeyPrefix = "str.system.msg.";

  private:
    struct Placeholder {
        std::size_t index = 0;
        bool operator==(const Placeholder&) const = default;
    };
    using Segment = std::variant<std::string, Placeholder>;
    using Form = std::vector<Segment>;

    static Form Parse(std::string_view pattern);
    bool MatchFrom(const Form& form, std::size_t segment, std::size_t at, std::string_view line,
                   std::string_view sender, std::unordered_set<std::size_t>& failed) const;
    bool IsFiller(std::string_view text) const;

    std::vector<Form> mForms;
    std::unordered_set<std::string> mTexts;
    std::size_t mLongestText = 0;
};

}  // namespace pallamore::chatserver
