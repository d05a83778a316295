/*
 * Holds two replaceable callbacks, one that finds downloaded data files and one that shows a
 * missing-file notice, and gives callers plain functions that work before either is installed.
 */
#include "core/gamedata/data_files.hpp"

#include "engine/system/log.hpp"
#include "engine/system/platform_info.hpp"

namespace pallamore {
namespace {
// A local static is built on first use, so installing a callback does not depend on the
// initialization order of other sources.
DataFilePathResolver& Resolver() {
    static DataFilePathResolver resolver;
    return resolver;
}
MissingDataDialog& Dialog() {
    static MissingDataDialog dialog;
    return dialog;
}
}  // namespace

void SetDataFilePathResolver(DataFilePathResolver resolver) {
    Resolver() = std::move(resolver);
}

std::string GetDataFileFullPath(std::string_view fileName) {
    return Resolver() ? Resolver()(fileName) : std::string();
}

NoticeText NetworkNotice() {
    if (engine::CurrentSystemLanguage() == engine::SystemLanguage::Korean) {
        return {"알림", "네트워크 연결을 확인 후 다시 실행해 주세요."};
    }
    return {"Notice", "Please check your network condition and try again."};
}

void SetMissingDataDialog(MissingDataDialog dialog) {
    Dialog() = std::move(dialog);
}

void ShowMissingDataDialog(const std::string& title, const std::string& message) {
    // The log gets the text first, whether or not a dialog is installed.
    engine::LogError(title + ": " + message);
    if (Dialog()) {
        Dialog()(title, message);
    }
}

}  // namespace pallamore
