// The blocks of many groups from one scan: for every group of a file, what the scan of that
// group alone tells.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "descriptors.h"
#include "group_scans.h"
#include "header_reader.h"
#include "large_game_file.h"
#include "live_blocks.h"
#include "single_group_reads.h"
#include "test_support.h"

namespace {

// The group's blocks as one line of text, to compare and to show.
std::string Described(const group_blocks &blocks) {
    std::string text = blocks.any_live ? "some live:" : "none live:";
    for (size_t i = 0; i < blocks.choices.size(); ++i) {
        const std::string &choice = blocks.choices[i];
        text += " " + choice + (blocks.in_every_live[i] ? "+" : "") +
                (blocks.in_a_commented[i] ? "#" : "");
        auto found = blocks.states.find(choice);
        if (found == blocks.states.end()) continue;
        text += std::string("(") + (found->second.any_live ? "L" : "") +
                (found->second.all_live ? "A" : "") + ")";
    }
    return text;
}

TEST(GroupScansTest, OneScanTellsEachGroupWhatItsOwnScanTells) {
    // Choice names that several groups share, a block naming choices of two groups, a
    // group named twice in the header, nested and unclosed blocks, and indented marker
    // lines.
    const std::string shared =
        "#groups A B C\n#cat A x y\n#cat B y z x\n#cat C w w\n#cat A v\n"
        "#endheader\n<!-- #x y -->\n1\n<!-- #end -->\n<!-- #z\n2\n"
        "#end -->\n<!-- #v w -->\n<!-- #y\n3\n#end -->\n#w\n  #y\n4\n  #end\n"
        "\t#z w\n5\n #end\n";
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"choices shared between groups", shared},
        {"the faults that --check finds", read_file(FIXTURES "/check_faults.xml")},
        {"the example", read_file(EXAMPLES "/quorvane.xml")},
        {"a large header", large_game_file(2000, 1995)},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir / "game", c.text);
        unique_fd fd(open((dir / "game").c_str(), O_RDONLY));
        auto all = read_all_choices(fd.fd);
        ASSERT_TRUE(all);
        std::vector<std::string> names;
        std::vector<std::vector<std::string>> choices;
        for (const auto &[group, own] : *all) {
            names.push_back(group);
            choices.push_back(own);
        }
        multi_group_scan scan(choices);
        feed_groups(scan, c.text.data(), c.text.size());
        std::vector<group_blocks> together = finish_groups(scan);
        ASSERT_EQ(together.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            std::optional<group_blocks> alone = read_group_blocks(names[i].c_str(), fd.fd);
            ASSERT_TRUE(alone);
            EXPECT_EQ(Described(together[i]), Described(*alone)) << names[i];
        }
    }
}

} // namespace
