// The replacement of a file whose filesystem refuses the rename over it. This program is
// linked with its renames wrapped, so that each test decides what they answer, as a file
// bind-mounted on its own or a filesystem without rename would, without root or mounts.
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "replace.h"
#include "test_support.h"

namespace {

// What the renames answer: 0 lets the real one run.
int exchange_error = 0; // a rename that swaps two names
int rename_error = 0;   // a plain rename over the target
// What happens to the target when a rename is refused.
void (*on_refusal)() = nullptr;

int refuse(int error) {
    if (on_refusal) on_refusal();
    errno = error;
    return -1;
}

} // namespace

// Failures name the result.
void PrintTo(replace_result result, std::ostream *out) {
    const char *NAMES[] = {"replaced", "cannot_write", "cannot_read", "changed"};
    *out << NAMES[int(result)];
}

extern "C" int __real_renameat2(int, const char *, int, const char *, unsigned);
extern "C" int __real_renameat(int, const char *, int, const char *);

extern "C" int __wrap_renameat2(int from_dir, const char *from, int to_dir, const char *to,
                                unsigned flags) {
    if ((flags & RENAME_EXCHANGE) && exchange_error) return refuse(exchange_error);
    return __real_renameat2(from_dir, from, to_dir, to, flags);
}

extern "C" int __wrap_renameat(int from_dir, const char *from, int to_dir, const char *to) {
    if (rename_error) return refuse(rename_error);
    return __real_renameat(from_dir, from, to_dir, to);
}

namespace {

const std::string OLD_TEXT = "the old text\n";
const std::string NEW_TEXT = "the new text, which is longer\n";

ino_t InodeOf(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::vector<std::string> Entries(const std::string &path) {
    std::vector<std::string> names;
    if (DIR *dir = opendir(path.c_str())) {
        while (dirent *entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// The new text in a file of its own, as a pass leaves it in the temporary file.
unique_fd SourceOf(const std::string &text) {
    unique_fd source(memfd_create("source", MFD_CLOEXEC));
    EXPECT_TRUE(source && write_all(source.fd, text.data(), text.size()));
    return source;
}

TempDir dir;
const std::string TARGET = dir / "game.conf";

class ReplaceTest : public ::testing::Test {
  protected:
    void SetUp() override { Renames(0, 0); }
    void TearDown() override { Renames(0, 0); }

    // The target holds OLD_TEXT, and the renames answer as told.
    void Renames(int exchange, int rename) {
        exchange_error = exchange;
        rename_error = rename;
        on_refusal = nullptr;
        write_file(TARGET, OLD_TEXT);
        before = InodeOf(TARGET);
    }

    // A whole replacement of the target by NEW_TEXT.
    replace_result Replace() {
        file_turn turn = take_turn(TARGET);
        replacement next = prepare_replacement(turn);
        next.expected = stamp_at(turn.directory.fd, turn.name.c_str());
        EXPECT_EQ(next.how, replacement::way::new_file);
        write_replacement(next, NEW_TEXT.data(), NEW_TEXT.size());
        unique_fd source = SourceOf(NEW_TEXT);
        return finish_replacement(next, turn, source.fd, NEW_TEXT.size());
    }

    ino_t before = 0;
};

TEST_F(ReplaceTest, TargetThatNoRenameCanReplaceIsRewrittenInPlaceAndOtherFailuresKeepIt) {
    struct rename_case {
        const char *what;
        int exchange, rename;
        replace_result result;
        bool in_place; // the target keeps its identity: no new file took its name
    };
    const rename_case CASES[] = {
        {"a rename as usual", 0, 0, replace_result::replaced, false},
        {"a mount point", EBUSY, EBUSY, replace_result::replaced, true},
        {"a mount point, no swap of names", EINVAL, EBUSY, replace_result::replaced, true},
        {"no rename at all", ENOSYS, ENOSYS, replace_result::replaced, true},
        {"no rename over a file", EOPNOTSUPP, EOPNOTSUPP, replace_result::replaced, true},
        {"a rename across filesystems", EXDEV, EXDEV, replace_result::replaced, true},
        {"a directory that keeps its names", EPERM, EPERM, replace_result::replaced, true},
        {"a failing disk", EIO, 0, replace_result::cannot_write, true},
        {"a failing disk, no swap of names", EINVAL, EIO, replace_result::cannot_write, true},
        {"a full directory", ENOSPC, 0, replace_result::cannot_write, true},
    };
    for (const rename_case &C : CASES) {
        SCOPED_TRACE(C.what);
        Renames(C.exchange, C.rename);
        EXPECT_EQ(Replace(), C.result);
        bool replaced = C.result == replace_result::replaced;
        EXPECT_EQ(read_file(TARGET), replaced ? NEW_TEXT : OLD_TEXT);
        EXPECT_EQ(InodeOf(TARGET) == before, C.in_place);
        EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"game.conf"});
    }
}

// The rewrite in place that stands in for a refused rename checks the target as every
// rewrite in place does: another program's save made meanwhile stays.
TEST_F(ReplaceTest, RefusedRenameKeepsAnotherProgramsSaveMadeMeanwhile) {
    Renames(EBUSY, EBUSY);
    on_refusal = [] { write_file(TARGET, "another program's save\n"); };
    EXPECT_EQ(Replace(), replace_result::changed);
    EXPECT_EQ(read_file(TARGET), "another program's save\n");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"game.conf"});
}

} // namespace
