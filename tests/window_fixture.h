#pragma once

// The window as the tests drive it, over either players: the logging fakes,
// which write down what is done to them, or the real ones on SDL's output
// (the dummy driver in tests), which open real files. Its controls by name,
// ticks at will, and the boxes it opens read and closed.

#include "convert/sound_string.h"
#include "fake_playback.h"
#include "frmMain.h"
#include "playback/live_player.h"
#include "playback/device/device_output.h"
#include "temp_folder.h"
#include "tick_grid.h"
#include "wav_fixture.h"
#include "widget_waits.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

enum class Players { logging, real };

inline std::string nameOf(Players players) { return players == Players::logging ? "logging" : "real"; }

class WindowFixture {
public:
    // A window over `players`; without a timer of its own the window ticks by itself.
    void makeWindow(std::unique_ptr<playback::Timer> timer, Players players = Players::logging)
    {
        window.reset();
        if (players == Players::logging) {
            folder.reset();
            window = std::make_unique<TForm1>(std::make_unique<FakePlayer>("mp", log, missing),
                                              std::make_unique<FakePlayer>("mp1", log, missing), std::move(timer));
        } else {
            folder.emplace("window-test");
            // A sound output that never fails, unless the test run names another.
            setenv("SDL_AUDIODRIVER", "dummy", 0);
            auto output = std::make_shared<playback::DeviceOutput>();
            window = std::make_unique<TForm1>(std::make_unique<playback::LivePlayer>(output),
                                              std::make_unique<playback::LivePlayer>(output), std::move(timer));
        }
        players_ = players;
        window->show();
    }

    template <typename T> T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit *field(const char *name) const { return child<QLineEdit>(name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QWidget *focus() const { return QApplication::focusWidget(); }

    // Types `text` and presses Сказать. The real players find a short tone for
    // every code of it but those of `missing`, as the logging ones do.
    void speak(const QString &text)
    {
        if (players_ == Players::real) {
            for (const char32_t code : convert::toSoundString(text.toStdU32String())) {
                const std::string name = QString::fromStdU32String(std::u32string(1, code)).toStdString() + ".wav";
                if (!missing.count("sounds/" + name))
                    std::ofstream(folder->sounds() / name, std::ios::binary) << shortTone();
            }
        }
        field("txtWords")->setText(text);
        button("btnSpeak")->click();
    }

    // Ticks the run `ticks` times, or until it ends; the texts of the boxes
    // that it opened, each closed once read. On the grid, the log's clock is
    // at 0 for the first tick and a period later for each next one, and each
    // box's text comes after the time of the tick that opened it.
    QStringList tickAndReadBoxes(int ticks, bool onTheGrid = false)
    {
        BoxCloser boxes([&](const QString &text) {
            return onTheGrid ? QStringLiteral("%1 %2").arg(log.now).arg(text) : text;
        });
        const auto on = [this] { return window->timer().enabled(); };
        const auto tick = [this] {
            window->tmrTimer();
            QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
        };
        if (onTheGrid) {
            log.now = -kTickMs; // the first tick at 0
            tickOnTheGrid(log, (ticks - 1) * kTickMs, on, tick);
        } else {
            for (int i = 0; i < ticks && on(); ++i)
                tick();
        }
        waitUntil([] { return openBoxes().empty(); });
        QApplication::processEvents();
        return boxes.shown;
    }

    // The files a run opens on the logging players, in order, ticking it until
    // it ends or `ticks` have come.
    std::vector<std::string> playToTheEnd(std::size_t ticks)
    {
        const std::size_t before = log.lines.size();
        for (std::size_t i = 0; i < ticks && window->timer().enabled(); ++i)
            window->tmrTimer();
        return opened(before);
    }

    // The files the logging players were told to open, from log line `from`
    // on; " failed" after those they did not find.
    std::vector<std::string> opened(std::size_t from = 0) const
    {
        std::vector<std::string> files;
        for (std::size_t k = from; k < log.lines.size(); ++k) {
            const std::string &line = log.lines[k];
            const auto at = line.find(" open ");
            if (at != std::string::npos)
                files.push_back(line.substr(at + 6));
        }
        return files;
    }

    OperationLog log;
    std::set<std::string> missing; // "sounds/б.wav": what the players find no recording for
    std::optional<WorkingFolder> folder; // the real players' ./sounds
    std::unique_ptr<TForm1> window;

private:
    static std::string shortTone()
    {
        std::vector<std::int16_t> samples(2205);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(std::lround(8000 * std::sin(0.125 * static_cast<double>(i))));
        return wav_fixture::pcm16Wav(samples, 22050, 1);
    }

    Players players_ = Players::logging;
};
