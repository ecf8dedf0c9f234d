// Other programs that write the game's file while picks run: an editor that saves by
// renaming a new file over it, and a game or editor that rewrites it in place in pieces.
// No save of theirs may be lost to a pick that read the file before it, and no pick may
// make a half-written file the game file.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "driver_support.h"

namespace {

const size_t BODY = 15000; // a file of two MiB
const int SAVES = 30;

// The text of the outside program's save number `save`, after picks left `g` current.
std::string Saved(int save, const std::string &g, size_t body_lines = BODY) {
    static const std::string a = GameText("A", "X", BODY), b = GameText("B", "X", BODY);
    const std::string &text = body_lines != BODY ? GameText(g, "X", body_lines) : g == "A" ? a : b;
    return text + "<!-- save " + std::to_string(save) + " -->\n";
}

void Pause(int milliseconds) { usleep(milliseconds * 1000); }

// Saves as an editor does that writes a new file and renames it over the old one.
void SaveByRenaming(const std::string &target, const std::string &text) {
    std::string next = target + ".editor-save";
    write_file(next, text);
    ASSERT_EQ(rename(next.c_str(), target.c_str()), 0);
}

// Saves as a program does that rewrites the file where it stands, in pieces with pauses.
void SaveInPlace(const std::string &target, const std::string &text) {
    int fd = open(target.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    const size_t PIECES = 6;
    for (size_t at = 0, piece = text.size() / PIECES + 1; at < text.size(); at += piece) {
        size_t size = std::min(piece, text.size() - at);
        ASSERT_EQ(write(fd, text.data() + at, size), ssize_t(size));
        Pause(2);
    }
    close(fd);
}

class OutsideWritersTest : public SwitcherFaultTest {
  protected:
    // Starts a driver that picks B and A in turn until it is ended.
    pid_t StartPicking(int *stderr_read) {
        return StartDriver(driver, Args("picks", "B,A", "G"), {}, stderr_read);
    }
    // Watches the file after save number `save` until a pick has made it that save with
    // B current; what is wrong with it on the way, or that no pick came before a deadline
    // that only a hung picker reaches, is the answer.
    std::string AwaitPickAfterSave(int save) {
        const std::string picked = Saved(save, "B"), saved = Saved(save, "A");
        const time_t deadline = time(nullptr) + 120;
        for (;;) {
            std::string text = read_file(target);
            if (text == picked) return "";
            if (text != saved)
                return "after save " + std::to_string(save) + ": a file of " +
                       std::to_string(text.size()) + " bytes that is neither choice whole";
            if (time(nullptr) > deadline)
                return "after save " + std::to_string(save) + ": no pick came";
            Pause(1);
        }
    }
    // Ends it with SIGTERM, which a pick holds off until the file is whole.
    ProgramResult StopPicking(pid_t pid, int stderr_read) {
        kill(pid, SIGTERM);
        return FinishDriver(pid, stderr_read);
    }
};

TEST_F(OutsideWritersTest, SavesRacingPicksAreNeitherLostNorGarbled) {
    struct Writer {
        const char *what;
        void (*save)(const std::string &, const std::string &);
    };
    const Writer writers[] = {{"renaming a new file over it", SaveByRenaming},
                              {"rewriting it in place in pieces", SaveInPlace}};
    for (const Writer &writer : writers) {
        SCOPED_TRACE(writer.what);
        write_file(target, Saved(0, "A"));
        int stderr_read;
        pid_t picker = StartPicking(&stderr_read);
        // Each save names its number; a pick keeps that line, so the file must name the
        // last save, with one choice or the other whole, until the next save. After each
        // save the picks go on, until one of them has picked B on top of it.
        std::string failure;
        for (int save = 1; save <= SAVES && failure.empty(); ++save) {
            writer.save(target, Saved(save, "A"));
            failure = AwaitPickAfterSave(save);
        }
        ProgramResult result = StopPicking(picker, stderr_read);
        EXPECT_EQ(failure, "") << result.stderr_text;
        EXPECT_EQ(result.status, 128 + SIGTERM) << result.stderr_text;
        std::string text = read_file(target);
        EXPECT_TRUE(text == Saved(SAVES, "A") || text == Saved(SAVES, "B"));
        EXPECT_EQ(DirectoryEntries(work), std::vector<std::string>{"game.conf"});
    }
}

// A program that keeps the file open for writing but leaves it alone (a game that holds
// its settings open) delays a pick for a moment only.
TEST_F(OutsideWritersTest, FileHeldOpenButLeftAloneIsPicked) {
    write_file(target, GameText("A", "X"));
    int held = open(target.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(held, 0);
    int stderr_read;
    pid_t pid = StartDriver(driver, Args("pick", "B", "G"), {}, &stderr_read);
    ProgramResult result = FinishDriver(pid, stderr_read);
    close(held);
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(target), GameText("B", "X"));
}

// A file that never stays as it was for a whole pick (a program that holds it open and
// rewrites it all the time) is left to that program, and the pick says so. The saves are
// small, so that they come many times in each attempt of the pick.
TEST_F(OutsideWritersTest, FileThatKeepsChangingIsLeftAloneAndSaidSo) {
    write_file(target, Saved(0, "A", 1));
    int game = open(target.c_str(), O_WRONLY);
    ASSERT_GE(game, 0);
    int stderr_read;
    pid_t pid = StartDriver(driver, Args("pick", "B", "G"), {}, &stderr_read);
    int save = 0, status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        std::string text = Saved(++save, "A", 1);
        ASSERT_EQ(pwrite(game, text.data(), text.size(), 0), ssize_t(text.size()));
        ASSERT_EQ(ftruncate(game, text.size()), 0);
    }
    close(game);
    // Reaped above: only its messages are left to read.
    ProgramResult result{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ""};
    char buffer[4096];
    for (ssize_t n; (n = read(stderr_read, buffer, sizeof buffer)) > 0;)
        result.stderr_text.append(buffer, n);
    close(stderr_read);
    EXPECT_EQ(result.stderr_text, "The file " + target + " keeps changing; it was left as it is\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(target), Saved(save, "A", 1));
    EXPECT_EQ(DirectoryEntries(work), std::vector<std::string>{"game.conf"});
}

} // namespace
