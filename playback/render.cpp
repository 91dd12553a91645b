#include "render.h"

#include "scheduler.h"

namespace playback {

// A player whose recordings sound into the render.
class Render::RenderPlayer final : public Player {
public:
    explicit RenderPlayer(Render &render) : render_(render) {}

    void setFileName(const SoundFile &file) override { file_ = file; }
    void open() override
    {
        close();
        recording_ = render_.load(file_);
    }
    void play() override
    {
        if (!recording_)
            return;
        if (voice_) // played again: it starts over
            render_.mixer_.cut(*voice_, render_.nowFrame());
        voice_ = render_.mixer_.start(recording_, render_.nowFrame());
    }
    void close() override
    {
        if (voice_)
            render_.mixer_.cut(*voice_, render_.nowFrame());
        voice_.reset();
        recording_.reset();
    }

private:
    Render &render_;
    SoundFile file_;
    std::shared_ptr<const Recording> recording_;
    std::optional<Mixer::VoiceId> voice_;
};

RunResult Render::run(const std::u32string &sounds, const std::filesystem::path &folder,
                      const RunLoop::ErrorSink &onError, std::chrono::milliseconds interval, SoundFeed *feed,
                      const Progress &progress)
{
    // Changed files are heard as they are now, and then the disk is not looked at again.
    recordings_.checkAgain();
    RenderPlayer mp(*this);
    RenderPlayer mp1(*this);
    const RunLoop::TickHook atTick = [&progress](std::int32_t position) {
        progress(position);
        return AtTick::go;
    };
    return RunLoop(mp, mp1, clock_, folder, interval).run(sounds, onError, RingOut(), feed, progress ? atTick : RunLoop::TickHook());
}

void Render::forget(std::int64_t at)
{
    reached_ = std::max(reached_, mixer_.forget(at));
}

std::int64_t Render::nowFrame() const
{
    // Rounded down; exact on the tick grid at any rate in whole tens of Hz.
    return clock_.now().count() * mixer_.format().rate / 1000;
}

} // namespace playback
