// slogofon-say keeps what it is given: no file lost or corrupted, no failure
// called a success, text read as people save it, the sound file in the type
// its name asks for. Each case with the smallest fixture that shows it.

#include "say_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include <sndfile.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

using namespace say_fixture;

const std::string kTryHelp = "Try 'slogofon-say --help' for more information.";

// The effective user id is the one tested, because it decides what the process may do: root passes
// over file permissions and may mount, which some cases below rely on.
bool isRoot()
{
    return ::geteuid() == 0;
}

// Whether a temporary file of a render is in `folder`.
bool renderingInto(const fs::path &folder)
{
    // With the error_code overloads a folder that cannot be opened or read ends the loop instead
    // of throwing, so it counts as holding no temporary file. Only the folder itself is looked at,
    // not its subfolders.
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        // The prefix alone decides, so any name that begins this way counts, whether or not a
        // process id follows.
        if (entry->path().filename().string().starts_with(".slogofon-"))
            return true;
    }
    return false;
}

// Five hours of codes: long enough that a signal always comes mid-render.
void writeLongText(const fs::path &file)
{
    // Each word is 5 bytes of UTF-8, so the file holds 100,000 bytes. It is given to the program
    // with -f instead of on the command line.
    std::ofstream out(file);
    for (int i = 0; i < 20000; ++i)
        out << "аб ";
}

// A folder that the user nobody may write into.
void openToAll(const fs::path &folder)
{
    // Mode 0777 replaces the old mode, so a child running as nobody can enter the folder and
    // create files in it. What such a case then sees refused comes from the file or subfolder it
    // locks itself, not from the temporary folder around it.
    fs::permissions(folder, fs::perms::all);
}

// ---- Files that must survive ----

struct Keeping {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    std::string name;
    // Lays out the folder, and returns how the program is started in it.
    std::function<Launch(const fs::path &)> arrange;
    // The exit status as a shell tells it: 0 for a render that worked, 1 for one that failed, 2
    // for one refused before it began, and 128 + N after signal N, so 130 after SIGINT.
    int status;
    // All of standard error, line by line and in order. An empty list demands silence, not that
    // the output goes unchecked.
    std::vector<std::string> errors; // "DIR" stands for the folder
    // What must hold of the folder afterwards.
    std::function<void(const fs::path &)> check;
    // The default lets a case that any user can run leave this out. The ones that set it switch to
    // nobody or mount a tmpfs.
    bool needsRoot = false;
};

// GoogleTest finds this by argument lookup and prints the name when a case fails, instead of the
// raw bytes of the structure.
void PrintTo(const Keeping &c, std::ostream *out) { *out << c.name; }

class say_keeps_files : public ::testing::TestWithParam<Keeping> {};

// One run of a case: the recordings are made, the case lays out its files, the program runs, and
// then status, messages and folder are compared.
TEST_P(say_keeps_files, AndSaysWhy)
{
    const Keeping &c = GetParam();
    // Skipping returns from the test at once, before any folder is made or anything is mounted.
    if (c.needsRoot && !isRoot())
        GTEST_SKIP() << "needs root, to be another user or to mount a small file system";
    const TempFolder temp;
    // The recordings must exist before arrange is called, because some cases change them: one
    // deletes a recording and another takes away all access to the folder.
    const Tones tones(temp.path() / "tones");
    Launch launch = c.arrange(temp.path());
    // Set after arrange, so that a case need not think of it. The relative names on the command
    // lines, such as tones and out.wav, and those in the expected messages depend on it.
    launch.cwd = temp.path();
    const Ran ran = run(launch);
    EXPECT_EQ(ran.status, c.status) << ran.err;
    std::vector<std::string> errors;
    for (std::string line : c.errors) {
        // Only the first DIR of a line is replaced; a line without one is compared as it stands.
        if (const std::size_t at = line.find("DIR"); at != std::string::npos)
            line.replace(at, 3, temp.path().string());
        errors.push_back(line);
    }
    EXPECT_EQ(ran.errLines(), errors);
    // The check comes after the run and does the case's own undoing as well, such as unmounting
    // its small disk or giving back access to the recordings.
    c.check(temp.path());
    // This sees the top folder only. A case whose output goes into a subfolder has to look there
    // in its own check.
    EXPECT_FALSE(renderingInto(temp.path())) << "a temporary file stayed behind";
}

// Puts the choice of recordings before the case's own arguments. The name tones is relative, so
// the result works only when started in the folder that holds the recordings, which
// say_keeps_files sees to.
Launch renderOf(std::vector<std::string> args)
{
    args.insert(args.begin(), {"--sounds", "tones"});
    return launchOf(std::move(args));
}

// The table holds functions, not results: no file is made and nothing is mounted until the test
// calls arrange, so a skipped case leaves no trace. The case with the longest name uses 251
// letters and 4 for .wav, 255 bytes, the usual limit for one name on Linux; a temporary name made
// by adding to the target's would not fit.
const Keeping kKeeping[] = {
    {"link_target_survives_an_interrupted_render",
     [](const fs::path &dir) {
         fs::create_directory(dir / "real");
         std::ofstream(dir / "real" / "old.wav") << "old";
         // A relative link is resolved from the folder the link is in, so this leads to
         // real/old.wav under the temporary folder.
         fs::create_symlink("real/old.wav", dir / "out.wav");
         writeLongText(dir / "long.txt");
         Launch launch = renderOf({"-w", "out.wav", "-f", "long.txt"});
         // The temporary file is awaited in real, beside the link's target, and not beside the
         // link: a rename works only within one file system, and the target may be on another than
         // the link. The path is captured by value because the function is called after arrange
         // has returned.
         launch.whenChild = [dir](pid_t child) { return writesTemporaryIn(child, dir / "real"); };
         return launch;
     },
     130,
     {},
     [](const fs::path &dir) {
         // The interrupted render must leave three things alone: the bytes of the target, the link
         // itself, and the target's folder, which the common test does not look into.
         EXPECT_EQ(readFile(dir / "real" / "old.wav"), "old");
         EXPECT_TRUE(fs::is_symlink(dir / "out.wav"));
         EXPECT_FALSE(renderingInto(dir / "real"));
     }},
    {"link_stays_a_link_and_its_target_is_written",
     [](const fs::path &dir) {
         fs::create_directory(dir / "real");
         std::ofstream(dir / "real" / "old.wav") << "old";
         fs::create_symlink("real/old.wav", dir / "out.wav");
         // The same layout as the interrupted case, but the render is left to finish, so now the
         // target must change while the link stays.
         return renderOf({"-w", "out.wav", "аб"});
     },
     0,
     {},
     [](const fs::path &dir) {
         // A rename onto the name out.wav would put a regular file in the place of the link.
         // is_symlink looks at the link itself and does not follow it, so it would show that.
         EXPECT_TRUE(fs::is_symlink(dir / "out.wav"));
         EXPECT_TRUE(parseWav(readFile(dir / "real" / "old.wav")));
     }},
    {"file_in_a_read_only_folder_is_refused",
     [](const fs::path &dir) {
         openToAll(dir);
         fs::create_directory(dir / "ro");
         std::ofstream(dir / "ro" / "out.wav") << "old";
         // The file itself may be written by anyone, so a refusal can come only from its folder.
         fs::permissions(dir / "ro" / "out.wav", fs::perms::all);
         // Mode 0755 on a folder owned by root: nobody may enter it and read the file, but may not
         // create a temporary file next to it.
         fs::permissions(dir / "ro", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
         Launch launch = renderOf({"-w", "ro/out.wav", "аб"});
         // Root passes over permission bits, so the case would prove nothing if the program ran as
         // root.
         launch.asNobody = true;
         return launch;
     },
     1,
     {"slogofon-say: cannot write ro/out.wav: no temporary file can be made in ro (Permission denied), and the "
      "file is not written over in place"},
     [](const fs::path &dir) { EXPECT_EQ(readFile(dir / "ro" / "out.wav"), "old"); },
     true},
    {"read_only_file_is_refused",
     [](const fs::path &dir) {
         // The folder is left open to all on purpose. A rename needs write permission on the
         // folder and none on the file it replaces, so a temporary file could be made here and
         // moved over out.wav. The refusal therefore has to come from the file's own mode, 0444.
         openToAll(dir);
         std::ofstream(dir / "out.wav") << "old";
         fs::permissions(dir / "out.wav", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         Launch launch = renderOf({"-w", "out.wav", "аб"});
         launch.asNobody = true;
         return launch;
     },
     1,
     {"slogofon-say: cannot write out.wav: Permission denied"},
     [](const fs::path &dir) { EXPECT_EQ(readFile(dir / "out.wav"), "old"); },
     true},
    {"full_disk_keeps_the_old_file",
     [](const fs::path &dir) {
         // The mount covers this folder alone, so the recordings and the rest of the temporary
         // folder keep their space.
         fs::create_directory(dir / "disk");
         // 64 KiB: a second of sound does not fit.
         if (::mount("tmpfs", (dir / "disk").c_str(), "tmpfs", 0, "size=64k") != 0)
             ADD_FAILURE() << "cannot mount a small file system: " << std::strerror(errno);
         // Three bytes take up little of the disk, so it is the render that runs out of space, and
         // the old content can be told from any sound file.
         std::ofstream(dir / "disk" / "out.wav") << "old";
         // One second of 16-bit stereo at 44,100 Hz is 44,100 x 2 x 2 = 176,400 bytes, well over
         // the 65,536 of the disk.
         return renderOf({"-w", "disk/out.wav", "абвг"});
     },
     1,
     {"slogofon-say: cannot write disk/out.wav: No space left on device"},
     [](const fs::path &dir) {
         // The disk has to be looked at before it is unmounted, because the content of a tmpfs
         // goes with its mount.
         EXPECT_EQ(readFile(dir / "disk" / "out.wav"), "old");
         EXPECT_FALSE(renderingInto(dir / "disk"));
         ::umount((dir / "disk").c_str());
     },
     true},
    {"full_disk_keeps_the_old_file_of_an_encoder_that_writes_a_little_at_a_time",
     [](const fs::path &dir) {
         fs::create_directory(dir / "disk");
         // Two minutes of MP3 do not fit into 64 KiB, but each of its writes does.
         if (::mount("tmpfs", (dir / "disk").c_str(), "tmpfs", 0, "size=64k") != 0)
             ADD_FAILURE() << "cannot mount a small file system: " << std::strerror(errno);
         std::ofstream(dir / "disk" / "out.mp3") << "old";
         std::string text;
         // A hundred words go to the program as one argument. Many small writes succeed before the
         // disk is full, so a program that looks only at its first write would take the render for
         // a success.
         for (int i = 0; i < 100; ++i)
             text += "абвг ";
         return renderOf({"-w", "disk/out.mp3", text});
     },
     1,
     {"slogofon-say: cannot write disk/out.mp3: No space left on device"},
     [](const fs::path &dir) {
         EXPECT_EQ(readFile(dir / "disk" / "out.mp3"), "old");
         EXPECT_FALSE(renderingInto(dir / "disk"));
         ::umount((dir / "disk").c_str());
     },
     true},
    {"closed_standard_error_stays_out_of_the_file",
     [](const fs::path &dir) {
         // With one recording gone the render has a message to give and ends with status 1, but it
         // still writes the file, so there is a file for the message to end up in.
         fs::remove(dir / "tones" / "б.wav");
         Launch launch = renderOf({"-w", "out.wav", "аб"});
         // A newly opened file gets the lowest free descriptor. With standard error closed that
         // can be number 2, and a message written to standard error would then land inside the
         // sound file.
         launch.closed = {STDERR_FILENO};
         return launch;
     },
     1,
     {},
     [](const fs::path &dir) {
         // The file must be a whole WAV and also be free of the message's text, since stray bytes
         // in the middle of the samples might still parse.
         const std::string wav = readFile(dir / "out.wav");
         EXPECT_TRUE(parseWav(wav));
         EXPECT_EQ(wav.find("Cannot open"), std::string::npos);
     }},
    {"name_as_long_as_the_system_allows",
     [](const fs::path &) { return renderOf({"-w", std::string(251, 'x') + ".wav", "аб"}); },
     0,
     {},
     [](const fs::path &dir) { EXPECT_TRUE(parseWav(readFile(dir / (std::string(251, 'x') + ".wav")))); }},
    {"standard_output_on_a_terminal_is_refused",
     [](const fs::path &) {
         // Sound bytes would garble a terminal, so this is a refusal with status 2 and not a
         // failed write with status 1.
         Launch launch = renderOf({"-w", "-", "аб"});
         launch.outputToTerminal = true;
         return launch;
     },
     2,
     {"slogofon-say: -w -: standard output is a terminal; send it to a file or a program"},
     [](const fs::path &) {}},
    {"dev_stdout_on_a_terminal_is_refused",
     [](const fs::path &) {
         // The same refusal must come when standard output is named by a path, and the message
         // repeats the name as it was given.
         Launch launch = renderOf({"-w", "/dev/stdout", "аб"});
         launch.outputToTerminal = true;
         return launch;
     },
     2,
     {"slogofon-say: -w /dev/stdout: standard output is a terminal; send it to a file or a program"},
     [](const fs::path &) {}},
    {"unreadable_sounds_folder_is_refused_before_anything_is_written",
     [](const fs::path &dir) {
         openToAll(dir);
         // No permission at all, so nobody can neither list the folder nor open a recording in it.
         // Only the recordings are out of reach; the output could be written.
         fs::permissions(dir / "tones", fs::perms::none);
         Launch launch = renderOf({"-w", "out.wav", "аб"});
         launch.asNobody = true;
         return launch;
     },
     2,
     {"slogofon-say: --sounds tones: Permission denied"},
     [](const fs::path &dir) {
         // The sounds folder has to be checked before the output is made, so not even an empty
         // out.wav may be there.
         EXPECT_FALSE(fs::exists(dir / "out.wav"));
         fs::permissions(dir / "tones", fs::perms::owner_all);
     },
     true},
};

// Naming the tests by case lets one be picked with a filter; by default they would be numbered by
// their place in the table.
INSTANTIATE_TEST_SUITE_P(Cases, say_keeps_files, ::testing::ValuesIn(kKeeping),
                         [](const auto &info) { return info.param.name; });

// ---- Signals ----

struct Ending {
    std::string name;
    int signal;
    std::string file;
    // On a file system without unnamed files: the temporary has a name.
    bool named = false;
};

void PrintTo(const Ending &c, std::ostream *out) { *out << c.name; }

// Loads the file system's faults into the program, under AddressSanitizer too.
void withFaults(Launch &launch, std::map<std::string, std::string> faults)
{
    const char *asan = std::getenv("ASAN_OPTIONS");
    launch.env = std::move(faults);
    launch.env["LD_PRELOAD"] = FILE_SYSTEM_FAULTS;
    launch.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
}

class say_signals : public ::testing::TestWithParam<Ending> {};

// Every signal that ends a program by default (Ctrl+C: say_render_interrupt)
// ends a render with nothing half written left, the old file kept, and the
// shell's status 128 + N; where the temporary has a name as well.
TEST_P(say_signals, LeaveNoPartialFile)
{
    const Ending &c = GetParam();
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    writeLongText(temp.path() / "long.txt");
    std::ofstream(temp.path() / c.file) << "old";
    Launch launch = launchOf({"--sounds", "tones", "-w", c.file, "-f", "long.txt"}, "", temp.path());
    if (c.named)
        withFaults(launch, {{"SLOGOFON_NO_TMPFILE", "1"}});
    launch.signal = c.signal;
    bool named = false;
    launch.whenChild = [&](pid_t child) {
        named = named || renderingInto(temp.path());
        return writesTemporaryIn(child, temp.path());
    };
    const Ran ran = run(launch);
    EXPECT_EQ(ran.status, 128 + c.signal) << ran.err;
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(readFile(temp.path() / c.file), "old");
    EXPECT_FALSE(renderingInto(temp.path()));
    EXPECT_EQ(named, c.named) << "the temporary had a name while it was written";
}

INSTANTIATE_TEST_SUITE_P(Cases, say_signals,
                         ::testing::Values(Ending{"hang_up", SIGHUP, "out.wav"},
                                           Ending{"terminate", SIGTERM, "out.wav"},
                                           Ending{"user_1", SIGUSR1, "out.wav"},
                                           Ending{"alarm", SIGALRM, "out.wav"},
                                           Ending{"kill", SIGKILL, "out.wav"},
                                           Ending{"interrupt_flac", SIGINT, "out.flac"},
                                           Ending{"terminate_mp3", SIGTERM, "out.mp3"},
                                           Ending{"terminate_named", SIGTERM, "out.wav", true},
                                           Ending{"interrupt_named", SIGINT, "out.wav", true},
                                           Ending{"hang_up_named_flac", SIGHUP, "out.flac", true}),
                         [](const auto &info) { return info.param.name; });

// A render whose temporary cannot be given its name fails with the reason,
// and leaves the old file and nothing else; also when every name is taken.
TEST(say_commit, LinkThatFailsFailsTheRenderAndKeepsTheFile)
{
    for (const auto &[error, reason] : std::vector<std::pair<int, std::string>>{
             {ENOSPC, "No space left on device"}, {EPERM, "Operation not permitted"}, {EEXIST, "File exists"}}) {
        const TempFolder temp;
        const Tones tones(temp.path() / "tones");
        std::ofstream(temp.path() / "out.wav") << "old";
        Launch launch = launchOf({"--sounds", "tones", "-w", "out.wav", "абвг"}, "", temp.path());
        withFaults(launch, {{"SLOGOFON_LINK_ERRNO", std::to_string(error)}});
        const Ran ran = run(launch);
        EXPECT_EQ(ran.status, 1) << reason;
        EXPECT_EQ(ran.err, "slogofon-say: cannot write out.wav: " + reason + "\n");
        EXPECT_EQ(readFile(temp.path() / "out.wav"), "old") << reason;
        EXPECT_FALSE(renderingInto(temp.path())) << reason;
    }
}

// The render takes the target's place only once it is on the disk and
// closed: watched from inside the program, at the rename.
TEST(say_commit, RenameComesAfterTheFlushAndTheClose)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    for (const char *file : {"out.wav", "out.flac", "out.mp3"}) {
        // The old content lets the end of the loop tell a file that was replaced from one that was
        // never touched.
        std::ofstream(temp.path() / file) << "old";
        Launch launch = launchOf({"--sounds", "tones", "-w", file, "абвг"}, "", temp.path());
        // Under AddressSanitizer the check comes before its runtime, which is
        // harmless here: the check only watches renames.
        const char *asan = std::getenv("ASAN_OPTIONS");
        // The preloaded check works inside the program, and the test learns of its findings only
        // through the exit status and standard error, so both must be clean. Options already in
        // ASAN_OPTIONS are kept, with the new one joined on after a colon.
        launch.env = {{"LD_PRELOAD", WRITE_ORDER_CHECK},
                      {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
        const Ran ran = run(launch);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.err, "") << file;
        EXPECT_NE(readFile(temp.path() / file), "old") << file;
    }
}

// A pipe gets the render from a spool once it is whole: a spool that
// cannot be written fails the render, and the pipe gets nothing of it.
TEST(say_commit, SpoolThatCannotBeWrittenFailsAndSendsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to mount a small file system";
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    // Only the spool goes to this small disk. The recordings, the status and the piped output stay
    // outside, where there is space for them.
    fs::create_directory(temp.path() / "disk");
    // 64 KiB: a second of sound does not fit.
    ASSERT_EQ(::mount("tmpfs", (temp.path() / "disk").c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    // TMPDIR puts the spool on the small disk. A pipeline ends with the status of its last
    // command, here cat, so the program's own status is written to a file inside the braces,
    // before it is lost.
    const std::string command = "cd '" + temp.path().string() + "' && { TMPDIR=disk " SLOGOFON_SAY
                                " --sounds tones -w - абвг 2>err; echo $? > status; } | cat > piped";
    const int shell = std::system(command.c_str());
    ::umount((temp.path() / "disk").c_str());
    // Asserted only after the unmount, since a failed assertion returns at once and would leave
    // the disk mounted.
    ASSERT_EQ(shell, 0);
    // Status 1 and one message: the program has to notice the failure in the spool, although the
    // pipe itself would have taken every byte.
    EXPECT_EQ(readFile(temp.path() / "status"), "1\n");
    EXPECT_EQ(readFile(temp.path() / "err"), "slogofon-say: cannot write standard output: No space left on device\n");
    EXPECT_EQ(readFile(temp.path() / "piped").size(), 0u) << "bytes reached the pipe";
}

// A temporary file named by a writer that has gone (killed where the file
// system has no unnamed files) is removed by the next render into its
// folder; one whose writer lives stays, also when its number names no
// process here (a writer in another PID namespace); any other file stays.
TEST(say_leftovers, OfAWriterThatIsGoneAreRemoved)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = ".slogofon-" + std::to_string(gone) + "-a1b2c3";
    const std::string elsewhere = ".slogofon-" + std::to_string(gone) + "-d4e5f6";
    const std::string alive = ".slogofon-" + std::to_string(::getpid()) + "-a1b2c3";
    for (const std::string &name : {dead, elsewhere, alive, std::string(".slogofon-notes")})
        std::ofstream(temp.path() / name) << "half";
    // The writers hold their temporaries, as a writer does.
    std::vector<int> held;
    for (const std::string &name : {elsewhere, alive}) {
        held.push_back(::open((temp.path() / name).c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_EQ(::flock(held.back(), LOCK_EX), 0) << name;
    }
    const Ran ran = run(launchOf({"--sounds", "tones", "-w", "out.wav", "аб"}, "", temp.path()));
    for (const int fd : held)
        ::close(fd);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_FALSE(fs::exists(temp.path() / dead));
    EXPECT_TRUE(fs::exists(temp.path() / elsewhere)) << "a live writer's, by a number that is no process here";
    EXPECT_TRUE(fs::exists(temp.path() / alive));
    EXPECT_TRUE(fs::exists(temp.path() / ".slogofon-notes"));
}

// ---- The codes: every failure told ----

struct CodesFault {
    std::string name;
    Launch launch;
    int status;
    // Without the program's name in front, which the test adds. It must be the only line on
    // standard error.
    std::string error;
};

void PrintTo(const CodesFault &c, std::ostream *out) { *out << c.name; }

class say_codes_faults : public ::testing::TestWithParam<CodesFault> {};

TEST_P(say_codes_faults, AreNotSuccess)
{
    // The launch is complete when the case is listed, so the test only runs it. A message told
    // twice fails as surely as one left out.
    const CodesFault &c = GetParam();
    const Ran ran = run(c.launch);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.errLines(), std::vector<std::string>{"slogofon-say: " + c.error});
}

// Starts from a run that would succeed and lets the case spoil a single thing in it, so the
// failure seen can only come from that.
Launch codesWith(const std::function<void(Launch &)> &set)
{
    Launch launch = launchOf({"--codes"}, "мир\n");
    set(launch);
    return launch;
}

// Faults of the output give status 1 and faults of the input give 2. The output is a few bytes and
// may sit in a buffer, so the error of /dev/full may show only when the buffer is flushed. A
// folder can be opened for reading, and it is the read that fails. /dev/zero has no end, so only a
// limit on the length stops it.
INSTANTIATE_TEST_SUITE_P(
    Cases, say_codes_faults,
    ::testing::Values(
        CodesFault{"full_output", codesWith([](Launch &l) { l.outputTo = "/dev/full"; }), 1,
                   "standard output: No space left on device"},
        CodesFault{"closed_output", codesWith([](Launch &l) { l.closed = {STDOUT_FILENO}; }), 1,
                   "standard output: Bad file descriptor"},
        CodesFault{"folder_as_input", codesWith([](Launch &l) { l.inputFrom = "/tmp"; }), 2,
                   "standard input: Is a directory"},
        CodesFault{"endless_input", codesWith([](Launch &l) { l.inputFrom = "/dev/zero"; }), 2,
                   "standard input: longer than 64 MiB"},
        CodesFault{"closed_input", codesWith([](Launch &l) { l.closed = {STDIN_FILENO}; }), 2,
                   "standard input: Bad file descriptor"}),
    [](const auto &info) { return info.param.name; });

// A person typing at --codes sees each line's codes as soon as the line is
// typed, not when the input ends.
TEST(say_codes, EachLineIsAnsweredBeforeTheInputEnds)
{
    // Two pipes: the test writes to in[1] what the child reads as its standard input, and reads
    // from out[0] what the child prints.
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    // Started by hand, because the test has to talk with the program while it is still running.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        // All four ends are closed once they are copied to descriptors 0 and 1. If the child kept
        // in[1], its own copy would hold the pipe open and it would never see the end of its
        // input.
        for (const int fd : {in[0], in[1], out[0], out[1]})
            ::close(fd);
        ::execl(SLOGOFON_SAY, SLOGOFON_SAY, "--codes", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // Two lines, so that it is not only the first that gets its answer at once.
    for (const std::string &line : {std::string("мир"), std::string("няня")}) {
        const std::string typed = line + "\n";
        ASSERT_EQ(::write(in[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        // Bounded only so that a fault fails instead of hanging.
        pollfd ready{out[0], POLLIN, 0};
        // Waits up to 20 seconds for output while in[1] is still open. A program that holds its
        // answer back until the end of the input or until a buffer is full runs into this limit.
        ASSERT_EQ(::poll(&ready, 1, 20000), 1) << "no codes for \"" << line << "\" while the input stays open";
        char buffer[64];
        // A read from a pipe returns what is there without waiting for the buffer to fill, so this
        // takes the answer to the one line just sent.
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        ASSERT_GT(got, 0);
        // The second word comes back spelled differently from what was typed, which shows that
        // codes are printed and the input is not merely echoed.
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)),
                  line == "мир" ? std::string("мир\n") : std::string("nаnа\n"));
    }
    ::close(in[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(out[0]);
    // The close of in[1] above gives the child its end of input. It must then end by itself, with
    // status 0 and not by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// ---- Text as people save it ----

struct Saved {
    std::string name;
    std::string input;
    // What must be printed, exactly: the text's codes, with each line ended by a single line feed.
    std::string codes;
};

void PrintTo(const Saved &c, std::ostream *out) { *out << c.name; }

class say_saved_text : public ::testing::TestWithParam<Saved> {};

TEST_P(say_saved_text, ReadsAsItLooks)
{
    const Saved &c = GetParam();
    const TempFolder temp;
    std::ofstream(temp.path() / "text.txt", std::ios::binary) << c.input;
    // The same bytes are read once from standard input and once from a file, since both ways have
    // to treat marks and line ends alike.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--codes"}, std::vector<std::string>{"--codes", "-f", "text.txt"}}) {
        const Ran ran = run(launchOf(args, c.input, temp.path()));
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.err, "");
        // The number of arguments in the message tells which way failed: 1 for standard input, 3
        // for the file.
        EXPECT_EQ(ran.out, c.codes) << args.size();
    }
}

// In the mixed case the first CR ends а, the CR LF after б is one line end and not two, the next
// CR stands alone and so makes an empty line, and the last LF ends в: four lines in all. The
// decomposed letters are и with U+0306, which must read as й, and е with U+0308, which must read
// as ё and gives йо at the start of a word.
INSTANTIATE_TEST_SUITE_P(
    Cases, say_saved_text,
    ::testing::Values(Saved{"byte_order_mark", "\xEF\xBB\xBFмир\n", "мир\n"},
                      Saved{"byte_order_mark_alone", "\xEF\xBB\xBF", ""},
                      Saved{"cr_alone_ends_lines", "мир\rдом\r", "мир\nдом\n"},
                      Saved{"cr_lf_ends_lines", "мир\r\nдом\r\n", "мир\nдом\n"},
                      Saved{"mixed_endings", "а\rб\r\n\rв\n", "а\nб\n\nв\n"},
                      Saved{"decomposed_short_i", "ми\xD0\xB8\xCC\x86\n", "мий\n"},
                      Saved{"decomposed_yo", "е\xCC\x88ж\n", "йож\n"}),
    [](const auto &info) { return info.param.name; });

// ---- Messages a terminal shows as they are ----

TEST(say_messages, InvisibleCharactersInANameAreSpelledOut)
{
    const TempFolder temp;
    // The recordings go straight into the temporary folder, so its full path is what the messages
    // name.
    const Tones tones(temp.path());
    // A zero-width no-break space, a right-to-left mark, a combining acute alone.
    const Ran ran = run(launchOf({"-w", "out.wav", "--sounds", temp.path().string(), "а\uFEFFб\u200F", "\u0301"}, "",
                                 temp.path()));
    EXPECT_EQ(ran.status, 1);
    const std::string folder = temp.path().string();
    // The letters а and б have recordings and raise no message. Each of the three others is named
    // by its code point, since printed raw it would be invisible or would change how the line
    // around it looks.
    EXPECT_EQ(ran.errLines(),
              (std::vector<std::string>{
                  "slogofon-say: Cannot open \"" + folder + "/\\u{FEFF}.wav\": No such file or directory.",
                  "slogofon-say: Cannot open \"" + folder + "/\\u{200F}.wav\": No such file or directory.",
                  "slogofon-say: Cannot open \"" + folder + "/\\u{0301}.wav\": No such file or directory."}));
}

// ---- Texts in other encodings ----

// The pangram and a greeting, as a Russian text file of the 1990s holds them.
const std::string kPangram = "Съешь же ещё этих мягких французских булок, да выпей чаю.\nПривет, мир!\n";

// `text` (UTF-8) in `encoding`, through iconv(1).
std::string encoded(const std::string &text, const std::string &encoding)
{
    // The text goes through files because UTF-16 and UTF-32 are full of zero bytes, which a
    // command line cannot carry. The folder lasts only for this call, so the result is returned as
    // a string.
    const TempFolder temp;
    std::ofstream(temp.path() / "in", std::ios::binary) << text;
    // The target encoding must have every character of the text, or iconv fails.
    const std::string command = "iconv -f UTF-8 -t " + encoding + " < '" + (temp.path() / "in").string() +
                                "' > '" + (temp.path() / "out").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return readFile(temp.path() / "out");
}

struct Encoded {
    std::string name;
    std::string bytes;
    std::vector<std::string> args; // besides --codes and the input
    bool fromFile;
    std::string said; // the line on standard error; "" for none
    std::string text = kPangram; // what the bytes hold, in UTF-8
};

void PrintTo(const Encoded &c, std::ostream *out) { *out << c.name; }

class say_encodings : public ::testing::TestWithParam<Encoded> {};

// Read as the same text as its UTF-8, the encoding detected said once.
TEST_P(say_encodings, ReadAsTheirText)
{
    const Encoded &c = GetParam();
    const TempFolder temp;
    std::ofstream(temp.path() / "plain.txt", std::ios::binary) << c.text;
    std::ofstream(temp.path() / "old.txt", std::ios::binary) << c.bytes;
    const Ran plain = run(launchOf({"--codes", "-f", "plain.txt"}, "", temp.path()));
    std::vector<std::string> args = {"--codes"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (c.fromFile)
        args.insert(args.end(), {"-f", "old.txt"});
    Launch launch = launchOf(args, c.fromFile ? "" : c.bytes, temp.path());
    const Ran ran = run(launch);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, plain.out);
    EXPECT_EQ(ran.errLines(), c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
}

const std::string kTaken = " (--encoding=NAME reads it as another)";

INSTANTIATE_TEST_SUITE_P(
    Cases, say_encodings,
    ::testing::Values(
        Encoded{"windows_1251", encoded(kPangram, "CP1251"), {}, true,
                "slogofon-say: old.txt: not UTF-8; read as WINDOWS-1251" + kTaken},
        Encoded{"koi8_r", encoded(kPangram, "KOI8-R"), {}, true, "slogofon-say: old.txt: not UTF-8; read as KOI8-R" + kTaken},
        Encoded{"windows_1251_on_standard_input", encoded(kPangram, "CP1251"), {}, false,
                "slogofon-say: standard input: not UTF-8; read as WINDOWS-1251" + kTaken},
        Encoded{"koi8_r_told", encoded(kPangram, "KOI8-R"), {"--encoding=koi8-r"}, true, ""},
        Encoded{"windows_1251_told_on_standard_input", encoded(kPangram, "CP1251"), {"--encoding", "CP1251"}, false, ""},
        Encoded{"utf_16_by_its_mark", encoded(kPangram, "UTF-16"), {}, true, ""},
        Encoded{"utf_32_big_endian_by_its_mark", std::string("\x00\x00\xFE\xFF", 4) + encoded(kPangram, "UTF-32BE"), {},
                false, ""},
        // Each Cyrillic encoding, told from the text alone.
        Encoded{"koi8_u", encoded(kPangram, "KOI8-U"), {}, true, "slogofon-say: old.txt: not UTF-8; read as KOI8-R" + kTaken},
        Encoded{"ibm866", encoded(kPangram, "CP866"), {}, true, "slogofon-say: old.txt: not UTF-8; read as IBM866" + kTaken},
        Encoded{"iso_8859_5", encoded(kPangram, "ISO-8859-5"), {}, true,
                "slogofon-say: old.txt: not UTF-8; read as ISO-8859-5" + kTaken},
        Encoded{"mac_cyrillic", encoded(kPangram, "MAC-CYRILLIC"), {}, true,
                "slogofon-say: old.txt: not UTF-8; read as MAC-CYRILLIC" + kTaken},
        // Short texts, which a detector of many languages read as Greek and Latin.
        Encoded{"koi8_r_pangram_not_greek", encoded("Съешь же ещё этих мягких булок\n", "KOI8-R"), {}, true,
                "slogofon-say: old.txt: not UTF-8; read as KOI8-R" + kTaken, "Съешь же ещё этих мягких булок\n"},
        Encoded{"koi8_r_da", encoded("да\n", "KOI8-R"), {}, false,
                "slogofon-say: standard input: not UTF-8; read as KOI8-R" + kTaken, "да\n"},
        Encoded{"windows_1251_ya", encoded("я\n", "CP1251"), {}, false,
                "slogofon-say: standard input: not UTF-8; read as WINDOWS-1251" + kTaken, "я\n"},
        Encoded{"windows_1251_yozh", encoded("Ёж\n", "CP1251"), {}, false,
                "slogofon-say: standard input: not UTF-8; read as WINDOWS-1251" + kTaken, "Ёж\n"},
        Encoded{"ibm866_valid_as_utf8", encoded("рад\n", "CP866"), {}, true,
                "slogofon-say: old.txt: not UTF-8; read as IBM866" + kTaken, "рад\n"},
        // Greek only when asked for.
        Encoded{"greek_told", encoded("Καλημέρα\n", "ISO-8859-7"), {"--encoding=ISO-8859-7"}, true, "", "Καλημέρα\n"},
        // Told UTF-16 or UTF-32 without their order, and the text has no mark:
        // iconv would read either in this machine's order.
        Encoded{"utf_16_told_big_endian_without_mark", encoded(kPangram, "UTF-16BE"), {"--encoding=UTF-16"}, true, ""},
        Encoded{"utf_16_told_little_endian_without_mark", encoded(kPangram, "UTF-16LE"), {"--encoding=utf16"}, false, ""},
        Encoded{"utf_32_told_big_endian_without_mark", encoded(kPangram, "UTF-32BE"), {"--encoding=UTF-32"}, false, ""},
        // UTF-16 and UTF-32 without a mark.
        Encoded{"utf_16le_without_mark", encoded(kPangram, "UTF-16LE"), {}, true,
                "slogofon-say: old.txt: not UTF-8; read as UTF-16LE" + kTaken},
        Encoded{"utf_16be_without_mark", encoded(kPangram, "UTF-16BE"), {}, false,
                "slogofon-say: standard input: not UTF-8; read as UTF-16BE" + kTaken},
        Encoded{"utf_32le_without_mark", encoded(kPangram, "UTF-32LE"), {}, true,
                "slogofon-say: old.txt: not UTF-8; read as UTF-32LE" + kTaken}),
    [](const auto &info) { return info.param.name; });

// Said once for the whole file, however many blocks it is read in.
TEST(say_encodings_once, LongFileIsToldOnce)
{
    const TempFolder temp;
    std::string text;
    // The UTF-8 text grows to at least 300,000 bytes. In CP1251 it is a little over half as long,
    // because a Cyrillic letter takes one byte there and not two.
    while (text.size() < 300000)
        text += kPangram;
    std::ofstream(temp.path() / "plain.txt", std::ios::binary) << text;
    std::ofstream(temp.path() / "old.txt", std::ios::binary) << encoded(text, "CP1251");
    const Ran plain = run(launchOf({"--codes", "-f", "plain.txt"}, "", temp.path()));
    const Ran ran = run(launchOf({"--codes", "-f", "old.txt"}, "", temp.path()));
    EXPECT_EQ(ran.status, 0);
    // Compared as a plain truth value, so that a difference does not print both long outputs.
    EXPECT_TRUE(ran.out == plain.out);
    EXPECT_EQ(ran.errLines(), std::vector<std::string>{"slogofon-say: old.txt: not UTF-8; read as WINDOWS-1251" + kTaken});
}

// Bytes of no encoding that can be told: refused, naming --encoding, with
// nothing spoken, written or printed.
TEST(say_encodings_once, UnknownEncodingIsRefused)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    // Every byte value but zero comes equally often, 4 x 255 = 1,020 bytes in all, so the
    // frequency of the letters speaks for no encoding.
    std::string bytes;
    for (int round = 0; round < 4; ++round)
        for (int byte = 1; byte < 256; ++byte)
            bytes += static_cast<char>(byte);
    std::ofstream(temp.path() / "old.txt", std::ios::binary) << bytes;
    // Refused in both uses: with --codes nothing may be printed, and in a render no out.wav may be
    // made.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--codes", "-f", "old.txt"},
                                                 std::vector<std::string>{"--sounds", "tones", "-w", "out.wav", "-f", "old.txt"}}) {
        const Ran ran = run(launchOf(args, "", temp.path()));
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.errLines(), std::vector<std::string>{"slogofon-say: old.txt: not UTF-8, and which encoding it is "
                                                           "cannot be told; give it with --encoding=NAME"});
        EXPECT_FALSE(fs::exists(temp.path() / "out.wav"));
    }
}

// UTF-8 but for a byte: the line it is on is named, the others are read,
// and the status says that one was not.
TEST(say_encodings_once, MostlyValidUtf8StaysUtf8)
{
    const TempFolder temp;
    std::ofstream(temp.path() / "plain.txt", std::ios::binary) << "Съешь же ещё этих мягких булок\nПривет, мир!\n";
    std::ofstream(temp.path() / "old.txt", std::ios::binary)
        << "Съешь же ещё этих мягких булок\nда\xFFнет\nПривет, мир!\n";
    const Ran plain = run(launchOf({"--codes", "-f", "plain.txt"}, "", temp.path()));
    for (const bool fromFile : {true, false}) {
        const Ran ran = fromFile ? run(launchOf({"--codes", "-f", "old.txt"}, "", temp.path()))
                                 : run(launchOf({"--codes"}, readFile(temp.path() / "old.txt"), temp.path()));
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.out, plain.out);
        EXPECT_EQ(ran.errLines(), std::vector<std::string>{std::string("slogofon-say: ") + (fromFile ? "old.txt: " : "") +
                                                           "line 2: not valid UTF-8 (byte 5)"});
    }
}

// A line of UTF-8 with Russian in it, among lines in another encoding (two
// files put together, a log with two writers), is read as UTF-8: no line of
// a single-byte encoding with a Russian word in it is valid UTF-8. One that
// only holds a Russian letter of UTF-8 («Рё» in Windows-1251 is «и») is not.
// Before and after the choice stands, from a file and from a stream.
TEST(say_encodings_once, Utf8LineAmongAnotherEncodingIsReadAsUtf8)
{
    const TempFolder temp;
    std::string older;
    while (older.size() < 100000)
        older += kPangram;
    const std::string newer = "Лёша, привет!\n";
    const std::string roar = "Рёв моря.\n";
    for (const std::string &before : {kPangram, older}) {
        std::ofstream(temp.path() / "plain.txt", std::ios::binary) << before << newer << newer << roar;
        std::ofstream(temp.path() / "old.txt", std::ios::binary)
            << encoded(before, "CP1251") << newer << encoded(newer, "CP1251") << encoded(roar, "CP1251");
        const Ran plain = run(launchOf({"--codes", "-f", "plain.txt"}, "", temp.path()));
        ASSERT_EQ(plain.status, 0);
        for (const bool fromFile : {true, false}) {
            const Ran ran = fromFile ? run(launchOf({"--codes", "-f", "old.txt"}, "", temp.path()))
                                     : run(launchOf({"--codes"}, readFile(temp.path() / "old.txt"), temp.path()));
            const std::string name = fromFile ? "old.txt" : "standard input";
            const std::string label = name + ", " + std::to_string(before.size()) + " bytes before";
            EXPECT_EQ(ran.status, 0) << label;
            EXPECT_TRUE(ran.out == plain.out)
                << label << ": " << ran.out.substr(ran.out.size() - std::min<std::size_t>(ran.out.size(), 120));
            EXPECT_EQ(ran.errLines(),
                      std::vector<std::string>{"slogofon-say: " + name + ": not UTF-8; read as WINDOWS-1251" + kTaken})
                << label;
        }
    }
}

// An unpaired surrogate of UTF-16 is named with its line; the text after it
// stays aligned, with its mark and without.
TEST(say_encodings_once, UnpairedSurrogateNamesItsLine)
{
    const TempFolder temp;
    std::ofstream(temp.path() / "plain.txt", std::ios::binary) << "привет\nмир\n";
    const Ran plain = run(launchOf({"--codes", "-f", "plain.txt"}, "", temp.path()));
    const std::string lone("\x00\xD8", 2);
    for (const auto &[mark, name] : {std::pair<std::string, std::string>{"\xFF\xFE", "UTF-16"},
                                     std::pair<std::string, std::string>{"", "UTF-16LE"}}) {
        std::ofstream(temp.path() / "old.txt", std::ios::binary)
            << mark + encoded("привет\n", "UTF-16LE") + lone + encoded("да\nмир\n", "UTF-16LE");
        const Ran ran = run(launchOf({"--codes", "-f", "old.txt"}, "", temp.path()));
        EXPECT_EQ(ran.status, 2) << name;
        EXPECT_EQ(ran.out, plain.out) << name;
        std::vector<std::string> said;
        if (mark.empty())
            said.push_back("slogofon-say: old.txt: not UTF-8; read as UTF-16LE" + kTaken);
        said.push_back("slogofon-say: old.txt: line 2: not valid " + name);
        EXPECT_EQ(ran.errLines(), said);
    }
}

// UTF-16 without a mark that reads as no text is refused, not spoken as
// what its bytes are in another encoding.
TEST(say_encodings_once, UnreadableUtf16IsRefused)
{
    const TempFolder temp;
    std::ofstream(temp.path() / "old.txt", std::ios::binary) << encoded("Ωμέγα Ωμέγα\n", "UTF-16LE");
    const Ran ran = run(launchOf({"--codes", "-f", "old.txt"}, "", temp.path()));
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.errLines(), std::vector<std::string>{"slogofon-say: old.txt: not UTF-8, and which encoding it is "
                                                       "cannot be told; give it with --encoding=NAME"});
}

// A stream's first line, short and read alone, does not fix the encoding of
// the lines after it: they are read in the one they all read best in, and
// the change is told.
TEST(say_encodings_once, ShortFirstLineOfAStreamFixesNothing)
{
    int in[2], out[2], err[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        ::execl(SLOGOFON_SAY, SLOGOFON_SAY, "--codes", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    const auto readAll = [](int fd) {
        std::string text;
        char buffer[4096];
        for (ssize_t got = 0; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        return text;
    };
    // «Юг» alone reads as well in Mac Cyrillic («йог»).
    const std::string first = encoded("Юг\n", "CP1251");
    ASSERT_EQ(::write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // Its codes come before the rest is written: the first line was read alone.
    pollfd ready{out[0], POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 20000), 1);
    char buffer[64];
    ASSERT_GT(::read(out[0], buffer, sizeof buffer), 0);
    const std::string rest = encoded(kPangram, "CP1251");
    ASSERT_EQ(::write(in[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    ::close(in[1]);
    const std::string codes = readAll(out[0]);
    const std::string said = readAll(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(out[0]);
    ::close(err[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(codes, run(launchOf({"--codes"}, kPangram)).out);
    EXPECT_TRUE(said.ends_with("slogofon-say: standard input: not UTF-8; read as WINDOWS-1251" + kTaken + "\n")) << said;
}

// The bound is a line's, not the stream's: far more than the longest line
// allowed, in short lines, is read to its end.
TEST(say_codes, StreamLongerThanALineMayBeIsReadWhole)
{
    std::string lines;
    for (std::size_t i = 0; lines.size() <= (std::size_t{66} << 20); ++i)
        lines += "да\n";
    const Ran ran = run(launchOf({"--codes"}, lines));
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    EXPECT_TRUE(ran.out == lines) << ran.out.size() << " bytes of codes";
}

TEST(say_messages, BinaryFileIsNamedInAFewLines)
{
    const TempFolder temp;
    // Twenty lines of two bytes that UTF-8 never uses. The first two are also the mark of UTF-16
    // in little-endian order.
    std::string binary;
    for (int i = 0; i < 20; ++i)
        binary += "\xFF\xFE\n";
    std::ofstream(temp.path() / "bin.txt", std::ios::binary) << binary;
    // Said to be UTF-8: its mark of UTF-16 is not taken for one.
    const Ran ran = run(launchOf({"--codes", "--encoding=UTF-8", "-f", "bin.txt"}, "", temp.path()));
    EXPECT_EQ(ran.status, 2);
    std::vector<std::string> wanted;
    // Only the first five bad lines are told one by one, each with the place of its first bad
    // byte. The other 20 - 5 = 15 are summed up in one line, so a large binary file cannot flood
    // the terminal.
    for (int line = 1; line <= 5; ++line)
        wanted.push_back("slogofon-say: bin.txt: line " + std::to_string(line) + ": not valid UTF-8 (byte 1)");
    wanted.push_back("slogofon-say: bin.txt: 15 more lines are not valid UTF-8");
    EXPECT_EQ(ran.errLines(), wanted);
}

TEST(say_messages, MissingRecordingIsToldOncePerFile)
{
    const TempFolder temp;
    fs::create_directory(temp.path() / "empty");
    const Ran ran = run(launchOf({"--sounds", "empty", "-w", "out.wav", "мама мыла"}, "", temp.path()));
    EXPECT_EQ(ran.status, 1);
    // In the order of first need. The two words need м three times (ма, ма, мы) and а three times,
    // the space between them needs the recording named -, and ы and л are needed once each. A
    // count is given only when it is more than one.
    EXPECT_EQ(ran.errLines(),
              (std::vector<std::string>{
                  "slogofon-say: Cannot open \"empty/м.wav\": No such file or directory (needed 3 times)",
                  "slogofon-say: Cannot open \"empty/а.wav\": No such file or directory (needed 3 times)",
                  "slogofon-say: Cannot open \"empty/-.wav\": No such file or directory.",
                  "slogofon-say: Cannot open \"empty/ы.wav\": No such file or directory.",
                  "slogofon-say: Cannot open \"empty/л.wav\": No such file or directory."}));
}

TEST(say_messages, RussianUnderARussianLocale)
{
    const TempFolder temp;
    Launch launch = launchOf({"--loud"}, "", temp.path());
    // LC_ALL gives the UTF-8 encoding and LANGUAGE the language, so the case names no Russian
    // locale that would have to be installed.
    launch.env = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "ru"}};
    const Ran ran = run(launch);
    EXPECT_EQ(ran.status, 2);
    // The hint on the second line has to be translated along with the message.
    EXPECT_EQ(ran.errLines(), (std::vector<std::string>{"slogofon-say: неизвестный параметр «--loud»",
                                                         "Попробуйте «slogofon-say --help» для получения подробной "
                                                         "справки."}));
}

// ---- Sound files of every type ----

struct Decoded {
    int format = 0;
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
};

// Returns nothing, with a failure already recorded, when the file cannot be opened. A caller has
// to assert the result before using it.
std::optional<Decoded> decode(const fs::path &file)
{
    // libsndfile wants the structure zeroed before it opens a file for reading, since it takes the
    // format field as input for raw files.
    SF_INFO info{};
    SNDFILE *sound = sf_open(file.c_str(), SFM_READ, &info);
    if (!sound) {
        // With no file open, a null pointer asks for the reason of the last failed open.
        ADD_FAILURE() << file << ": " << sf_strerror(nullptr);
        return std::nullopt;
    }
    Decoded decoded{info.format, info.samplerate, info.channels, {}};
    // A frame is one sample for each channel, so 44,100 stereo frames need room for 88,200
    // samples.
    decoded.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    // This function counts in frames, not in samples, and converts whatever the file holds to 16
    // bits, which lets lossy and lossless types be compared alike.
    sf_readf_short(sound, decoded.samples.data(), info.frames);
    sf_close(sound);
    return decoded;
}

struct Type {
    std::string name;
    std::vector<std::string> args; // how the output is named
    std::string file;
    // The container and the coding inside it, joined as libsndfile does it.
    int format;
    int rate;
    // Chooses how exactly the length must fit.
    bool lossless;
};

void PrintTo(const Type &c, std::ostream *out) { *out << c.name; }

class say_types : public ::testing::TestWithParam<Type> {};

// "аб": а from 0 to 700 ms, б from 300 to 1000 ms.
TEST_P(say_types, FileIsOfTheTypeItsNameAsks)
{
    const Type &c = GetParam();
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    std::vector<std::string> args = {"--sounds", "tones"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("аб");
    const Ran ran = run(launchOf(args, "", temp.path()));
    ASSERT_EQ(ran.status, 0) << ran.err;
    const auto decoded = decode(temp.path() / c.file);
    ASSERT_TRUE(decoded);
    // Container and coding are compared one by one through their masks, which leaves out the bits
    // for the byte order.
    EXPECT_EQ(decoded->format & SF_FORMAT_TYPEMASK, c.format & SF_FORMAT_TYPEMASK);
    EXPECT_EQ(decoded->format & SF_FORMAT_SUBMASK, c.format & SF_FORMAT_SUBMASK);
    EXPECT_EQ(decoded->rate, c.rate);
    EXPECT_EQ(decoded->channels, 2);
    // The samples of both channels are counted, hence the division by 2: 88,200 / 2 / 44,100 is
    // one second.
    const double seconds = static_cast<double>(decoded->samples.size()) / 2 / c.rate;
    // Lossy encoders pad the start and end a little.
    EXPECT_NEAR(seconds, 1.0, c.lossless ? 0.0001 : 0.1);
    // A file of the right type and length could still be silent. The tones peak at 20,000, so half
    // of that is passed even after lossy coding.
    EXPECT_TRUE(std::any_of(decoded->samples.begin(), decoded->samples.end(), [](std::int16_t s) { return s > 10000; }));
    // Counts what is in the folder: tones and the sound file make 2, and a temporary file left
    // behind would make 3.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 2)
        << "only the recordings and the file";
}

// Ogg Vorbis and Opus share a container, so only the coding tells them apart. The last case has a
// name whose ending says nothing of FLAC, and -t decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, say_types,
    ::testing::Values(Type{"wav", {"-w", "out.wav"}, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, true},
                      Type{"flac", {"-w", "out.flac"}, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, true},
                      Type{"ogg", {"-w", "out.ogg"}, "out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, false},
                      Type{"opus", {"-w", "out.opus"}, "out.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, false},
                      Type{"mp3", {"-w", "out.mp3"}, "out.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100,
                           false},
                      Type{"upper_case_name", {"-w", "OUT.FLAC"}, "OUT.FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                           44100, true},
                      Type{"type_over_the_name", {"-t", "flac", "-w", "out.snd"}, "out.snd",
                           SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, true}),
    [](const auto &info) { return info.param.name; });

// The file has the recordings' own rate and layout when they all agree
// ("ж" alone is mono at 22,050 Hz), Opus at its 48 kHz, CD's stereo when
// they differ, and what --rate and --channels say when given.
struct Layout {
    std::string name;
    std::vector<std::string> args;
    std::string file;
    int rate;
    int channels;
    // Two letters take 1.0 second, because the second tone starts 300 ms after the first and lasts
    // 700.
    double seconds = 0.7; // of one tone
};

void PrintTo(const Layout &c, std::ostream *out) { *out << c.name; }

class say_layouts : public ::testing::TestWithParam<Layout> {};

TEST_P(say_layouts, AreTheRecordingsOwnUnlessChosen)
{
    const Layout &c = GetParam();
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    // The text to speak is the last of the case's own arguments, after any --rate and --channels.
    std::vector<std::string> args = {"--sounds", "tones", "-w", c.file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Ran ran = run(launchOf(args, "", temp.path()));
    ASSERT_EQ(ran.status, 0) << ran.err;
    const auto decoded = decode(temp.path() / c.file);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->rate, c.rate);
    EXPECT_EQ(decoded->channels, c.channels);
    // As long whatever the rate; lossy encoders pad a little.
    EXPECT_NEAR(static_cast<double>(decoded->samples.size()) / c.channels / c.rate, c.seconds, 0.08);
}

// In жа the mono recording at 22,050 Hz meets one of another layout, so the file becomes stereo at
// 44,100 Hz.
INSTANTIATE_TEST_SUITE_P(
    Cases, say_layouts,
    ::testing::Values(Layout{"agreeing_wav", {"ж"}, "out.wav", 22050, 1},
                      Layout{"agreeing_flac", {"ж"}, "out.flac", 22050, 1},
                      Layout{"agreeing_mp3", {"ж"}, "out.mp3", 22050, 1},
                      Layout{"opus_at_its_own_rate", {"ж"}, "out.opus", 48000, 1},
                      Layout{"differing", {"жа"}, "out.wav", 44100, 2, 1.0},
                      Layout{"chosen", {"--rate", "48000", "--channels", "2", "ж"}, "out.wav", 48000, 2},
                      Layout{"chosen_mono", {"--channels=1", "а"}, "out.ogg", 44100, 1}),
    [](const auto &info) { return info.param.name; });

TEST(say_types, FlacDecodesToTheWavSamples)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    // The text mixes stereo recordings with ж, which is mono at 22,050 Hz, so converted sound is
    // compared as well.
    for (const char *file : {"out.wav", "out.flac"}) {
        const Ran ran = run(launchOf({"--sounds", "tones", "-w", file, "абвг ж"}, "", temp.path()));
        ASSERT_EQ(ran.status, 0) << ran.err;
    }
    const auto wav = decode(temp.path() / "out.wav");
    const auto flac = decode(temp.path() / "out.flac");
    ASSERT_TRUE(wav && flac);
    // Two empty or cut-off files would also be equal, so a least length is asked for first.
    EXPECT_GT(wav->samples.size(), 100000u);
    EXPECT_TRUE(wav->samples == flac->samples);
}

// A pipe cannot seek back to a header: it gets the whole file at the end.
TEST(say_types, PipeGetsTheSameFileAsADisk)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    for (const char *type : {"wav", "flac"}) {
        const std::string file = std::string("out.") + type;
        ASSERT_EQ(run(launchOf({"--sounds", "tones", "-w", file, "абвг"}, "", temp.path())).status, 0);
        // The name - has no ending to tell the type by, so -t gives it.
        const std::string command = "cd '" + temp.path().string() + "' && " SLOGOFON_SAY " --sounds tones -t " +
                                    type + " -w - абвг | cat > piped";
        ASSERT_EQ(std::system(command.c_str()), 0) << type;
        // Byte for byte the same, header included. The shell's status is that of cat, so a render
        // that failed shows up here and not in the check above.
        EXPECT_TRUE(readFile(temp.path() / "piped") == readFile(temp.path() / file)) << type;
    }
}

// A name for standard output is standard output, also when that is a pipe,
// whose link in /proc leads to no path.
TEST(say_types, NamesOfAPipedStandardOutputAreIt)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    ASSERT_EQ(run(launchOf({"--sounds", "tones", "-w", "out.wav", "абвг"}, "", temp.path())).status, 0);
    // All three names lead to descriptor 1 of the program, and here that is a pipe. Resolving the
    // link would give a text that is no path, so the program has to recognise the output in
    // another way.
    for (const char *name : {"/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
        const std::string command = "cd '" + temp.path().string() + "' && " SLOGOFON_SAY " --sounds tones -w " +
                                    name + " абвг | cat > piped";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
        EXPECT_TRUE(readFile(temp.path() / "piped") == readFile(temp.path() / "out.wav")) << name;
    }
}

// A reader that has gone ends the program as it ends GNU tools: by SIGPIPE,
// without a word.
TEST(say_types, ClosedPipeEndsQuietly)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    // A render to -, a render to a path that means standard output, and the codes each have to end
    // in the same way.
    for (const std::string args : {"-w - абвг", "-w /dev/stdout абвг", "--codes абвг"}) {
        // The reader ends before a byte is written.
        const std::string command = "cd '" + temp.path().string() + "' && { sleep 0.2; " SLOGOFON_SAY
                                    " --sounds tones " + args + " 2>err; echo $? > status; } | true";
        ASSERT_EQ(std::system(command.c_str()), 0) << args;
        // 128 + 13, the number of SIGPIPE. A program that ignored the signal would get a write
        // error and end with a status of its own.
        EXPECT_EQ(readFile(temp.path() / "status"), "141\n") << args;
        EXPECT_EQ(readFile(temp.path() / "err"), "") << args;
    }
}

// -a scales the mix: half at 50, nothing at 0, and above 100 no further
// than the loudest recording stays below full scale (the tones peak at
// 20,000 of 32,767).
TEST(say_amplitude, ScalesTheMixAndNeverClips)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    // Keyed by the level as it is written on the command line, so that each render can be compared
    // with the one at 100.
    std::map<std::string, std::vector<std::int16_t>> samples;
    for (const char *level : {"100", "50", "0", "200"}) {
        const std::string file = std::string("a") + level + ".wav";
        const Ran ran = run(launchOf({"--sounds", "tones", "-a", level, "-w", file, "а"}, "", temp.path()));
        ASSERT_EQ(ran.status, 0) << ran.err;
        const auto decoded = decode(temp.path() / file);
        ASSERT_TRUE(decoded);
        samples[level] = decoded->samples;
    }
    const std::vector<std::int16_t> &full = samples["100"];
    ASSERT_FALSE(full.empty());
    int loudest = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        // A difference of 1 is allowed because half of an odd sample has to be rounded one way or
        // the other.
        ASSERT_LE(std::abs(samples["50"][i] - full[i] / 2), 1) << i;
        ASSERT_EQ(samples["0"][i], 0) << i;
        // At 200 the gain asked for is 2, but 20,000 x 2 = 40,000 is beyond 32,767. The gain found
        // must be about 1.59, which puts the peak near 31,800, and it must be the same for quiet
        // and loud samples; clipping would double the quiet ones and flatten the peaks.
        loudest = std::max(loudest, std::abs(static_cast<int>(samples["200"][i])));
        // Scaled, not clipped: the same shape, each sample by the same gain.
        ASSERT_NEAR(samples["200"][i], full[i] * 1.59, 2 + std::abs(full[i]) * 0.01) << i;
    }
    // Together the two bounds say that the peak stays below full scale and still uses most of it.
    EXPECT_LT(loudest, 32767);
    EXPECT_GT(loudest, 30000);
}

} // namespace
