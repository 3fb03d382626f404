// The tool inside a firmware build: called with -C from anywhere, failing the
// build with --strict, leaving unchanged outputs alone, taking backslash
// paths on POSIX, and many runs on one image at once.

#include "ToolRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

namespace stdfs = std::filesystem;

using testsupport::ExpectedConsole;
using testsupport::OldImage;
using testsupport::Sep;
using testsupport::TToolRun;

// Runs the built program on small assembler sources and checks its exit code, console text, file
// bytes, directory listings and write times. Module makes the source text from a start address, an
// array name and its values. A TToolRun gives a test the program's own directory and a second one,
// OtherDir, in which a relative -C is resolved. Without -C, file names are taken in the program's
// directory, where run.Write and run / name point as well. Some tests build on files that an
// earlier run in the same test left, so the order of their steps matters.
std::string Module(const char* start, const std::string& name, const std::string& values) {
    // 042H is 040H plus the number of data bytes, so `values` must hold exactly two, as in
    // "0A1H,0A2H". For another length the count has to change too, as RunModulesAtOnce does.
    return "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t" + std::string(start) +
           "\n\tDB\t042H\n\tDW\t" + name + "\n\tDB\t" + values + "\n";
}

// Dates the file back to a fixed whole second, which every file system
// stores exactly.
void SetPastWriteTime(const std::string& path) {
    const auto now = stdfs::file_time_type::clock::now();
    // The cast cuts off the fraction and 30 hours are a whole number of seconds, so the result
    // stays whole. So large a step back also makes a later rewrite show as a different time on a
    // file system with a coarse clock.
    stdfs::last_write_time(path, std::chrono::time_point_cast<std::chrono::seconds>(now) - std::chrono::hours(30));
}

TEST(FirmwareBuildTest, DirectoryOptionRelativeToTheCurrentDirectory) {
    TToolRun run;
    stdfs::create_directory(run.OtherDir() + "proj");
    testsupport::WriteFile(run.OtherDir() + "proj" + Sep() + "app.src", Module("0010H", "g_abTab", "0A1H,0A2H"));
    // Both spellings run in one folder, so the second run finds the outputs of the first. The
    // second also ends the directory with a separator, and the expected console text still has
    // just one before the file name.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-C", "proj", "app.src", "app.bin"},
          std::vector<std::string>{"--directory=proj" + Sep(), "app.src", "app.bin"}}) {
        const auto result = run.Run(arguments);
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_EQ(result.Out, ExpectedConsole("", "proj" + Sep() + "app.bin", "proj" + Sep() + "app.h"));
        // The start 0010H puts the first value at offset 16, and a new image is filled with 0FFH
        // below it: 16 bytes of filler and 2 of data.
        EXPECT_EQ(testsupport::ReadFile(run.OtherDir() + "proj" + Sep() + "app.bin"),
                  std::string(16, '\xFF') + "\xA1\xA2");
    }
    EXPECT_EQ(testsupport::ListDir(run.OtherDir() + "proj"), "app.bin\napp.h\napp.src\n");
    EXPECT_EQ(testsupport::ListDir(run.ToolDir()), testsupport::ExeName() + "\n") << "nothing beside the program";
}

TEST(FirmwareBuildTest, DirectoryOptionAbsolute) {
    TToolRun run;
    testsupport::TTempDir proj;
    const std::string dir = proj.Path().substr(0, proj.Path().size() - 1);  // without its separator
    testsupport::WriteFile(proj / "app.src", Module("0010H", "g_abTab", "0A1H,0A2H"));
    // "--" ends the options. The image is called out.bin while the header is still app.h, because
    // the header takes its name from the source.
    const auto result = run.Run({"--directory", dir, "--", "app.src", "out.bin"});
    EXPECT_EQ(result.Out, ExpectedConsole("", proj / "out.bin", proj / "app.h"));
    EXPECT_EQ(testsupport::ListDir(proj.Path()), "app.h\napp.src\nout.bin\n");
}

TEST(FirmwareBuildTest, StrictFailsTheRunOnANumberedError) {
    TToolRun run;
    struct TCase {
        std::string Source;
        bool Strict;
        int ExitCode;
    };
    // The two faulty sources appear both with and without --strict, which ties the exit code to
    // the option and not to the error alone. The first row shows that --strict by itself fails
    // nothing.
    const TCase cases[] = {
        {Module("0010H", "a", "1H,2H"), true, 0},
        {Module("0010H", "a", "1H,12h"), true, 1},   // Error 009, 006, 020
        {Module("0010H", "a", "1H,12h"), false, 0},
        {"; no segment\n", true, 1},                // Error 000
        {"; no segment\n", false, 0},
    };
    for (const TCase& c : cases) {
        run.Write("app.src", c.Source);
        std::vector<std::string> arguments{"app.src", "app.bin"};
        if (c.Strict) arguments.insert(arguments.begin(), "--strict");
        const auto result = run.Run(arguments);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Out;
        // Numbered errors belong to standard output, so standard error stays empty even in the
        // rows that exit with 1.
        EXPECT_EQ(result.Err, "");
    }
    // A missing source: Error 016, which ends without a line break.
    const auto missing = run.Run({"--strict", "gone.src", "app.bin"});
    EXPECT_EQ(missing.ExitCode, 1);
    // A file that cannot be written: Error 018.
    testsupport::SetWritable(run / "app.bin", false);
    // The start moves from 0010H to 0020H so that the image has to change. With unchanged bytes
    // the tool would not write app.bin at all, and Error 018 could not arise.
    run.Write("app.src", Module("0020H", "a", "1H,2H"));
    const auto readOnly = run.Run({"--strict", "app.src", "app.bin"});
    EXPECT_EQ(readOnly.ExitCode, 1);
    EXPECT_NE(readOnly.Out.find("Error 018"), std::string::npos);
}

TEST(FirmwareBuildTest, BadCommandLinesReadAndCreateNothing) {
    // One line naming the problem and a hint on standard error, exit 2;
    // the whole usage only for a plain call with too few arguments.
    TToolRun run;
    run.Write("app.src", Module("0010H", "a", "1H,2H"));
    run.Write("b.src", Module("0FFFFH", "b", "1H,2H"));
    // A marker, not an image: the last checks find it changed if a rejected command line still
    // wrote app.bin.
    run.Write("app.bin", "old");
    const std::string dir = run.ToolDir();
    // Not created on purpose: the last row expects it to be unreadable, and the closing listing of
    // OtherDir expects it to be still absent.
    const std::string list = run.OtherDir() + "missing.txt";
    // Not "nul.txt": on Windows that names the NUL device.
    const std::string nul = run.OtherDir() + "zero-byte.txt";
    testsupport::WriteFile(nul, std::string("app.src\n\nb.s\0rc\n", 15));
    const std::string sources = run.OtherDir() + "sources.txt";
    testsupport::WriteFile(sources, "app.src\n");
    // Must exist for the rows with a path such as sub/../b.h, which are matched by the directory
    // they lead to.
    std::filesystem::create_directory(run / "sub");
#ifndef _WIN32
    // A link's relative target is read from the folder that holds the link, so "../b.src" seen
    // from sub is the b.src beside the program.
    std::filesystem::create_symlink("../b.src", run / "sub/link.src");
#endif
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Problem;  // empty: the whole usage
    };
    // A header's name is the source's with .h as its extension. That is why app.src and app.a51
    // clash on app.h, and why a source called b.h would be overwritten by its own header. Rows
    // with two mistakes fix which check comes first, so reordering the tool's checks fails here.
    const TCase cases[] = {
        {{"-x", "app.src", "app.bin"}, "unknown option '-x'"},
        {{"app.src", "app.bin", "--bogus"}, "unknown option '--bogus'"},
        {{"-C"}, "option '-C' needs a directory"},
        {{"-C", "", "app.src", "app.bin"}, "option '-C' needs a directory, not an empty name"},
        {{"--directory=", "app.src", "app.bin"}, "option '--directory' needs a directory, not an empty name"},
        {{"--strict", "app.src"}, ""},
        {{"-o"}, "option '-o' needs a file name"},
        {{"-o", "i.bin"}, "no SOURCE to link into the image"},
        {{"--base", "app.bin", "app.src", "i.bin"}, "option '--base' needs a link run (-o IMAGE)"},
        {{"-o", "i.bin", "app.src", "app.a51"}, "'app.src' and 'app.a51' both give the header '" + dir + "app.h'"},
        // A SOURCE must name a file; the message quotes it as typed.
        {{"-o", "i.bin", "app.src", "sub/"}, "'sub/' names no source file"},
        {{"-o", "i.bin", "sub\\"}, "'sub\\' names no source file"},
        {{"-o", "i.bin", ".src"}, "'.src' names no source file"},
        {{"-o", "i.bin", ""}, "'' names no source file"},
        {{"-o", "i.bin", "@"}, "'@' names no list file"},
        {{"-o", "i.bin", "@" + nul}, "line 3 of '" + nul + "' holds a NUL byte"},
        // The lists first, then the file names, then the same-file checks.
        {{"-o", "i.bin", "sub/", "@"}, "'@' names no list file"},
        {{"-o", "app.h", "app.src", "sub/"}, "'sub/' names no source file"},
        {{"-o", "i.bin", "@" + nul, "@" + list}, "line 3 of '" + nul + "' holds a NUL byte"},
        // No output names another file of the run: as formed, as one
        // existing file, or as one name in one existing directory.
        {{"-o", "b.src", "app.src", "b.src"}, "the image '" + dir + "b.src' is the source '" + dir + "b.src'"},
        {{"-o", "." + Sep() + "app.src", "app.src"},
         "the image '" + dir + "." + Sep() + "app.src' is the source '" + dir + "app.src'"},
        {{"-o", "app.h", "app.src"}, "the image '" + dir + "app.h' is the header of '" + dir + "app.src'"},
        {{"-o", "." + Sep() + "app.h", "app.src"},
         "the image '" + dir + "." + Sep() + "app.h' is the header of '" + dir + "app.src'"},
        {{"-o", "sub" + Sep() + ".." + Sep() + "b.h", "app.src", "b.src"},
         "the image '" + dir + "sub" + Sep() + ".." + Sep() + "b.h' is the header of '" + dir + "b.src'"},
        {{"-o", "i.bin", "--map", "." + Sep() + "i.bin", "app.src"},
         "--map '" + dir + "." + Sep() + "i.bin' is the image '" + dir + "i.bin'"},
        {{"-o", "i.bin", "--map", "sub" + Sep() + ".." + Sep() + "app.h", "app.src"},
         "--map '" + dir + "sub" + Sep() + ".." + Sep() + "app.h' is the header of '" + dir + "app.src'"},
        {{"-o", "i.bin", "--map", "b.bin", "--base", "b.bin", "app.src"},
         "--map '" + dir + "b.bin' is --base '" + dir + "b.bin'"},
        {{"-o", "i.bin", "--base", "b.h", "app.src", "b.src"}, "--base '" + dir + "b.h' is the header of '" + dir +
                                                                    "b.src'"},
        {{"-o", "i.bin", "--base", "b.src", "app.src", "b.src"},
         "--base '" + dir + "b.src' is the source '" + dir + "b.src'"},
        {{"-o", "app.bin", "--map", "app.bin", "app.src"},
         "--map '" + dir + "app.bin' is the image '" + dir + "app.bin'"},
        {{"-o", "i.bin", "--map=b.src", "app.src", "b.src"}, "--map '" + dir + "b.src' is the source '" + dir + "b.src'"},
        {{"-o", sources, "@" + sources}, "the image '" + sources + "' is the list '" + sources + "'"},
        {{"-o", "i.bin", "--map", sources, "@" + sources}, "--map '" + sources + "' is the list '" + sources + "'"},
        {{"-o", "i.bin", "b.h"}, "the header '" + dir + "b.h' of '" + dir + "b.h' is the source '" + dir + "b.h'"},
#ifdef _WIN32
        {{"-o", "APP.H", "app.src"}, "the image '" + dir + "APP.H' is the header of '" + dir + "app.src'"},
#else
        // One existing file under another name.
        {{"-o", "sub/link.src", "b.src"}, "the image '" + dir + "sub/link.src' is the source '" + dir + "b.src'"},
#endif
        // The two-argument run checks only --map.
        {{"app.src", "app.bin", "--map", "app.h"}, "--map '" + dir + "app.h' is the header of '" + dir + "app.src'"},
        {{"app.src", "app.bin", "--map", "app.src"}, "--map '" + dir + "app.src' is the source '" + dir + "app.src'"},
        {{"app.src", "app.bin", "--map", "." + Sep() + "app.bin"},
         "--map '" + dir + "." + Sep() + "app.bin' is the image '" + dir + "app.bin'"},
        {{"-o", "i.bin", "app.src", "@" + list}, "cannot read the list of sources '" + list + "'"},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> arguments = c.Arguments;
        // The names in a row are then formed on `dir`, which the expected messages spell out. The
        // two rows of one argument, "-C" and "-o", go in as they stand. The pair goes in front so
        // that it cannot serve as the missing value of an option at the row's end.
        if (c.Arguments.size() > 1) arguments.insert(arguments.begin(), {"-C", dir});
        const auto result = run.Run(arguments);
        EXPECT_EQ(result.ExitCode, 2) << c.Problem;
        EXPECT_EQ(result.Out, "");
        if (c.Problem.empty()) {
            // Without a line break, find returns npos and npos + 1 wraps to 0. An empty text is
            // then compared, and the check fails as it should.
            EXPECT_EQ(result.Err.substr(0, result.Err.find('\n') + 1),
                      testsupport::ConsoleText("usage: decodesrc [OPTION]... SOURCE IMAGE\n"));
        } else {
            // The whole text is compared, so a second complaint after the first would fail the row
            // too.
            EXPECT_EQ(result.Err, testsupport::ConsoleText("decodesrc: " + c.Problem +
                                                           "\nTry 'decodesrc --help' for more information.\n"));
        }
    }
    // i.bin, app.h and b.h are missing from the list, so no row got as far as creating an output.
    // The link in sub does not show, as ListDir names a folder without going into it.
    EXPECT_EQ(testsupport::ListDir(run.ToolDir()),
              "app.bin\napp.src\nb.src\n" + testsupport::ExeName() + "\nsub\n");
    EXPECT_EQ(run.Read("app.bin"), "old");
    EXPECT_EQ(testsupport::ListDir(run.OtherDir()), "sources.txt\nzero-byte.txt\n");
    // Two rows name this list as the image and as the map, so its content has to be checked and
    // not just its presence.
    EXPECT_EQ(testsupport::ReadFile(sources), "app.src\n");
}

TEST(FirmwareBuildTest, UnchangedOutputsAreLeftUntouched) {
    TToolRun run;
    run.Write("app.src", Module("0010H", "g_abTab", "0A1H,0A2H"));
    // ASSERT, because the rest of the test compares with the two files this run makes.
    ASSERT_EQ(run.Run({"app.src", "app.bin"}).ExitCode, 0);
    const std::string image = run.Read("app.bin");
    const std::string header = run.Read("app.h");
    // Two separate signs of a write are set up: the old time would move, and a write to the
    // read-only file would be refused and reported.
    for (const char* name : {"app.bin", "app.h"}) {
        SetPastWriteTime(run / name);
        testsupport::SetWritable(run / name, false);
    }
    // Read back rather than computed, so that later checks compare two values that both came from
    // the file system.
    const auto imageTime = stdfs::last_write_time(run / "app.bin");
    const auto headerTime = stdfs::last_write_time(run / "app.h");
    // --strict turns a refused write into exit 1, so the exit code shows an attempt as well.
    const auto result = run.Run({"--strict", "app.src", "app.bin"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, ExpectedConsole("", run / "app.bin", run / "app.h")) << "no Error 018 though read-only";
    EXPECT_EQ(stdfs::last_write_time(run / "app.bin"), imageTime);
    EXPECT_EQ(stdfs::last_write_time(run / "app.h"), headerTime);
    EXPECT_EQ(run.Read("app.bin"), image);
    EXPECT_EQ(run.Read("app.h"), header);
    EXPECT_EQ(testsupport::ListDir(run.ToolDir()), "app.bin\napp.h\napp.src\n" + testsupport::ExeName() + "\n");

    // One changed byte: the image is written again, the header is not.
    for (const char* name : {"app.bin", "app.h"}) testsupport::SetWritable(run / name, true);
    // Only a value changes, from 0A2H to 0A3H. The header carries the array's name, address and
    // size, which stay the same.
    run.Write("app.src", Module("0010H", "g_abTab", "0A1H,0A3H"));
    EXPECT_EQ(run.Run({"app.src", "app.bin"}).Out, ExpectedConsole("", run / "app.bin", run / "app.h"));
    EXPECT_EQ(run.Read("app.bin"), std::string(16, '\xFF') + "\xA1\xA3");
    EXPECT_NE(stdfs::last_write_time(run / "app.bin"), imageTime);
    EXPECT_EQ(stdfs::last_write_time(run / "app.h"), headerTime);
}

TEST(FirmwareBuildTest, UnchangedImageLongerThanTheBuffer) {
    // The bytes beyond 0x8000 count as unchanged: they would be copied over.
    TToolRun run;
    run.Write("app.src", Module("0010H", "g_abTab", "010H,011H"));
    // 0x8100 is 256 bytes more than the 0x8000 that the buffer takes.
    std::string old = OldImage(0x8100);
    // These two bytes are what the module stores at 0010H, so the run has nothing to change in the
    // old image.
    old[0x10] = '\x10';
    old[0x11] = '\x11';
    run.Write("app.bin", old);
    SetPastWriteTime(run / "app.bin");
    const auto past = stdfs::last_write_time(run / "app.bin");
    run.Run({"app.src", "app.bin"});
    EXPECT_EQ(stdfs::last_write_time(run / "app.bin"), past);
    // A plain truth check keeps a mismatch from printing two images of 33,024 bytes each.
    EXPECT_TRUE(run.Read("app.bin") == old);
}

TEST(FirmwareBuildTest, BackslashesInImageAndDirectory) {
    // A directory separator on every platform: "out\app.bin" lies in "out".
    TToolRun run;
    stdfs::create_directories(run.OtherDir() + "proj" + Sep() + "obj");
    stdfs::create_directories(run.OtherDir() + "proj" + Sep() + "obj" + Sep() + "out");
    const std::string obj = run.OtherDir() + "proj" + Sep() + "obj" + Sep();
    testsupport::WriteFile(obj + "app.src", Module("0010H", "g_abTab", "0A1H,0A2H"));
    // The backslashes are written out here, while the expected paths use Sep(). On POSIX the test
    // therefore also checks that the console shows them converted.
    const auto result = run.Run({"-C", "proj\\obj", "app.src", "out\\app.bin"});
    const std::string shown = "proj" + Sep() + "obj" + Sep();
    // The image goes to "out", but the header stays beside its source in obj.
    EXPECT_EQ(result.Out, ExpectedConsole("", shown + "out" + Sep() + "app.bin", shown + "app.h"));
    EXPECT_EQ(testsupport::ListDir(obj), "app.h\napp.src\nout\n");
    EXPECT_EQ(testsupport::ListDir(obj + "out"), "app.bin\n");
}

// Parallel runs: every module with the start 0FFFFH and 16 bytes of its own,
// all started at once on one image. The modules and the image lie in the
// tool's directory, or in the folder that `spellings` name in several ways,
// the runs taking the spellings in turn.
void RunModulesAtOnce(int modules, int rounds, std::vector<std::string> spellings = {}) {
    TToolRun run;
    // Noted before the default is added, as `spellings` is not empty after that. Only in the
    // tool's own directory does the listing include the program.
    const bool ownFolder = spellings.empty();
    if (ownFolder) spellings.push_back(run.ToolDir());
    // Files are written and read through the first spelling alone. Names are appended directly, so
    // a spelling has to end with a separator.
    const std::string folder = spellings.front();
    auto write = [&](const std::string& name, const std::string& bytes) { testsupport::WriteFile(folder + name, bytes); };
    auto read = [&](const std::string& name) { return testsupport::ReadFile(folder + name); };
    // Module 1, byte 2 gives 16 + 14 + 1 = 31, or 1FH. The values repeat after 16 modules, as 16 *
    // 16 is 256: modules 0 and 16 hold the same bytes. Equal data at an address therefore does not
    // prove that a module has its own place.
    auto data = [](int module, int i) { return static_cast<char>((module * 16 + i * 7 + 1) & 0xFF); };
    auto nameOf = [](int module) {
        char name[16];
        // Two digits keep the order of names equal to the order of numbers, mod02 before mod10,
        // which the expected listing relies on up to 100 modules.
        std::snprintf(name, sizeof name, "mod%02d", module);
        return std::string(name);
    };
    for (int m = 0; m < modules; ++m) {
        const std::string name = nameOf(m);
        std::string values;
        for (int i = 0; i < 16; ++i) {
            char value[8];
            // The cast keeps a negative char from being widened: 0F1H would otherwise print as
            // FFFFFFF1. The longest piece, such as ",0F1H", takes 6 bytes with its NUL.
            std::snprintf(value, sizeof value, "%s0%02XH", i ? "," : "", static_cast<unsigned char>(data(m, i)));
            values += value;
        }
        std::string source = Module("0FFFFH", "g_ab" + name, values);
        // The first match is the count, since the values come after it. Module 1 has 042H among
        // its values too, at byte 7: 16 + 49 + 1 = 66.
        source.replace(source.find("042H"), 4, "050H");  // a count of 16 bytes
        write(name + ".src", source);
    }
    std::string expectedFiles = (ownFolder ? testsupport::ExeName() + "\n" : std::string()) + "image.bin\n";
    for (int m = 0; m < modules; ++m) expectedFiles += nameOf(m) + ".h\n" + nameOf(m) + ".src\n";

    for (int round = 0; round < rounds; ++round) {
        // The size check below needs each round to begin without an image. In the first round
        // there is nothing to remove, which is no error.
        stdfs::remove(folder + "image.bin");
        std::vector<std::unique_ptr<testsupport::TStartedProgram>> started;
        for (int m = 0; m < modules; ++m) {
            // With two spellings, modules with even numbers take the first and those with odd
            // numbers the second.
            const std::string& dir = spellings[static_cast<size_t>(m) % spellings.size()];
            started.push_back(run.Start({"--strict", "-C", dir, nameOf(m) + ".src", "image.bin"}));
        }
        // Waiting begins only after the last start. A Wait inside the loop above would run the
        // modules one after another and test nothing in parallel.
        for (auto& program : started) {
            const auto result = program->Wait();
            ASSERT_EQ(result.ExitCode, 0) << result.Out << result.Err;
        }

        const std::string image = read("image.bin");
        // A run that overwrote another's result would leave the image short: 32 modules need 512
        // bytes.
        ASSERT_EQ(image.size(), static_cast<size_t>(modules) * 16) << "round " << round;
        std::set<unsigned> addresses;
        for (int m = 0; m < modules; ++m) {
            const std::string name = nameOf(m) + ".h";
            const std::string header = read(name);
            // The text searched for is 7 characters long and four hex digits follow it, so "_at_
            // 0x0010" gives address 16.
            const size_t at = header.find("_at_ 0x");
            ASSERT_NE(at, std::string::npos) << name;
            const unsigned address = static_cast<unsigned>(std::stoul(header.substr(at + 7, 4), nullptr, 16));
            // Checked before the loop below indexes the image with this address.
            ASSERT_LE(address + 16, image.size()) << name;
            addresses.insert(address);
            for (int i = 0; i < 16; ++i) EXPECT_EQ(image[address + i], data(m, i)) << name << " byte " << i;
        }
        // The set drops duplicates, so two modules at one address make it smaller than the number
        // of modules. This catches what the byte check cannot for modules with equal data.
        EXPECT_EQ(addresses.size(), static_cast<size_t>(modules)) << "every module at an address of its own";
        EXPECT_EQ(testsupport::ListDir(folder), expectedFiles) << "no file is left behind";
    }
}

TEST(FirmwareBuildTest, ParallelRunsOnOneImageLoseNothing) {
#ifdef _WIN32
    RunModulesAtOnce(8, 2);  // each start of a program under wine is slow
#else
    // 128 starts in all, with enough modules for the byte values to repeat.
    RunModulesAtOnce(32, 4);
#endif
}

#ifdef _WIN32
TEST(FirmwareBuildTest, ParallelRunsThroughTwoDriveLettersLoseNothing) {
    // One folder as two drive letters, mapped by the test's set-up; half of
    // the runs name it by each.
    const char* drive = std::getenv("DECODESRC_SECOND_DRIVE");
    const char* folder = std::getenv("DECODESRC_SECOND_DRIVE_DIR");
    // Has to come before the strings are built, as a std::string must not be made from a null
    // pointer.
    if (!drive || !folder) GTEST_SKIP() << "no second drive letter mapped";
    // The folder comes first because the files are written and read through it. The added
    // backslash also matters for the drive: a bare "X:" means the current directory of that drive,
    // not its root.
    RunModulesAtOnce(8, 2, {std::string(folder) + "\\", std::string(drive) + "\\"});
}
#endif

}  // namespace
