// A pick is one atomic change of the game's file: rival instances take turns, kills leave
// the whole old or the whole new text and nothing beside it, the temporary file is never
// one that someone else can write or point elsewhere, and the game's file keeps its
// owner, group, mode, links and extended attributes.
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "driver_support.h"

namespace {

class PickSafetyTest : public SwitcherFaultTest {
  protected:
    void SetUp() override {
        SwitcherFaultTest::SetUp();
        write_file(target, GameText("A", "X"));
    }
    ProgramResult Pick(const char *choice, const char *group, Limits limits = {}) {
        int stderr_read;
        pid_t pid = StartDriver(driver, Args("pick", choice, group), limits, &stderr_read);
        return FinishDriver(pid, stderr_read);
    }
    void ExpectPicked(const ProgramResult &result, const std::string &text) {
        EXPECT_EQ(result.stderr_text, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read_file(target), text);
        EXPECT_EQ(DirectoryEntries(work), std::vector<std::string>{"game.conf"});
    }
};

TEST_F(PickSafetyTest, PickLeavesTheBytesOfBothPassesInOneReplacement) {
    std::string before = read_file(FIXTURES "/switch_before.conf");
    std::string two = root / "two.conf";
    write_file(target, before);
    write_file(two, before);
    config_file = two;
    for (const char *action : {"disable", "enable"}) {
        int stderr_read;
        const char *name = action[0] == 'd' ? "low" : "high";
        pid_t pid = StartDriver(driver, Args(action, name, "Detail"), {}, &stderr_read);
        ASSERT_EQ(FinishDriver(pid, stderr_read).status, 0);
    }
    config_file = target;
    ProgramResult result = Pick("high", "Detail");
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.status, 0);
    std::string after = read_file(target);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, read_file(two));
    EXPECT_EQ(read_file(temp), after);
}

TEST_F(PickSafetyTest, FailedPickIsReportedOnceAndLeavesTheWholeOldText) {
    GiveToRunner(work);
    GiveToRunner(other);
    chmod(target.c_str(), 0444);
    ProgramResult result = RunAsUser("pick", "B", "G");
    EXPECT_EQ(result.stderr_text,
              "Unable to write  to " + target + "\n" + target + ": Permission denied\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(target), GameText("A", "X"));
    EXPECT_EQ(read_file(temp), GameText("B", "X"));
}

// The user mends what made a pick fail, and the next pick works: the failed pick left no
// temporary file that its owner may not write, and one left so (by hand, or by an older
// version of the program) is the owner's to replace.
TEST_F(PickSafetyTest, PickAfterAMendedFailureWorks) {
    GiveToRunner(work);
    GiveToRunner(other);
    for (bool temp_left_read_only : {false, true}) {
        SCOPED_TRACE(temp_left_read_only ? "temporary file left read-only" : "as the pick left it");
        write_file(target, GameText("A", "X"));
        GiveToRunner(target);
        chmod(target.c_str(), 0444);
        EXPECT_EQ(RunAsUser("pick", "B", "G").status, 1);
        chmod(target.c_str(), 0644);
        if (temp_left_read_only) chmod(temp.c_str(), 0444);
        ProgramResult result = RunAsUser("pick", "B", "G");
        EXPECT_EQ(result.stderr_text, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read_file(target), GameText("B", "X"));
        EXPECT_EQ(ModeOf(temp) & 0600, 0600u);
    }
}

// Two instances switch one group each, at the same time, round after round; each round
// must end with both switches in the file and nothing left beside it.
TEST_F(PickSafetyTest, RivalInstancesTakeTurnsAndNoSwitchIsLost) {
    const size_t BODY = 2000; // passes long enough to overlap
    write_file(target, GameText("A", "X", BODY));
    for (bool shared_temp : {true, false}) {
        SCOPED_TRACE(shared_temp ? "one temporary file" : "two temporary files");
        for (int round = 0; round < 80; ++round) {
            const char *g = round % 2 ? "A" : "B", *h = round % 2 ? "X" : "Y";
            std::vector<std::string> args_g = Args("pick", g, "G"), args_h = Args("pick", h, "H");
            if (!shared_temp) args_h[3] = other + "/second.temp";
            int err_g, err_h;
            pid_t pid_g = StartDriver(driver, args_g, {}, &err_g);
            pid_t pid_h = StartDriver(driver, args_h, {}, &err_h);
            ProgramResult rg = FinishDriver(pid_g, err_g), rh = FinishDriver(pid_h, err_h);
            ASSERT_EQ(rg.status, 0) << "round " << round << ": " << rg.stderr_text;
            ASSERT_EQ(rh.status, 0) << "round " << round << ": " << rh.stderr_text;
            ASSERT_EQ(rg.stderr_text + rh.stderr_text, "") << "round " << round;
            ASSERT_TRUE(read_file(target) == GameText(g, h, BODY)) << "round " << round;
            ASSERT_EQ(DirectoryEntries(work), std::vector<std::string>{"game.conf"});
        }
    }
}

// Two names of one file in two directories (a file linked into two installations): the
// picks through them take turns on the file itself, not only on each name's directory.
TEST_F(PickSafetyTest, PicksThroughHardLinksInTwoDirectoriesTakeTurns) {
    const size_t BODY = 2000;
    write_file(target, GameText("A", "X", BODY));
    std::string second = other + "/second.conf";
    ASSERT_EQ(link(target.c_str(), second.c_str()), 0);
    for (int round = 0; round < 50; ++round) {
        const char *g = round % 2 ? "A" : "B", *h = round % 2 ? "X" : "Y";
        std::vector<std::string> args_g = Args("pick", g, "G"), args_h = Args("pick", h, "H");
        args_h[2] = second;
        args_h[3] = root / "second.temp";
        int err_g, err_h;
        pid_t pid_g = StartDriver(driver, args_g, {}, &err_g);
        pid_t pid_h = StartDriver(driver, args_h, {}, &err_h);
        ProgramResult rg = FinishDriver(pid_g, err_g), rh = FinishDriver(pid_h, err_h);
        ASSERT_EQ(rg.stderr_text + rh.stderr_text, "") << "round " << round;
        ASSERT_EQ(rg.status, 0) << "round " << round;
        ASSERT_EQ(rh.status, 0) << "round " << round;
        ASSERT_TRUE(read_file(target) == GameText(g, h, BODY)) << "round " << round;
        ASSERT_EQ(StatOf(second).st_ino, StatOf(target).st_ino);
    }
    EXPECT_EQ(DirectoryEntries(work), std::vector<std::string>{"game.conf"});
}

TEST_F(PickSafetyTest, KilledPickLeavesTheWholeOldOrNewTextAndNothingBesideIt) {
    const size_t BODY = 40000; // several MiB
    std::string a = GameText("A", "X", BODY), b = GameText("B", "X", BODY);
    write_file(target, a);
    KillRounds(Args("picks", "B,A", "G"), a, b);
    // The next pick removes what a kill may have left.
    ProgramResult result = Pick("B", "G");
    ExpectPicked(result, b);
}

// SIGTERM, SIGINT and SIGHUP wait until the file is whole again, also while a file with
// a second hard link is rewritten in place, where a kill could leave a mix; and they leave
// no new file beside it. The driver has an idle thread beside the one that picks, as the
// window has, so that a signal may be handed to either.
TEST_F(PickSafetyTest, EndingSignalsLeaveTheWholeOldOrNewTextAndNothingBesideIt) {
    const size_t BODY = 40000; // several MiB
    std::string a = GameText("A", "X", BODY), b = GameText("B", "X", BODY);
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "rewritten in place through a second hard link" : "replaced");
        write_file(target, a);
        std::string link = other + "/linked.conf";
        if (linked) {
            ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
        }
        KillRounds(Args("picks", "B,A", "G"), a, b, {SIGTERM, SIGINT, SIGHUP}, 18);
        if (linked) {
            EXPECT_EQ(StatOf(link).st_ino, StatOf(target).st_ino);
            unlink(link.c_str());
        }
    }
}

TEST_F(PickSafetyTest, TemporaryFileThatOthersControlIsNotUsed) {
    // The fallback beside the installation directory takes over.
    Directory(root / "install", 0755);
    Directory(root / "install/sub", 0755);
    Directory(root / "install/other", 0755);
    install = root / "install/sub";
    temp_file = "../other/config.temp";
    std::string fallback = root / "install/other/config.temp";
    std::string private_file = root / "private";
    write_file(private_file, "mine\n");
    chmod(private_file.c_str(), 0600);
    struct Case {
        const char *what;
        std::function<void()> plant;
        bool needs_root;
    };
    std::vector<Case> cases = {
        {"a symbolic link", [&] { symlink(private_file.c_str(), temp.c_str()); }, false},
        {"a file everyone may write",
         [&] {
             write_file(temp, "planted\n");
             chmod(temp.c_str(), 0666);
         },
         false},
        {"another user's file",
         [&] {
             write_file(temp, "planted\n");
             chmod(temp.c_str(), 0644);
             chown(temp.c_str(), NOBODY, NOBODY);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && geteuid() != 0) {
            std::cout << "[  SKIPPED ] " << c.what << ": needs root to give a file away\n";
            continue;
        }
        unlink(temp.c_str());
        unlink(fallback.c_str());
        write_file(target, GameText("A", "X"));
        c.plant();
        std::string planted = S_ISLNK(ModeOf(temp)) ? "" : read_file(temp);
        ExpectPicked(Pick("B", "G"), GameText("B", "X"));
        EXPECT_EQ(read_file(private_file), "mine\n");
        if (!planted.empty()) {
            EXPECT_EQ(read_file(temp), planted);
        }
        EXPECT_EQ(read_file(fallback), GameText("B", "X"));
    }
}

TEST_F(PickSafetyTest, PrivateGameFileGetsAPrivateTemporaryFile) {
    chmod(target.c_str(), 0600);
    ExpectPicked(Pick("B", "G"), GameText("B", "X"));
    EXPECT_EQ(ModeOf(temp) & 0777, 0600u);
    EXPECT_EQ(ModeOf(target) & 0777, 0600u);
    // An older temporary file loses what the game file does not allow.
    chmod(temp.c_str(), 0644);
    ExpectPicked(Pick("A", "G"), GameText("A", "X"));
    EXPECT_EQ(ModeOf(temp) & 0777, 0600u);
}

TEST_F(PickSafetyTest, GameFileThatOthersMayWriteGetsATemporaryFileOnlyTheUserWrites) {
    chmod(target.c_str(), 0666);
    Limits limits;
    limits.umask = 0;
    ExpectPicked(Pick("B", "G", limits), GameText("B", "X"));
    EXPECT_EQ(ModeOf(temp) & 0777, 0644u);
    EXPECT_EQ(ModeOf(target) & 0777, 0666u);
}

TEST_F(PickSafetyTest, NewGameFileTakesItsModeFromTheUmask) {
    // Found only in the installation directory, written back under its plain name.
    install = root / "install";
    Directory(install, 0755);
    write_file(install + "/game.conf", GameText("A", "X"));
    unlink(target.c_str());
    config_file = "game.conf";
    Limits limits;
    limits.umask = 027;
    int stderr_read;
    pid_t pid = StartDriver(driver, Args("enable", "A", "G"), limits, &stderr_read);
    ExpectPicked(FinishDriver(pid, stderr_read), GameText("A", "X"));
    EXPECT_EQ(ModeOf(target) & 0777, 0640u);
}

TEST_F(PickSafetyTest, SecondHardLinkSeesTheNewText) {
    std::string link = other + "/linked.conf";
    ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
    ExpectPicked(Pick("B", "G"), GameText("B", "X"));
    EXPECT_EQ(read_file(link), GameText("B", "X"));
    EXPECT_EQ(StatOf(link).st_ino, StatOf(target).st_ino);
}

TEST_F(PickSafetyTest, ExtendedAttributesStay) {
    const char value[] = "kept";
    if (setxattr(target.c_str(), "user.note", value, sizeof value, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here: " << strerror(errno);
    ExpectPicked(Pick("B", "G"), GameText("B", "X"));
    char read_back[16] = {};
    EXPECT_EQ(getxattr(target.c_str(), "user.note", read_back, sizeof read_back),
              ssize_t(sizeof value));
    EXPECT_STREQ(read_back, value);
}

TEST_F(PickSafetyTest, SharedGroupFileKeepsItsOwnerAndGroupForEveryMember) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as two members of a group";
    const gid_t GAMES = 4242;
    // The directory lets the group make new files too: the file is still kept as it is.
    ASSERT_EQ(chown(work.c_str(), 0, GAMES), 0);
    chmod(work.c_str(), 0775);
    ASSERT_EQ(chown(target.c_str(), 0, GAMES), 0);
    chmod(target.c_str(), 0664);
    chmod(other.c_str(), 01777);
    std::string text = GameText("A", "X");
    const char *picks[][2] = {{"B", "G"}, {"Y", "H"}, {"A", "G"}};
    for (int member = 0; member < 3; ++member) {
        SCOPED_TRACE(member);
        Limits limits;
        limits.user = RunAs{uid_t(65530 + member % 2), gid_t(65530 + member % 2), {GAMES}};
        temp_file = other + "/temp-" + std::to_string(member % 2);
        ProgramResult result = Pick(picks[member][0], picks[member][1], limits);
        EXPECT_EQ(result.stderr_text, "");
        EXPECT_EQ(result.status, 0);
        struct stat st = StatOf(target);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, GAMES);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
    }
    EXPECT_EQ(read_file(target), GameText("A", "Y"));
    EXPECT_EQ(DirectoryEntries(work), std::vector<std::string>{"game.conf"});
}

TEST_F(PickSafetyTest, PickGoesOnWithoutATurnWhereItCannotBeTaken) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user kept out of a directory";
    GiveToRunner(work);
    GiveToRunner(target);
    GiveToRunner(other);
    chmod(work.c_str(), 0311); // no listing, so no lock on it
    ProgramResult result = RunAsUser("pick", "B", "G");
    chmod(work.c_str(), 0755);
    ExpectPicked(result, GameText("B", "X"));
}

} // namespace
