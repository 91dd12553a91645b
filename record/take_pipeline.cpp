#include "take_pipeline.h"

#include "atomic_file.h"
#include "voice_folder.h"

#include <cstdlib>
#include <system_error>

namespace record {

namespace fs = std::filesystem;

voice::Rules rulesFor(const fs::path &defaultSounds)
{
    voice::Rules rules;
    for (const std::string &code : codesIn(defaultSounds)) {
        try {
            rules.rate = voice::readTake(defaultSounds / (code + ".wav")).rate;
            break;
        } catch (const voice::FileError &) {
            // The next one tells.
        }
    }
    return rules;
}

voice::Cut cutTake(const CodeInfo &code, const voice::Take &heard, const voice::Rules &rules)
{
    voice::Hints hints;
    hints.soft = code.soft;
    voice::Kind kind = voice::Kind::word;
    switch (code.kind) {
    case TakeKind::vowel: kind = voice::Kind::vowel; break;
    case TakeKind::glide:
        kind = voice::Kind::vowel;
        hints.begin = 0.0; // the [j] from the first sound on
        break;
    case TakeKind::consonant: kind = voice::Kind::consonant; break;
    case TakeKind::word: kind = voice::Kind::word; break;
    }
    try {
        return voice::cut(heard, kind, hints, rules);
    } catch (const voice::CutError &e) {
        switch (e.problem()) {
        case voice::CutError::Problem::silent:
            throw TakeError("Ничего не слышно. Скажите «" + code.prompt + "» погромче.");
        case voice::CutError::Problem::tooShort:
            throw TakeError("Слишком коротко. Скажите «" + code.prompt + "» ещё раз, чуть протяжнее.");
        case voice::CutError::Problem::badHints: break;
        }
        throw TakeError(std::string("Запись не разрезать: ") + e.what());
    }
}

PendingTakes::PendingTakes()
{
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "slogofon-record-XXXXXX").string();
    if (error || ::mkdtemp(pattern.data()) == nullptr)
        throw TakeError("Не удаётся создать временную папку для дублей");
    folder_ = pattern;
}

PendingTakes::~PendingTakes()
{
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

const fs::path &PendingTakes::put(const std::string &code, const voice::Take &recording)
{
    // A name of its own for each take: a player may still hold the one before.
    const fs::path file = folder_ / (std::to_string(++serial_) + ".wav");
    try {
        replaceAtomically(file, [&](const fs::path &temporary) { voice::writeRecording(temporary, recording); });
    } catch (const WriteError &e) {
        throw TakeError(std::string("Дубль не сохранить: ") + e.what());
    }
    drop(code);
    return files_[code] = file;
}

std::optional<fs::path> PendingTakes::of(const std::string &code) const
{
    const auto it = files_.find(code);
    return it == files_.end() ? std::nullopt : std::optional(it->second);
}

void PendingTakes::drop(const std::string &code)
{
    const auto it = files_.find(code);
    if (it == files_.end())
        return;
    std::error_code ignored;
    fs::remove(it->second, ignored);
    files_.erase(it);
}

} // namespace record
