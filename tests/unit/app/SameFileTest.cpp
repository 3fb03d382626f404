// The same-file rule: which paths name one file, by each of its ways, and
// which earlier file a later one is reported against.

#include "app/SameFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace {

namespace stdfs = std::filesystem;

using testsupport::TTempDir;

// The first file goes into a fresh index as number 0 and the second is looked up, so the roles
// differ: a is the earlier file, b the later one. Without a common key Find returns None, which is
// not 0.
bool Meet(const TRunFile& a, const TRunFile& b) {
    TRunFileIndex index;
    index.Add(a, 0);
    return index.Find(b) == 0;
}

TEST(SameFileTest, EachWayOfNamingOneFile) {
    TTempDir dir;
    testsupport::WriteFile(dir / "a.h", "x");
    stdfs::create_directory(dir / "sub");
    TRunFiles files;
    const TRunFile a = files.Output("a", dir / "a.h");
    EXPECT_TRUE(Meet(a, files.Output("formed", dir / "a.h")));
    EXPECT_TRUE(Meet(a, files.Input("through a directory", dir / "sub/../a.h")));
    EXPECT_FALSE(Meet(a, files.Output("another name", dir / "b.h")));
    // Before either exists, by their directory and name.
    EXPECT_TRUE(Meet(files.Output("new", dir / "n.h"), files.Output("new again", dir / "./n.h")));
    EXPECT_FALSE(Meet(files.Output("missing directory", dir / "gone/n.h"),
                      files.Output("missing directory", dir / "gone/./n.h")))
        << "where a directory is missing, only the formed paths compare";
#ifndef _WIN32
    stdfs::create_hard_link(dir / "a.h", dir / "second.name");
    EXPECT_TRUE(Meet(a, files.Input("a second name", dir / "second.name")));
    // An output by the file its links lead to, as the writer follows them.
    stdfs::create_symlink("a.h", dir / "to-a");
    stdfs::create_symlink("future.h", dir / "to-future");
    stdfs::create_symlink("../future.h", dir / "sub/up");
    stdfs::create_symlink("to-future", dir / "chain");
    EXPECT_TRUE(Meet(a, files.Output("a link", dir / "to-a")));
    const TRunFile future = files.Output("future", dir / "future.h");
    EXPECT_TRUE(Meet(future, files.Output("a link to a missing file", dir / "to-future")));
    EXPECT_TRUE(Meet(future, files.Output("relative to the link's own directory", dir / "sub/up")));
    EXPECT_TRUE(Meet(future, files.Output("a chain of links", dir / "chain")));
    EXPECT_FALSE(Meet(future, files.Input("an input is known by its own name", dir / "to-future")));
    stdfs::create_symlink("loop2", dir / "loop1");
    stdfs::create_symlink("loop1", dir / "loop2");
    EXPECT_FALSE(Meet(files.Output("loop", dir / "loop2"), files.Output("loop", dir / "loop1")))
        << "a loop of links meets nothing by its target";
#endif
}

#ifndef _WIN32
// A file's identity is its device and its number: the roots of two file
// systems often share the number (/dev and /dev/shm are both 1), and files
// of one name in them are two files.
TEST(SameFileTest, OneNumberOnTwoDevicesIsTwoFiles) {
    const char* const roots[] = {"/dev", "/dev/shm", "/proc", "/sys", "/dev/pts", "/run", "/dev/mqueue", "/tmp", "/"};
    std::vector<std::pair<std::string, fs::TFileId>> known;
    for (const char* root : roots) {
        fs::TFileId id;
        if (fs::FileIdOf(root, id)) known.emplace_back(root, id);
    }
    for (size_t a = 0; a < known.size(); ++a) {
        for (size_t b = a + 1; b < known.size(); ++b) {
            if (known[a].second.Number != known[b].second.Number || known[a].second.Device == known[b].second.Device) {
                continue;
            }
            TRunFiles files;
            EXPECT_FALSE(Meet(files.Output("one", known[a].first + "/x.bin"), files.Output("other", known[b].first + "/x.bin")))
                << known[a].first << " and " << known[b].first;
            return;
        }
    }
    GTEST_SKIP() << "no two file systems here whose roots share a number";
}
#endif

TEST(SameFileTest, TheFirstFileIsTheOneReported) {
    TRunFileIndex index;
    // Built by hand, without touching the disk: the last field holds the keys by which files are
    // compared.
    TRunFile first{"first", "x", {"p:x"}};
    TRunFile second{"second", "y", {"p:y"}};
    index.Add(first, 0);
    index.Add(second, 1);
    // Shares p:x with the first file and adds p:z. The shared key must stay with number 0, while
    // the new one belongs to number 2.
    index.Add(TRunFile{"third", "x", {"p:x", "p:z"}}, 2);
    // p:y leads to 1 and p:x to 0. The lowest number wins, not the first key that matches.
    EXPECT_EQ(index.Find(TRunFile{"both", "", {"p:y", "p:x"}}), 0u);
    EXPECT_EQ(index.Find(TRunFile{"later key", "", {"p:z"}}), 2u);
    EXPECT_EQ(index.Find(TRunFile{"none", "", {"p:w"}}), TRunFileIndex::None);
}

}  // namespace
