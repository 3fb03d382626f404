// Modules shaped as the 8051 C compiler emits them: records of every memory
// class in one segment, CR LF and LF line ends, comments after values, C
// lines copied into comments, long-form counts. A link run takes them as
// they are; the records of internal data, paged data and bits add nothing,
// so the same modules with those records deleted give the same outputs.

#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::ConsoleText;
using testsupport::TToolRun;

// A piece of a module's source; Outside marks the records of variables
// outside the image, which the hand-trimmed copy leaves out.
struct TChunk {
    bool Outside;
    // Written with bare LF whatever the module's line ends; SourceOf converts after joining, so a
    // CR LF typed here would come out as CR CR LF in a module with CrLf set.
    std::string Text;
};

// One module as an ordered list of chunks. Their order matters: kCode switches to another segment
// and ends with END, so it belongs in the last chunk, behind the records.
struct TModule {
    std::string Name;
    std::vector<TChunk> Chunks;
    bool CrLf;
};

std::string Lines(const std::string& text, bool crLf) {
    if (!crLf) return text;
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Joins the chunks in order, leaving out the Outside ones when `trimmed`, and only then sets the
// line ends, so the emitted and the trimmed copy differ in nothing but those records.
std::string SourceOf(const TModule& module, bool trimmed) {
    std::string text;
    for (const TChunk& chunk : module.Chunks) {
        if (!trimmed || !chunk.Outside) text += chunk.Text;
    }
    return Lines(text, module.CrLf);
}

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Opens the segment with a start address of 0FFFFH, which lets the module follow the one before
// it. rtc.src spells out its own opening with 07F00H instead and so lands at that fixed address.
const std::string kFloating = "\tRSEG  ?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n";
const std::string kCode = "\n\tRSEG  ?PR?main?MAIN\nmain:\n\tUSING\t0\n\tMOV  \tA,R7\n\tRET  \n\tEND\n";

// The order is part of the tests: it is the order of the link's arguments, hence of the addresses,
// and the two-argument test picks alarm by its index 1. Each record's data must match its count:
// uartStart has 10 + 10 + 3 = 23 bytes, repeatMsg 1 + 3 * 10 + 1 = 32 and random_digits 1 + 6 * 10
// + 3 = 64. In lcd.src the only record besides the start address is an Outside one, so the module
// adds no bytes.
std::vector<TModule> Modules() {
    return {
        {"main.src",
         {{false, "; main.SRC generated from: main.c\n\tNAME\tMAIN\n" + kFloating +
                      "\tDB\t057H\n\tDW\tuartStart\n\tDB  '/' ,'8' ,'0' ,'5' ,'1' ,'M' ,'e' ,'t' ,'e' ,'r' \n"
                      "\tDB  'U' ,'A' ,'R' ,'T' ,'S' ,'t' ,'a' ,'r' ,'t' ,';' \n\tDB  00DH,00AH,000H\n\n\n"
                      "\tDB\t060H\n\tDB\t020H\n\tDW\trepeatMsg\n\tDB\t000H\n" +
                      Repeated("\tDB  000H,000H,000H,000H,000H,000H,000H,000H,000H,000H\n", 3) + "\tDB  000H\n\n\n"},
          {true, "\tDB\t0C1H, shouldProcess + 000H\t; bit-init\n\n"},
          {true, "\tDB\t001H\n\tDB\tcmdtype\n\tDB\t001H\n\n"},
          {false, "\tDB\t044H\n\tDW\tspeed\n\tDB\t000H,000H,000H,000H\t; 0.000000\n\n"
                  "; char xdata uartStart[] = \"/8051MeterUARTStart;\\r\\n\";\n"
                  "; extern unsigned char xdata repeatMsg[32];\n; bit shouldProcess = 0;\n"
                  "; float xdata speed = 0;\n" + kCode}},
         false},
        {"alarm.src",
         {{false, "\tNAME\tALARM\n" + kFloating},
          {true, "\tDB\t00AH\n\tDB\tseg_arr\n\tDB\t0C0H\n\tDB\t0F9H\n\tDB\t0A4H\n\tDB\t0B0H\n\tDB\t099H\n"
                 "\tDB\t092H\n\tDB\t082H\n\tDB\t0D8H\n\tDB\t080H\n\tDB\t090H\n\n"},
          {true, "\tDB\t020H\n\tDB\t040H\n\tDB\tsong_bee\n" + Repeated("\tDB\t005H\n", 64) + "\n"},
          {false, "\tDB\t044H\n\tDW\ttune\n\tDB\t0FEH\n\tDB\t0FEH\n\tDB\t0FFH\n\tDB\t046H\n" + kCode}},
         true},
        {"game.src",
         {{false, kFloating + "\tDB\t060H\n\tDB\t040H\n\tDW\trandom_digits\n\tDB\t000H\n" +
                      Repeated("\tDB  000H,000H,000H,000H,000H,000H,000H,000H,000H,000H\n", 6) +
                      "\tDB  000H,000H,000H\n\n\n"},
          {true, "\tDB\t001H\n\tDB\tbits\n\tDB\t000H\n\n\tDB\t002H\n\tDB\tdisplay_time\n\tDW\t00000H\n\n"},
          {false, "\tDB\t044H\n\tDW\tlevel_display_time\n\tDW\t000C8H\n\tDW\t00190H\n" + kCode}},
         false},
        {"rtc.src",
         {{false, "\tRSEG  ?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t07F00H\n"},
          {true, "\tDB\t087H\n\tDB\tLOW (ds_dat_time_set)\n\tDB\t000H\n\tDB\t000H\n\tDB\t000H\n\tDB\t00AH\n"
                 "\tDB\t003H\n\tDB\t001H\n\tDB\t014H\n\n"},
          {false, "\tDB\t042H\n\tDW\tcalib\n\tDB\t012H\n\tDB\t034H\n" + kCode}},
         false},
        {"lcd.src",
         {{false, kFloating}, {true, "\tDB\t0C1H, sel_reg + 000H\t; bit-init\n"}, {false, kCode}},
         true},
    };
}

// Links the modules, as emitted or trimmed by hand, in a directory of its
// own, and gives what it printed and the outputs it wrote.
struct TLinked {
    testsupport::TRunResult Result;
    // Name and content, in the fixed order of the list in Link; the test reads entries 0 (i.bin),
    // 3 (main.h) and 7 (lcd.h) by index, so a new name belongs at the end.
    std::vector<std::pair<std::string, std::string>> Outputs;
};

TLinked Link(const TToolRun& run, const std::string& directory, bool trimmed) {
    std::filesystem::create_directory(run / directory);
    std::vector<std::string> arguments = {"-o", "i.bin", "--map", "i.map", "--hex", "i.hex"};
    for (const TModule& module : Modules()) {
        run.Write(directory + testsupport::Sep() + module.Name, SourceOf(module, trimmed));
        arguments.push_back(module.Name);
    }
    testsupport::TRunOptions options;
    // Running inside the directory lets both links use the same bare file names, so their console
    // texts can be compared with one expected string and neither overwrites the other's outputs.
    options.WorkingDir = run / directory;
    TLinked linked;
    linked.Result = run.Run(arguments, options);
    for (const char* name : {"i.bin", "i.map", "i.hex", "main.h", "alarm.h", "game.h", "rtc.h", "lcd.h"}) {
        linked.Outputs.emplace_back(name, run.Read(directory + testsupport::Sep() + name));
    }
    return linked;
}

// Comparing the two links with each other would not notice a mistake they share, so the emitted
// image and two headers are also checked against text built by hand.
TEST(CompilerOutputTest, ALinkRunTakesEveryMemoryClassAsEmitted) {
    TToolRun run;
    const TLinked emitted = Link(run, "emitted", false);
    const TLinked trimmed = Link(run, "trimmed", true);
    std::string console = std::string(testsupport::kBanner);
    for (const char* name : {"main", "alarm", "game", "rtc", "lcd"}) console += "Decode " + std::string(name) + ".src...\n";
    console += "Create i.bin...\n";
    for (const char* name : {"main", "alarm", "game", "rtc", "lcd"}) console += "Create " + std::string(name) + ".h...\n";
    // The map and the HEX file are announced last, behind the headers, although their options
    // stand before the modules on the command line.
    console += "Create i.map...\nCreate i.hex...\nDone\n" + std::string(testsupport::kRule);
    for (const TLinked* linked : {&emitted, &trimmed}) {
        EXPECT_EQ(linked->Result.ExitCode, 0);
        EXPECT_EQ(linked->Result.Out, ConsoleText(console));
        EXPECT_EQ(linked->Result.Err, "");
    }
    for (size_t i = 0; i < emitted.Outputs.size(); ++i) {
        EXPECT_EQ(emitted.Outputs[i].second, trimmed.Outputs[i].second) << emitted.Outputs[i].first;
    }

    // The bytes themselves: main from 0, alarm, game behind them, rtc fixed.
    const std::string main = "/8051MeterUARTStart;\r\n" + std::string(1, '\0') + std::string(32, '\0') +
                             std::string(4, '\0');
    const std::string alarm = "\xFE\xFE\xFF\x46";
    // The length is given because the first byte is zero: without it the string would end there
    // and be empty.
    const std::string game = std::string(64, '\0') + std::string("\x00\xC8\x01\x90", 4);
    std::string image = main + alarm + game;
    // The floating modules end at 59 + 4 + 68 = 131 (0x83); the gap up to rtc's 0x7F00 is filled
    // with 0FFH, and calib's two bytes bring the image to 0x7F02.
    image.resize(0x7F00, '\xFF');
    image += "\x12\x34";
    const std::string& written = emitted.Outputs[0].second;
    EXPECT_EQ(written.size(), image.size());
    // With both ends given, the search stops at the shorter string, so images of unequal length
    // are compared without reading past either. Only the offset is printed, not some 32 KB of
    // bytes.
    const auto differ = std::mismatch(written.begin(), written.end(), image.begin(), image.end());
    EXPECT_TRUE(written == image) << "first difference at " << (differ.first - written.begin());
    // The addresses add up from the sizes: 23 is 0x17, 23 + 32 is 0x37, and 4 more give the 0x3b
    // in use. The element types occur in the module only in its copied C lines.
    EXPECT_EQ(emitted.Outputs[3].second,
              "//Begin Address:0x0000\r\n//Use Memorys:0x003b\r\n\r\n#ifdef __MAIN__\r\n"
              "char xdata uartStart[23] _at_ 0x0000;\r\n"
              "unsigned char xdata repeatMsg[32] _at_ 0x0017;\r\n"
              "float xdata speed _at_ 0x0037;\r\n\r\n"
              "#else          //#ifdef __MAIN__\r\n"
              "extern char xdata uartStart[23];\r\n"
              "extern unsigned char xdata repeatMsg[32];\r\n"
              "extern float xdata speed;\r\n\r\n"
              "#endif         //#ifdef __MAIN__\r\n");
    EXPECT_NE(emitted.Outputs[7].second.find("//Use Memorys:0x0000\r\n\r\n#ifdef __MAIN__\r\n\r\n#else"),
              std::string::npos)
        << "lcd holds no array";
}

// The two-argument run keeps refusing such a record, as it always did.
TEST(CompilerOutputTest, TheTwoArgumentRunRefusesARecordOfInternalData) {
    TToolRun run;
    // A copy, since the vector that Modules returns is gone at the end of this statement and a
    // reference into it would dangle.
    const TModule alarm = Modules()[1];
    run.Write("alarm.src", SourceOf(alarm, false));
    const auto result = run.RunInToolDir({"alarm.src", "alarm.bin"});
    // The refusal shows in the console text only; the exit code is still 0. The start record
    // passes because its name follows DW; seg_arr is the first whose name follows DB.
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, testsupport::ExpectedConsole("Error 005: Check Array Name ' \tDB\tseg_arr\n ',DB != DW\n",
                                                       run / "alarm.bin", run / "alarm.h"));
    EXPECT_EQ(run.Read("alarm.bin"), "");
}

}  // namespace

namespace {

// Looked up beside the test executable, not in the working directory, so the fixtures must be
// placed there.
std::string Fixture(const std::string& name) {
    return testsupport::ReadFile(testsupport::ExecutableDir() + "fixtures" + testsupport::Sep() + name);
}

// Addresses are given as bare hex digits: "float xdata speed" with "003A" becomes "float xdata
// speed _at_ 0x003A". The comparison is exact, letter case included: `begin` and `used` are
// expected in lower case, the addresses in upper case.
std::string HeaderBlocks(const std::string& begin, const std::string& used,
                         const std::vector<std::pair<std::string, std::string>>& arrays) {
    std::vector<std::string> defined;
    for (const auto& [declaration, address] : arrays) defined.push_back(declaration + " _at_ 0x" + address);
    return testsupport::HeaderText(begin, used, defined);
}

// Modules shaped as the compiler's real output (LF, and CR LF in the LARGE
// model), the C source copied in as comment lines: the headers declare each
// array as its C definition does, and the pointer to a buffer that only the
// firmware places takes its --defsym.
TEST(CompilerOutputTest, TheHeadersDeclareWhatTheCSourceDefines) {
    TToolRun run;
    const auto result = run.LinkModules(
        {{"meter.SRC", Fixture("meter.SRC")}, {"keypad.SRC", Fixture("keypad.SRC")}, {"gps-nmea.SRC", Fixture("gps-nmea.SRC")}},
        "", {"-q", "-o", "i.bin", "--defsym", "receiveStr=0x7E00"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "");
    // 23 + 32 + 3 + 4 = 62 bytes, which is 0x3e, and so keypad begins there.
    EXPECT_EQ(run.Read("meter.h"), HeaderBlocks("0000", "003e", {{"char xdata uartStartMsg[23]", "0000"},
                                                               {"char xdata repeatMsg[32]", "0017"},
                                                               {"char* xdata receiveStrPtr", "0037"},
                                                               {"float xdata speed", "003A"}}));
    EXPECT_EQ(run.Read("keypad.h"), HeaderBlocks("003e", "000c", {{"unsigned char xdata Keypad[12]", "003E"}}));
    EXPECT_EQ(run.Read("gps-nmea.h"), HeaderBlocks("0100", "001e", {{"char xdata GPSPattern[5][6]", "0100"}}));
    const std::string image = run.Read("i.bin");
    // Stops the test on a wrong size, as substr throws when it starts beyond the end. The size is
    // gps-nmea's start 0x100 plus 5 * 6 = 30 (0x1E) bytes.
    ASSERT_EQ(image.size(), 0x011Eu);
    // The pointer's last two bytes are the 0x7E00 given by --defsym, high byte first.
    EXPECT_EQ(image.substr(0x37, 3), std::string("\x01\x7E\x00", 3));
    EXPECT_EQ(image.substr(0x3E, 12), "123456789*0#");
    // The first row of GPSPattern with its closing zero; the explicit 6 keeps that zero in the
    // expected string.
    EXPECT_EQ(image.substr(0x100, 6), std::string("GPGGA\0", 6));
}

}  // namespace
