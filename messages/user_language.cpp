/*
 * Ties one gettext domain to a folder of translations, then looks up each message's source text
 * there as it is rendered.
 */
#include "user_language.h"

#include <clocale>
#include <libintl.h>

namespace messages {

namespace {

constexpr const char *kDomain = "slogofon";

std::filesystem::path besideTheProgram()
{
    // Passing an error code keeps both filesystem calls from throwing; if the link cannot be read,
    // the folder is empty and the paths become relative to the working directory.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = program.parent_path();
    // For a program in /usr/bin this gives /usr/share/locale.
    std::filesystem::path installed = (folder / ".." / "share" / "locale").lexically_normal();
    // The Russian catalogue alone decides whether the installed folder is taken.
    if (std::filesystem::exists(installed / "ru" / "LC_MESSAGES" / "slogofon.mo", error))
        return installed;
    return folder / "locale";
}

} // namespace

void followUserLanguage(const std::optional<std::filesystem::path> &folder)
{
    std::setlocale(LC_ALL, "");
    bindtextdomain(kDomain, (folder ? *folder : besideTheProgram()).c_str());
    // Our output is UTF-8 whatever the locale's character set.
    bind_textdomain_codeset(kDomain, "UTF-8");
}

std::string inUserLanguage(const Message &message)
{
    return message.render([](const char *source) { return std::string(dgettext(kDomain, source)); });
}

} // namespace messages
