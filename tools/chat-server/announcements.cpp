/*
 * Decides whether a chat line is one of the game's own announcements, filled in with the sender's
 * name and known texts. Loading sorts the string table entries into forms and filler texts by the
 * key their uid has in the game data; the constructor parses the forms into literals and
 * placeholders and keeps the usable fillers. Matching then walks a form's segments along the line,
 * going back where a filler could end in several places.
 */
#include "tools/chat-server/announcements.hpp"

#include <algorithm>
#include <map>
#include <span>

#include "data/codec/serializer.hpp"
#include "data/records/game_data.hpp"
#include "online/content/content_host.hpp"

namespace pallamore::chatserver {

namespace {

// Texts that may fill a placeholder: one line of the game's own, without placeholders.
constexpr std::size_t kLongestFiller = 160;
// The size limit also bounds how many lengths MatchFrom tries for one placeholder, since
// mLongestText comes from the texts kept here.
bool UsableFiller(std::string_view text) {
    return !text.empty() && text.size() <= kLongestFiller &&
           text.find_first_of("{}\r\n") == std::string_view::npos;
}

// At most nine digits, so the index Parse builds from them stays below 1,000,000,000 and cannot
// overflow. Signs and separators are refused: "1,000" is not a number here.
bool IsNumber(std::string_view text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

AnnouncementForms::AnnouncementForms(const std::vector<std::string>& forms,
                                     std::unordered_set<std::string> texts) {
    for (const std::string& text : texts) {
        if (UsableFiller(text)) {
            mLongestText = std::max(mLongestText, text.size());
            mTexts.insert(text);
        }
    }
    for (const std::string& form : forms) {
        Form parsed = Parse(form);
        // Parse gives an empty form for a pattern without {0}. It must not be kept, as MatchFrom
        // would accept an empty line for it.
        if (!parsed.empty() && std::find(mForms.begin(), mForms.end(), parsed) == mForms.end()) {
            mForms.push_back(std::move(parsed));
        }
    }
}

Expected<AnnouncementForms> AnnouncementForms::Load(const std::filesystem::path& folder) {
    using Result = Expected<AnnouncementForms>;
    auto files = CollectDataFiles(folder);
    if (!files) {
        return Result::Failure(files.Error());
    }
    std::map<std::uint32_t, bool> formUids;  // uid -> is an announcement key
    // String tables carry only uids, so they wait here until the keys are known, whatever the
    // order of the files. The pointers stay valid because `files` outlives them unchanged.
    std::vector<const HostFile*> tables;
    for (const HostFile& file : *files) {
        if (file.name.starts_with("string.") && file.name != "string_forbidden.pb") {
            tables.push_back(&file);
        } else if (!file.name.starts_with("string")) {
            auto data = DecodeRecord<MsgGameData>(std::span<const std::uint8_t>(file.bytes));
            if (!data) {
                return Result::Failure(file.name + ": " + data.Error());
            }
            for (const MsgUid& uid : data->uids) {
                formUids[uid.uid] = uid.str_uid.Str().starts_with(kKeyPrefix);
            }
        }
    }
    if (tables.empty()) {
        return Result::Failure(folder.string() + " holds no string table");
    }
    std::vector<std::string> forms;
    std::unordered_set<std::string> texts;
    for (const HostFile* table : tables) {
        auto strings = DecodeRecord<MsgGameString>(std::span<const std::uint8_t>(table->bytes));
        if (!strings) {
            return Result::Failure(table->name + ": " + strings.Error());
        }
        for (const MsgLocalizedString& entry : strings->strings) {
            auto uid = formUids.find(entry.uid);
            // An entry whose uid has no known key counts as filler text, not as a form.
            if (uid != formUids.end() && uid->second) {
                forms.push_back(entry.text.Str());
            } else {
                texts.insert(entry.text.Str());
            }
        }
    }
    return AnnouncementForms(forms, std::move(texts));
}

// The game's placeholder syntax: "{N}" stands for its N-th value, "{{" and "}}" for braces.
AnnouncementForms::Form AnnouncementForms::Parse(std::string_view pattern) {
    Form form;
    std::string literal;
    auto flush = [&] {
        if (!literal.empty()) {
            form.emplace_back(std::move(literal));
            literal.clear();
        }
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Doubled braces are tested before placeholders, so "{{0}}" becomes the literal text "{0}"
        // and not the sender's name.
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            literal += c;
            ++i;
            continue;
        }
        if (c == '{') {
            const std::size_t close = pattern.find('}', i);
            const std::string_view inner =
                close == std::string_view::npos ? "" : pattern.substr(i + 1, close - i - 1);
            // Other text in braces, or a brace that is never closed, stays literal: "{x}" matches
            // only "{x}".
            if (IsNumber(inner)) {
                flush();
                std::size_t index = 0;
                for (char d : inner) {
                    index = index * 10 + static_cast<std::size_t>(d - '0');
                }
                form.emplace_back(Placeholder{index});
                i = close;
                continue;
            }
        }
        literal += c;
    }
    flush();
    // A form must name its sender: one without {0} could speak for anybody.
    const bool namesSender = std::any_of(form.begin(), form.end(), [](const Segment& s) {
        return std::holds_alternative<Placeholder>(s) && std::get<Placeholder>(s).index == 0;
    });
    return namesSender ? form : Form{};
}

bool AnnouncementForms::IsFiller(std::string_view text) const {
    return IsNumber(text) || mTexts.contains(std::string(text));
}

bool AnnouncementForms::Matches(std::string_view line, std::string_view sender) const {
    // With an empty name {0} would match nothing at all, and the line would no longer name its
    // sender.
    if (sender.empty()) {
        return false;
    }
    for (const Form& form : mForms) {
        // Positions already known not to match, per segment: the search never repeats itself.
        std::unordered_set<std::size_t> failed;
        if (MatchFrom(form, 0, 0, line, sender, failed)) {
            return true;
        }
    }
    return false;
}

bool AnnouncementForms::MatchFrom(const Form& form, std::size_t segment, std::size_t at,
                                  std::string_view line, std::string_view sender,
                                  std::unordered_set<std::size_t>& failed) const {
    if (segment == form.size()) {
        return at == line.size();
    }
    // One number for each pair of segment and position; `at` runs from 0 to line.size(), hence the
    // +1. In a line of 20 bytes, segment 2 at position 5 gives 2 * 21 + 5 = 47.
    const std::size_t key = segment * (line.size() + 1) + at;
    if (failed.contains(key)) {
        return false;
    }
    bool matched = false;
    const Segment& current = form[segment];
    if (const auto* literal = std::get_if<std::string>(&current)) {
        matched = line.substr(at).starts_with(*literal) &&
                  MatchFrom(form, segment + 1, at + literal->size(), line, sender, failed);
    } else if (std::get<Placeholder>(current).index == 0) {
        matched = line.substr(at).starts_with(sender) &&
                  MatchFrom(form, segment + 1, at + sender.size(), line, sender, failed);
    } else {
        // The 9 is the longest number IsNumber accepts, so numbers still fit when the known texts
        // are shorter.
        const std::size_t longest =
            std::min(line.size() - at, std::max(mLongestText, std::size_t{9}));
        const std::string* next =
            segment + 1 < form.size() ? std::get_if<std::string>(&form[segment + 1]) : nullptr;
        // The last placeholder must take the whole rest of the line; a rest longer than `longest`
        // fails without a lookup.
        if (segment + 1 == form.size()) {
            matched = longest == line.size() - at && IsFiller(line.substr(at)) &&
                      MatchFrom(form, segment + 1, line.size(), line, sender, failed);
        } else {
            // The filler ends where the next literal starts (or anywhere before another
            // placeholder).
            for (std::size_t length = 1; length <= longest && !matched; ++length) {
                // Searching from `at + length` keeps the filler non-empty and moves past the end
                // tried before. For "{0} in {1}!" and "Ann in Foo!!" from Ann, {1} starts at 7 and
                // the first "!" is at 10, so "Foo" is tried; one "!" is then left over, and the
                // next round tries "Foo!".
                if (next != nullptr) {
                    const std::size_t found = line.find(*next, at + length);
                    if (found == std::string_view::npos || found - at > longest) {
                        break;
                    }
                    length = found - at;
                }
                matched = IsFiller(line.substr(at, length)) &&
                          MatchFrom(form, segment + 1, at + length, line, sender, failed);
            }
        }
    }
    if (!matched) {
        failed.insert(key);
    }
    return matched;
}

}  // namespace pallamore::chatserver
