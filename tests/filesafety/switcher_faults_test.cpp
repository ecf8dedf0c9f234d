// Real faults around a switcher pass: devices as the temporary file, full disks, files and
// directories that the user may not write, links, and kills in the middle of a pass. Each
// pass runs in a driver process, so that fatal ends, limits and kills stay out of here.
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "driver_support.h"

namespace {

TEST_F(SwitcherFaultTest, TemporaryFileThatIsNoRegularFileOrIsTheTargetIsRefusedBeforeAnyWrite) {
    // No fallback either: the installation directory does not exist.
    install = root / "nowhere";
    // The FIFO, the directory and the symbolic link back to game.conf are made in the work
    // directory, so that the relative temporary names in the cases below point at them.
    mkfifo((work + "/fifo").c_str(), 0644);
    mkdir((work + "/subdir").c_str(), 0755);
    symlink("game.conf", (work + "/link").c_str());
    // Beneath the message, each place the file was tried and why it could not be used.
    const std::string missing = ": No such file or directory\n";
    // An absolute device path gives a single reason line. A relative name is tried first in the
    // work directory and then under the installation directory, which does not exist, so its
    // second line ends in "No such file or directory".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/dev/full", "/dev/full: not a regular file\n"},
        {"/dev/zero", "/dev/zero: not a regular file\n"},
        {"fifo", work + "/fifo: not a regular file\n" + install + "/fifo" + missing},
        {"subdir", work + "/subdir: not a regular file\n" + install + "/subdir" + missing},
        {"game.conf",
         work + "/game.conf: the game file itself\n" + install + "/game.conf" + missing},
        {"link", work + "/link: not a regular file\n" + install + "/link" + missing},
    };
    for (const auto &[device, reasons] : cases) {
        SCOPED_TRACE(device);
        temp_file = device;
        Limits limits;
        // This caps at 1 MiB any file that the pass might still write, so a write that was wrongly
        // let through cannot fill the disk.
        limits.file_size = 1 << 20;
        ProgramResult result = Run("disable", limits);
        EXPECT_EQ(result.stderr_text, "Unable to write to " + device + "\n" + reasons);
        // Status 255 is the fatal end, as opposed to the 0 that a reported write failure of the
        // target gives in the tests below.
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(read_file(target), BEFORE);
    }
}

// The same refusal when the file turns into something else after the program started:
// at the pick, which must not wait for a FIFO's writer or open a device.
TEST_F(SwitcherFaultTest, GameFileThatIsNoRegularFileIsRefusedAtThePick) {
    // Each kind replaces the game file after setup. The program must refuse it when it reads, with
    // its kind left unchanged and nothing created beside it.
    for (const char *kind : {"directory", "FIFO", "socket", "device"}) {
        std::string what = kind;
        SCOPED_TRACE(what);
        // Both calls are made because the previous round may have left a directory, which unlink
        // cannot remove, or a file node, which rmdir cannot remove; the call that does not fit
        // simply fails.
        unlink(target.c_str());
        rmdir(target.c_str());
        if (what == "directory") mkdir(target.c_str(), 0755);
        if (what == "FIFO") mkfifo(target.c_str(), 0644);
        if (what == "socket") {
            // Binding a Unix socket to the path leaves a socket node there. Closing the descriptor
            // does not remove that node.
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            snprintf(address.sun_path, sizeof address.sun_path, "%s", target.c_str());
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
            close(fd);
        }
        // The game file becomes a link that resolves to a character device.
        if (what == "device") symlink("/dev/zero", target.c_str());
        // The kind of node is recorded so the test can check that the refusal left that node as it
        // found it.
        mode_t kind_before = ModeOf(target) & S_IFMT;
        Limits limits;
        // The time limit ends a driver that blocks, for example while opening the FIFO and waiting
        // for a writer, instead of hanging the test.
        limits.seconds = 20;
        ProgramResult result = Run("enable", limits);
        // A directory is reported with the system's error text, while every other kind gets the
        // program's own words.
        std::string reason = what == "directory" ? "Is a directory" : "not a regular file";
        EXPECT_EQ(result.stderr_text,
                  "Unable to read from " + target + "\n" + target + ": " + reason + "\n");
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(ModeOf(target) & S_IFMT, kind_before);
        EXPECT_EQ(DirectoryEntries(work), std::vector<std::string>{"game.conf"});
    }
}

TEST_F(SwitcherFaultTest, FailedWriteOfTheTemporaryFileEndsTheProcessAndKeepsTheTarget) {
    // With 200000 extra bytes the new text is larger than the 64 KiB file size limit, so the write
    // of the temporary file fails partway through.
    std::string big = BEFORE + std::string(200000, 'x') + "\n";
    write_file(target, big);
    Limits limits;
    limits.file_size = 64 * 1024;
    ProgramResult result = Run("disable", limits);
    EXPECT_EQ(result.stderr_text, "Unable to write to " + temp + "\n");
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(read_file(target), big);
}

TEST_F(SwitcherFaultTest, TextIsReadBackFromTheFallbackItWasWrittenTo) {
    GiveToRunner(work);
    GiveToRunner(target);
    GiveToRunner(other);
    install = other;
    temp_file = "config.temp";
    // The stale read-only file sits where the relative temporary name points first. The pass must
    // fall back to the installation directory, read the text back from there and leave the stale
    // file untouched.
    std::string stale = work + "/config.temp";
    write_file(stale, "stale\n");
    chmod(stale.c_str(), 0444);
    ProgramResult result = RunAsUser();
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(target), AFTER);
    EXPECT_EQ(read_file(other + "/config.temp"), AFTER);
    EXPECT_EQ(read_file(stale), "stale\n");
}

TEST_F(SwitcherFaultTest, LinkedTargetStaysALinkAndItsFileKeepsItsMode) {
    std::string real = other + "/real.conf";
    write_file(real, BEFORE);
    chmod(real.c_str(), 0640);
    unlink(target.c_str());
    ASSERT_EQ(symlink(real.c_str(), target.c_str()), 0);
    ProgramResult result = Run();
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(S_ISLNK(ModeOf(target)));
    EXPECT_EQ(read_file(real), AFTER);
    EXPECT_EQ(ModeOf(real) & 07777, 0640u);
    // Only the real file and the temporary file are listed, so nothing new was created beside
    // real.conf, and the link itself stayed a link.
    EXPECT_EQ(DirectoryEntries(other), (std::vector<std::string>{"config.temp", "real.conf"}));
}

TEST_F(SwitcherFaultTest, ReadOnlyTargetIsReportedAndLeftAsItWas) {
    GiveToRunner(work);
    GiveToRunner(other);
    GiveToRunner(target);
    chmod(target.c_str(), 0444);
    ProgramResult result = RunAsUser();
    EXPECT_EQ(result.stderr_text,
              "Unable to write  to " + target + "\n" + target + ": Permission denied\n");
    // A refused write of the game file is reported but still exits with 0, unlike a failed write
    // of the temporary file.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(target), BEFORE);
    // The temporary file already holds the whole new text; only the step that moves it onto the
    // game file failed.
    EXPECT_EQ(read_file(temp), AFTER);
    EXPECT_EQ(DirectoryEntries(work), std::vector<std::string>{"game.conf"});
}

TEST_F(SwitcherFaultTest, TargetInADirectoryThatRefusesNewFilesIsRewrittenInPlace) {
    GiveToRunner(other);
    GiveToRunner(target);
    // Without write permission on the directory, no new file can take the game file's name, so the
    // game file must be rewritten through its own inode, keeping its mode.
    chmod(work.c_str(), 0555);
    ProgramResult result = RunAsUser();
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(target), AFTER);
    EXPECT_EQ(ModeOf(target) & 07777, 0644u);
    EXPECT_EQ(DirectoryEntries(work), std::vector<std::string>{"game.conf"});
}

TEST_F(SwitcherFaultTest, ReadOnlyTargetInADirectoryThatRefusesNewFilesIsLeftAsItWas) {
    GiveToRunner(other);
    chmod(target.c_str(), 0444);
    chmod(work.c_str(), 0555);
    ProgramResult result = RunAsUser();
    EXPECT_EQ(result.stderr_text,
              "Unable to write  to " + target + "\n" + target + ": Permission denied\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(target), BEFORE);
}

// A filesystem with room for the target but not for a second copy of it.
class SmallFilesystemTest : public SwitcherFaultTest {
  protected:
    void SetUp() override {
        SwitcherFaultTest::SetUp();
        Directory(small, 0755);
        // The tmpfs is 256 KiB and the game file about 150 KiB, so the old text fits but a second
        // copy beside it does not.
        if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "mounting a small tmpfs needs root: " << strerror(errno);
        mounted = true;
        config_file = small + "/game.conf";
        write_file(config_file, big);
    }
    void TearDown() override {
        // A lazy unmount still detaches the filesystem if something holds it open.
        if (mounted) umount2(small.c_str(), MNT_DETACH);
        SwitcherFaultTest::TearDown();
    }
    std::string small = root / "small";
    std::string big = BEFORE + std::string(150 * 1024, 'x') + "\n";
    bool mounted = false;
};

TEST_F(SmallFilesystemTest, TemporaryFileWithoutRoomEndsTheProcessAndKeepsTheTarget) {
    temp_file = small + "/config.temp";
    ProgramResult result = Run();
    EXPECT_EQ(result.stderr_text, "Unable to write to " + temp_file + "\n");
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(read_file(config_file), big);
}

TEST_F(SmallFilesystemTest, TargetWithoutRoomForItsNewTextKeepsItsOldText) {
    ProgramResult result = Run();
    EXPECT_EQ(result.stderr_text, "Unable to write  to " + config_file + "\n" + config_file +
                                      ": No space left on device\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(config_file), big);
    EXPECT_EQ(DirectoryEntries(small), std::vector<std::string>{"game.conf"});
    // The temporary file lives outside the small filesystem, so it holds the whole new text even
    // though the game file could not take it.
    std::string after = AFTER + std::string(150 * 1024, 'x') + "\n";
    EXPECT_EQ(read_file(temp), after);
}

// Room for the new text is reserved before the first byte is overwritten, so a full disk
// leaves the old text whole rather than a mix of both.
TEST_F(SmallFilesystemTest, FailedRewriteInPlaceIsReportedAndLeavesTheOldTextWhole) {
    std::string blocks, live;
    // Each "#A\n#end\n" pair is 8 bytes and its live form is 26 bytes. Over 12000 rounds that is
    // 96000 bytes growing to 312000, which is more than the 262144 bytes of the tmpfs.
    for (int i = 0; i < 12000; ++i) {
        blocks += "#A\n#end\n";
        live += "<!-- #A -->\n<!-- #end -->\n";
    }
    write_file(config_file, blocks);
    GiveToRunner(config_file);
    GiveToRunner(other);
    // A read-only directory forces the rewrite in place, and the permission is restored before any
    // assertion so teardown can clean up.
    chmod(small.c_str(), 0555);
    ProgramResult result = RunAsUser("enable");
    chmod(small.c_str(), 0755);
    EXPECT_EQ(result.stderr_text, "Unable to write  to " + config_file + "\n" + config_file +
                                      ": No space left on device\n");
    EXPECT_EQ(result.status, 0);
    // The whole old text shows that the missing room was found before any byte of the target was
    // overwritten.
    EXPECT_EQ(read_file(config_file), blocks);
    EXPECT_EQ(read_file(temp), live);
}

// A target of some MiB with many blocks; the driver toggles one choice until killed.
TEST_F(SwitcherFaultTest, KilledPassLeavesTheWholeOldOrTheWholeNewText) {
    // In "before" each block is live; in "after" each block is commented out and the choice is set
    // to none.
    std::string before = "#set G A\n", after = "#set G none\n";
    for (int i = 0; i < 40000; ++i) {
        std::string body = "  <value index=\"" + std::to_string(i) + "\" text=\"some words\"/>\n";
        before += "<!-- #A -->\n" + body + "<!-- #end -->\n";
        after += "<!-- #A\n" + body + "#end -->\n";
    }
    write_file(target, before);
    // KillRounds is given both texts, and those are the only two the file may hold after a kill.
    KillRounds(Args("toggle"), before, after);
}

} // namespace
