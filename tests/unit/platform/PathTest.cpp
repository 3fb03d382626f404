// The derivation of the run's paths from the executable's path and the two
// arguments.

#include "platform/Path.h"
#include "app/RunPaths.h"

#include <gtest/gtest.h>

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

struct TPathCase {
    const char* Exe;
    const char* Source;
    const char* Image;
    const char* Ext;
    const char* Base;
    const char* SourcePath;
    const char* ImagePath;
    const char* HeaderPath;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TPathCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.Source)); }

class RunPathsTest : public testing::TestWithParam<TPathCase> {};

TEST_P(RunPathsTest, DerivesTheThreePaths) {
    const TPathCase& c = GetParam();
    const TRunPaths paths = DeriveRunPaths(ExecutableDirectory(c.Exe), c.Source, c.Image);
    EXPECT_EQ(paths.SourceExt, c.Ext);
    EXPECT_EQ(paths.BaseName, c.Base);
    EXPECT_EQ(paths.SourcePath, c.SourcePath);
    EXPECT_EQ(paths.ImagePath, c.ImagePath);
    EXPECT_EQ(paths.HeaderPath, c.HeaderPath);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunPathsTest,
    testing::Values(
        // Drive-letter paths with backslashes.
        TPathCase{"D:\\fw\\bin\\decodesrc.exe", "app.src", "app.bin", ".src", "app", "D:\\fw\\bin\\app.src",
                  "D:\\fw\\bin\\app.bin", "D:\\fw\\bin\\app.h"},
        // A directory in the source argument is never used.
        TPathCase{"D:\\fw\\bin\\decodesrc.exe", "..\\src\\app.src", "app.bin", ".src", "app",
                  "D:\\fw\\bin\\app.src", "D:\\fw\\bin\\app.bin", "D:\\fw\\bin\\app.h"},
        // The image argument is appended as given, also an absolute one; on
        // POSIX its backslashes become '/'.
        TPathCase{"D:\\fw\\bin\\decodesrc.exe", "app.src", "out\\app.bin", ".src", "app", "D:\\fw\\bin\\app.src",
                  kWindows ? "D:\\fw\\bin\\out\\app.bin" : "D:\\fw\\bin\\out/app.bin", "D:\\fw\\bin\\app.h"},
        TPathCase{"D:\\fw\\bin\\decodesrc.exe", "app.src", "C:\\x.bin", ".src", "app", "D:\\fw\\bin\\app.src",
                  kWindows ? "D:\\fw\\bin\\C:\\x.bin" : "D:\\fw\\bin\\C:/x.bin", "D:\\fw\\bin\\app.h"},
        // The first occurrence of the extension cuts the base name.
        TPathCase{"D:\\fw\\bin\\decodesrc.exe", "x.a51.a51", "app.bin", ".a51", "x", "D:\\fw\\bin\\x.a51",
                  "D:\\fw\\bin\\app.bin", "D:\\fw\\bin\\x.h"},
        TPathCase{"D:\\fw\\bin\\decodesrc.exe", "old.src\\app.src", "app.bin", ".src", "old",
                  "D:\\fw\\bin\\old.src", "D:\\fw\\bin\\app.bin", "D:\\fw\\bin\\old.h"},
        // No extension, or one only in a directory part: empty base name.
        TPathCase{"D:\\fw\\bin\\decodesrc.exe", "app", "app.bin", "", "", "D:\\fw\\bin\\", "D:\\fw\\bin\\app.bin",
                  "D:\\fw\\bin\\.h"},
        TPathCase{"D:\\fw\\bin\\decodesrc.exe", "dir.old\\app", "app.bin", "", "", "D:\\fw\\bin\\",
                  "D:\\fw\\bin\\app.bin", "D:\\fw\\bin\\.h"},
        // An extension at the very first character leaves no base name.
        TPathCase{"D:\\fw\\bin\\decodesrc.exe", ".src", "app.bin", ".src", "", "D:\\fw\\bin\\.src",
                  "D:\\fw\\bin\\app.bin", "D:\\fw\\bin\\.h"},
        // ':' is a delimiter too.
        TPathCase{"D:decodesrc.exe", "C:app.src", "app.bin", ".src", "app", "D:app.src", "D:app.bin", "D:app.h"},
        // Forward slashes count as delimiters on every platform.
        TPathCase{"/opt/fw/bin/decodesrc", "../src/app.src", "out/app.bin", ".src", "app", "/opt/fw/bin/app.src",
                  "/opt/fw/bin/out/app.bin", "/opt/fw/bin/app.h"},
        TPathCase{"/opt/fw/bin/decodesrc", "dir.old/app", "app.bin", "", "", "/opt/fw/bin/", "/opt/fw/bin/app.bin",
                  "/opt/fw/bin/.h"},
        TPathCase{"C:/fw\\bin/decodesrc.exe", "a.b/app.src", "app.bin", ".src", "app", "C:/fw\\bin/app.src",
                  "C:/fw\\bin/app.bin", "C:/fw\\bin/app.h"},
        // The source argument's backslashes stay delimiters of its own.
        TPathCase{"/opt/fw/bin/decodesrc", "..\\src\\app.src", "out\\sub\\app.bin", ".src", "app",
                  "/opt/fw/bin/app.src", kWindows ? "/opt/fw/bin/out\\sub\\app.bin" : "/opt/fw/bin/out/sub/app.bin",
                  "/opt/fw/bin/app.h"},
        // An executable path without any delimiter gives an empty directory.
        TPathCase{"decodesrc", "app.src", "app.bin", ".src", "app", "app.src", "app.bin", "app.h"}));

TEST(OptionDirectoryTest, EndsInADelimiter) {
    const char sep = kWindows ? '\\' : '/';
    EXPECT_EQ(OptionDirectory("proj"), std::string("proj") + sep);
    EXPECT_EQ(OptionDirectory("."), std::string(".") + sep);
    EXPECT_EQ(OptionDirectory("/abs/proj"), std::string("/abs/proj") + sep);
    EXPECT_EQ(OptionDirectory("proj/"), "proj/");
    EXPECT_EQ(OptionDirectory("C:"), "C:");
    EXPECT_EQ(OptionDirectory("out\\obj"), kWindows ? "out\\obj\\" : "out/obj/");
    EXPECT_EQ(OptionDirectory("out\\"), kWindows ? "out\\" : "out/");
}

// A link run's paths: absolute ones as given, others below the directory;
// the header beside the source.
TEST(LinkPathTest, FormsOrdinaryPaths) {
    const struct {
        const char* Directory;
        const char* Name;
        const char* Posix;
        const char* Windows;
    } cases[] = {
        {"", "main.src", "main.src", "main.src"},
        {"obj/", "lib/uart.src", "obj/lib/uart.src", "obj/lib/uart.src"},
        {"obj\\", "lib\\uart.src", "obj\\lib/uart.src", "obj\\lib\\uart.src"},
        {"obj/", "/abs/uart.src", "/abs/uart.src", "/abs/uart.src"},
        {"obj/", "\\abs\\uart.src", "/abs/uart.src", "\\abs\\uart.src"},
        {"obj/", "C:\\fw\\x.src", "obj/C:/fw/x.src", "C:\\fw\\x.src"},
        {"obj/", "c:x.src", "obj/c:x.src", "c:x.src"},  // drive-relative: as given on Windows
        {"obj/", "1:x.src", "obj/1:x.src", "obj/1:x.src"},
        {"obj/", "../x.src", "obj/../x.src", "obj/../x.src"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormPath(c.Directory, c.Name), kWindows ? c.Windows : c.Posix) << c.Directory << c.Name;
    }
}

TEST(LinkPathTest, HeaderBesideTheSourceAndSourcesThatNameNoFile) {
    EXPECT_EQ(HeaderBeside("obj/lib/uart.src"), "obj/lib/uart.h");
    EXPECT_EQ(HeaderBeside("obj\\lib/uart.src"), "obj\\lib/uart.h");
    EXPECT_EQ(HeaderBeside("x.a51.a51"), "x.a51.h");
    EXPECT_EQ(HeaderBeside("v1.2/main"), "v1.2/main.h");
    EXPECT_EQ(HeaderBeside("C:main.src"), "C:main.h");
    EXPECT_EQ(HeaderBeside("a."), "a.h");
    for (const char* source : {"", "sub/", "sub\\", ".src", ".", "C:", "obj/.src"}) {
        EXPECT_TRUE(NamesNoSourceFile(source)) << source;
    }
    for (const char* source : {"a", "a.", "..", "x.a51.a51", ".a.src", "sub/m"}) {
        EXPECT_FALSE(NamesNoSourceFile(source)) << source;
    }
}

TEST(PathTest, SplitsAtTheLastDelimiter) {
    EXPECT_EQ(path::ExtractFilePath("a\\b/c:d"), "a\\b/c:");
    EXPECT_EQ(path::ExtractFileName("a\\b/c:d"), "d");
    EXPECT_EQ(path::ExtractFilePath("name"), "");
    EXPECT_EQ(path::ExtractFileName("dir/"), "");
    EXPECT_EQ(path::ExtractFileExt("a.b\\c"), "");
    EXPECT_EQ(path::ExtractFileExt("a.b/c.d.e"), ".e");
    EXPECT_EQ(path::ExtractFileExt("name."), ".");
}

}  // namespace
