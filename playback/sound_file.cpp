/*
 * Names a code's recording and joins folder and name as text.
 */
#include "sound_file.h"

namespace playback {

std::string SoundFile::shownPath() const
{
    std::string folderText = folder.generic_string();
    // An empty folder gains no slash: "/а.wav" would read as absolute.
    if (!folderText.empty() && folderText.back() != '/')
        folderText += '/';
    return folderText + name;
}

SoundFile soundFileOf(std::string_view code, const std::filesystem::path &folder)
{
    return SoundFile{folder, std::string(code) + ".wav"};
}

} // namespace playback
