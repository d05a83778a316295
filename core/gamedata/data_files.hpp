#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pallamore {

// Where the content patcher keeps a downloaded data file: the login manager answers with the
// local path of a name from the patch list, or "" while the name is not (yet) in that list.
// The start-up services install the resolver; until then every name resolves to "".
using DataFilePathResolver = std::function<std::string(std::string_view fileName)>;
void SetDataFilePathResolver(DataFilePathResolver resolver);
std::string GetDataFileFullPath(std::string_view fileName);

// The notice shown when the data files cannot be had ("Please check your network condition and
// try again."), in the device's language (Korean or English).
struct NoticeText {
    std::string title;
    std::string message;
};
NoticeText NetworkNotice();

// Shows the one-button notice of a missing game-data file; dismissing it quits the application.
// Installed by the interface; without one only the engine log gets the text.
using MissingDataDialog = std::function<void(const std::string& title, const std::string& message)>;
void SetMissingDataDialog(MissingDataDialog dialog);
void ShowMissingDataDialog(const std::string& title, const std::string& message);

}  // namespace pallamore
