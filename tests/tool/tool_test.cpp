// tesutil run as a process: exit status, standard output and standard error of each command on
// the sample installation and on temporary files, and what stamp does to the files it rewrites.
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Port_Env.h"
#include "Port_String.h"
#include "TestSupport.h"
#include "Tesu_Utilities.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using Args = Strings;

const std::string kSample = std::string(TESU_SOURCE_DIR) + "/examples/installation";
const std::string kDemo = kSample + "/designs/demo";
const std::string kVersion = TESU_PROJECT_VERSION;

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Runs tesutil with `arguments`, `input` on standard input, `environment` added to an
// environment without TESSEL_ROOTS, and standard output to `outTo` when that is given.
ToolRun Tool(const Strings& arguments, const std::string& input = "",
             const Strings& environment = {}, const std::string& outTo = "") {
    tesutest::TempDir capture;
    const std::string out = outTo.empty() ? capture.join("out") : outTo, err = capture.join("err");
    std::string command = "env -u TESSEL_ROOTS";
    for (const std::string& word : environment) {
        command += " " + Quoted(word);
    }
    command += " " + Quoted(TESUTIL_EXECUTABLE);
    for (const std::string& word : arguments) {
        command += " " + Quoted(word);
    }
    command += " <" + Quoted(capture.write("in", input)) + " >" + Quoted(out) + " 2>" + Quoted(err);
    const int status = std::system(command.c_str());
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                outTo.empty() ? ReadFile(out) : "", ReadFile(err)};
    // No line the tool prints (its help above all) ends in a blank.
    EXPECT_EQ(run.out.find(" \n"), std::string::npos) << run.out;
    return run;
}

// True when `text` is `pattern`, each "*" in it standing for any run of characters.
bool Matches(const std::string& text, const std::string& pattern) {
    std::size_t at = 0, from = 0;
    for (std::size_t star; (star = pattern.find('*', from)) != std::string::npos; from = star + 1) {
        const std::string piece = pattern.substr(from, star - from);
        at = from > 0 ? text.find(piece, at) : text.compare(0, star, piece) == 0 ? 0 : text.npos;
        if (at == std::string::npos) {
            return false;
        }
        at += piece.size();
    }
    const std::string last = pattern.substr(from);
    return from == 0 ? text == pattern
                     : text.size() >= at + last.size() &&
                           text.compare(text.size() - last.size(), last.size(), last) == 0;
}

std::string ChecksumOf(const std::string& text) {
    Port::StringBase<char> checksum;
    Tesu::Utilities::CalculateChecksum(text, checksum);
    return checksum.str();
}

// The line for bad usage of `command` ("": of the tool).
std::string Usage(const std::string& command, const std::string& message) {
    const std::string who = command.empty() ? "tesutil" : "tesutil " + command;
    return who + ": " + message + "; " + who + " --help shows the usage\n";
}

std::string NoFile(const std::string& command, const std::string& name) {
    return "tesutil " + command + ": " + name + ": No such file or directory\n";
}

Strings Entries(const std::string& directory) {
    Strings names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Tool, EachRunGivesItsStatusOutputAndErrorLines) {
    tesutest::TempDir dir;
    const std::string t = dir.path(), sum = ChecksumOf("alpha\nbeta\n"), c1 = ChecksumOf("abcd");
    const std::string plain = dir.write("plain.txt", "no checksum line\n"), sub = dir.mkdir("sub");
    const std::string good = dir.write("good.txt", "# CRC: " + sum + "\nalpha\nbeta\n");
    const std::string bad = dir.write("bad.txt", "# CRC: " + ChecksumOf("alpha\n") + "\nomega\n");
    const std::string file = dir.write("sub/file.v", "x\n"), pct = dir.join("%s%n.txt");
    const std::string one = dir.write("one.txt", "ab\r\n# note\ncd\n"), c2 = ChecksumOf("x");
    const std::string two = dir.write("two.txt", "x\n"), odd = dir.write("-100%s.txt", "data\n");
    const std::string list = dir.write("names.lst", one + "\n\n" + pct + "\r\n" + two + "\n");
    const std::string nl = dir.write("two\nlines.txt", "x\n"), shown = t + "/two\\nlines.txt";
    const std::string locked = dir.write("locked.txt", "x\n"), o = t + "/o", u = t + "/u";
    fs::permissions(locked, fs::perms::none);
    dir.write("o/IPupdate.log", "cores_level=99\n");
    dir.write("u/IPupdate.log", "started\nfinished\n");
    const std::string empty = dir.mkdir("empty"), gone = t + "/gone";
    const Strings envO = {"TESSEL_ROOTS=" + o}, envNone = {"TESSEL_ROOTS="};
    const std::string unread =
        NoFile("verify", pct) + "tesutil verify: " + sub + ": Is a directory\n";
    const std::string lst = kDemo + "/sources.lst", rtl = kDemo + "/rtl/";
    const std::string members = "rtl/top.v\nrtl/alu.v\nrtl/regs.v\nsim/tb_top.v\n";
    const std::string warn = "WARNING:tesutil - Missing file list member " + rtl + "fifo.v\n";
    const std::string found = kSample + "/IPupdate.log\n", ip = kSample + "/tessel/ip/quarnel/";
    const std::string trace = "DEBUG[utilities] - Looking for IPupdate.log\nFound " + found;
    const std::string step =
        "DEBUG[demo.step] - after a pause of 25 ms, timer 'pause' reads "
        "0:00:0*\nDEBUG[demo.step] - time since this logger was made: 0:00:0*\nDEBUG[demo.step] "
        "- Total debug time: 0:00:0*\n";
    const std::string loggers = "named loggers in the registry: demo\n";
    const std::string platform = Port_Env::GetPlatformPath().str();
    const bool java = platform == "linux-x86_64", root = geteuid() == 0;
    const std::string noLog =
        "tesutil cores-level: no installation root holds a readable "
        "IPupdate.log (looked in ";
    struct Case {
        Strings arguments;
        int status;
        std::string out;  // both as patterns for Matches
        std::string err;
        std::string input = "";
        Strings environment = {};
    };
    const Case cases[] = {
        {Args{"--version"}, 0,
         "tesutil " + kVersion +
             "\nCopyright (c) 2026 The "
             "libTesu_Utilities developers.\nMIT License: free to use, copy, change and pass on; "
             "there is NO WARRANTY.\n",
         ""},
        {Args{"checksum", "--", "--help"}, 1, "", NoFile("checksum", "--help")},
        {Args{}, 2, "", "tesutil: no command given; tesutil --help lists the commands\n"},
        {Args{"frob"}, 2, "",
         "tesutil: unknown command 'frob'; tesutil --help lists the commands\n"},
        {Args{"--bogus", "version"}, 2, "", Usage("", "unknown option '--bogus'")},
        {Args{"--debug"}, 2, "", Usage("", "option --debug needs a value")},
        {Args{"--debug", "loud", "version"}, 2, "",
         Usage("", "unknown debug level 'loud' (off, normal, detailed, verbose)")},
        {Args{"--diag=loud", "version"}, 2, "",
         Usage("", "unknown diagnostic level 'loud' (silent, reduced, standard, full)")},
        {Args{"verify"}, 2, "", Usage("verify", "missing operand (expects FILE...)")},
        {Args{"verify", "--s", "a"}, 2, "",
         Usage("verify", "option '--s' is ambiguous; possibilities: '--status' '--strict'")},
        {Args{"verify", "--files-from"}, 2, "",
         Usage("verify", "option --files-from needs a value")},
        {Args{"verify", "--files-from", "list", "a"}, 2, "",
         Usage("verify", "extra operand 'a' (file operands cannot be combined with --files-from)")},
        {Args{"filelist", "--paths=yes", "a"}, 2, "",
         Usage("filelist", "option --paths takes no value")},
        {Args{"filelist", "a", "b"}, 2, "", Usage("filelist", "extra operand 'b' (expects LIST)")},
        {Args{"find", "--bogus", "a"}, 2, "", Usage("find", "unknown option '--bogus'")},
        {Args{"find"}, 2, "", Usage("find", "missing operand (expects NAME)")},
        {Args{"cores-level", "now"}, 2, "",
         Usage("cores-level", "extra operand 'now' (expects no operands)")},
        {Args{"java", "--", "x"}, 2, "", Usage("java", "extra operand 'x' (expects no operands)")},
        {Args{"version", "-v"}, 2, "", Usage("version", "unknown option '-v'")},
        {Args{"abspath", ""}, 2, "", Usage("abspath", "PATH is empty")},
        {Args{"relpath", "base"}, 2, "", Usage("relpath", "missing operand (expects BASE PATH)")},
        {Args{"debug-demo", "--debug", "loud"}, 2, "",
         Usage("debug-demo", "unknown debug level 'loud' (off, normal, detailed, verbose)")},
        {Args{"stamp", "-"}, 1, "", "tesutil stamp: -: standard input cannot be stamped\n"},
        // Without --roots or TESSEL_ROOTS the roots are the sample beside the executable.
        {Args{"roots"}, 0, kSample + "  (sample installation)\n", ""},
        {Args{"cores-level"}, 0, "Cores Update # 7\n", ""},
        {Args{"find", "IPupdate.log"}, 0, found, ""},
        {Args{"find", "designs/demo"}, 0, kDemo + "\n", ""},
        {Args{"find", "--container", "component.xml"}, 0, ip + "fifo_sync/component.xml\n", ""},
        {Args{"find", "doc/uart_lite.txt", "--container"}, 0, ip + "uart_lite/doc/uart_lite.txt\n",
         ""},
        {Args{"find", "nothing.txt"}, 1, "",
         "tesutil find: 'nothing.txt' not found under the "
         "installation roots (looked in " +
             kSample + ")\n"},
        {Args{"find", "--container", "IPupdate.log"}, 1, "",
         "tesutil find: 'IPupdate.log' not "
         "found in the IP container of any installation root (looked in " +
             kSample + ")\n"},
        {Args{"java"}, java ? 0 : 1, java ? kSample + "/java/linux-x86_64/jre/bin/java\n" : "",
         "*"},
        {Args{"--roots", empty, "java"}, 1, "",
         "tesutil java: no Java runtime java/" + platform +
             "/jre/bin/java under the installation roots (looked in " + empty + ")\n"},
        {Args{"version"}, 0,
         "name: Quarnel Tessel\nversion: " + kVersion +
             "\nbuilt: * *:*:*\n"
             "next major release: " +
             std::to_string(std::stoi(kVersion) + 1) + ".1\n",
         ""},
        {Args{"filelist", lst}, 0, members, warn},
        {Args{"filelist", "--paths", lst}, 0,
         rtl + "top.v\n" + rtl + "alu.v\n" + rtl + "regs.v\n" + kDemo + "/sim/tb_top.v\n", warn},
        {Args{"--diag", "reduced", "filelist", lst}, 0, members, warn},
        {Args{"--diag", "silent", "filelist", lst}, 0, members, ""},
        {Args{"filelist", kDemo + "/none.lst"}, 1, "", NoFile("filelist", kDemo + "/none.lst")},
        {Args{"filelist", kDemo}, 1, "", "tesutil filelist: " + kDemo + ": Is a directory\n"},
        {Args{"verify", kDemo + "/settings.cfg", kDemo + "/pins.cfg", kDemo + "/timing.cfg"}, 1,
         kDemo + "/settings.cfg: OK\n" + kDemo + "/pins.cfg: OK\n" + kDemo +
             "/timing.cfg: FAILED\n",
         ""},
        {Args{"checksum", kDemo + "/settings.cfg"}, 0, "1a56893d\n", ""},
        {Args{"checksum", kDemo + "/pins.cfg"}, 0, "44088908\n", ""},
        // TESSEL_ROOTS when it is set, even to nothing; --roots before it, in the order given.
        {Args{"cores-level"}, 0, "Cores Update # 99\n", "", "", envO},
        {Args{"--roots", kSample + ":" + o, "cores-level"}, 0, "Cores Update # 7\n", "", "", envO},
        {Args{"--roots=" + o + ":" + kSample, "cores-level"}, 0, "Cores Update # 99\n", ""},
        {Args{"roots"}, 0, o + "  (TESSEL_ROOTS)\n" + gone + "  (TESSEL_ROOTS, missing)\n", "", "",
         Args{"TESSEL_ROOTS=" + o + ":" + gone}},
        {Args{"--roots", gone + ":" + kSample, "roots"}, 0,
         gone + "  (--roots, missing)\n" + kSample + "  (--roots)\n", "", "", envO},
        {Args{"roots"}, 1, "", "tesutil roots: no installation roots (TESSEL_ROOTS gives none)\n",
         "", envNone},
        {Args{"--roots", empty, "cores-level"}, 1, "", noLog + empty + ")\n"},
        {Args{"cores-level"}, 1, "", noLog + "no installation roots)\n", "", envNone},
        {Args{"--roots", u, "cores-level"}, 1, "",
         "tesutil cores-level: the update log IPupdate.log holds no cores_level= line\n"},
        // The tool's own failure lines show at every level; debug lines from standard up.
        {Args{"--diag", "silent", "verify", pct}, 1, "", NoFile("verify", pct)},
        {Args{"--debug", "verbose", "find", "IPupdate.log"}, 0, found, trace},
        {Args{"--debug", "verbose", "--diag", "full", "find", "IPupdate.log"}, 0, found, trace},
        {Args{"--debug", "verbose", "--diag", "reduced", "find", "IPupdate.log"}, 0, found, ""},
        {Args{"--debug", "normal", "find", "IPupdate.log"}, 0, found, ""},
        {Args{"--debug", "off", "debug-demo"}, 0, loggers, step},
        {Args{"debug-demo"}, 0, loggers,
         "DEBUG - root logger: a normal line\nDEBUG[demo] - "
         "inherits the root's level: a normal line\n" +
             step},
        {Args{"verify", plain, good}, 0, plain + ": OK\n" + good + ": OK\n", ""},
        {Args{"verify", bad, pct, good, sub}, 1, bad + ": FAILED\n" + good + ": OK\n", unread},
        {Args{"verify", "--quiet", bad, pct, good, sub}, 1, bad + ": FAILED\n", unread},
        {Args{"verify", "-q", good}, 0, "", ""},
        {Args{"verify", "--status", bad, pct, good, sub}, 1, "", ""},
        {Args{"verify", "--status", good, plain}, 0, "", ""},
        {Args{"verify", "--strict", plain, good}, 1,
         plain + ": FAILED (no checksum line)\n" + good + ": OK\n", ""},
        {Args{"verify", "--str", "--qu", plain, good}, 1, plain + ": FAILED (no checksum line)\n",
         ""},
        {Args{"verify", "--", odd}, 0, odd + ": OK\n", ""},
        {Args{"verify", locked}, root ? 0 : 1, root ? locked + ": OK\n" : "",
         root ? "" : "tesutil verify: " + locked + ": Permission denied\n"},
        {Args{"verify", "-"}, 0, "-: OK\n", "", "# CRC: " + c2 + "\nx\n"},
        // One operand: the bare checksum; several or a list: "<checksum>  <name>" lines.
        {Args{"checksum", one}, 0, c1 + "\n", ""},
        {Args{"checksum", one, pct, two}, 1, c1 + "  " + one + "\n" + c2 + "  " + two + "\n",
         NoFile("checksum", pct)},
        {Args{"checksum", "-"}, 0, c2 + "\n", "", "x\n"},
        {Args{"checksum", two, "-"}, 0, c2 + "  " + two + "\n" + c1 + "  -\n", "", "ab\ncd"},
        {Args{"checksum", "--files-from", list}, 1, c1 + "  " + one + "\n" + c2 + "  " + two + "\n",
         NoFile("checksum", pct)},
        {Args{"checksum", "--files-from", "-"}, 0, c2 + "  " + two + "\n", "", two + "\n"},
        {Args{"checksum", "--files-from=-"}, 1, "",
         "tesutil checksum: when reading file names from "
         "standard input, no file name of '-' allowed\n",
         "-\n"},
        {Args{"checksum", "--files-from", pct}, 1, "", NoFile("checksum", pct)},
        // A name with a line break or a backslash is escaped; its result line begins with "\".
        {Args{"checksum", nl, nl}, 0, "\\" + c2 + "  " + shown + "\n\\" + c2 + "  " + shown + "\n",
         ""},
        {Args{"verify", nl}, 0, "\\" + shown + ": OK\n", ""},
        {Args{"stamp", nl}, 0, "\\" + shown + ": stamped (# CRC: " + c2 + ")\n", ""},
        {Args{"verify", "a\\b\nc"}, 1, "", NoFile("verify", "a\\\\b\\nc")},
        {Args{"stamp", good}, 0, good + ": already stamped (# CRC: " + sum + ")\n", ""},
        {Args{"abspath", t + "/sub/../sub//file.v"}, 0, file + "\n", ""},
        {Args{"abspath", t + "/./sub"}, 0, sub + "/\n", ""},
        {Args{"abspath", t + "/new/thing"}, 0, t + "/new/thing\n", ""},
        {Args{"absdir", file}, 0, sub + "/\n", ""},
        {Args{"absdir", sub}, 0, sub + "/\n", ""},
        {Args{"absdir", t + "/new/thing"}, 0, t + "/new/\n", ""},
        {Args{"relpath", t, file}, 0, "./sub/file.v\n", ""},
        {Args{"relpath", file, sub + "/other.v"}, 0, "./other.v\n", ""},
        {Args{"relpath", sub, t}, 0, t + "/\n", ""},
        {Args{"relpath", "", file}, 0, file + "\n", ""},
    };
    for (const Case& c : cases) {
        const ToolRun run = Tool(c.arguments, c.input, c.environment);
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments.front() + " " + c.arguments.back());
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(Matches(run.out, c.out)) << run.out << "expected: " << c.out;
        EXPECT_TRUE(Matches(run.err, c.err)) << run.err << "expected: " << c.err;
    }
}

TEST(Tool, EveryCommandHasHelpAndTheOverviewListsIt) {
    const ToolRun overview = Tool({"--help"});
    EXPECT_EQ(overview.status, 0);
    EXPECT_EQ(overview.err, "");
    EXPECT_TRUE(Matches(overview.out,
                        "*\nUsage: tesutil [OPTIONS] [SUBCOMMAND]\n*--version *"
                        "--roots DIR[:DIR...] *--debug LEVEL *--diag LEVEL *"));
    EXPECT_EQ(Tool({"--he"}).out, overview.out);  // a unique beginning of a long option
    for (const std::string command :
         {"verify", "stamp", "checksum", "filelist", "roots", "cores-level", "find", "java",
          "version", "abspath", "absdir", "relpath", "debug-demo"}) {
        EXPECT_NE(overview.out.find("\n  " + command + " "), std::string::npos) << command;
        const ToolRun help = Tool({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_NE(help.out.find("\nUsage: tesutil " + command + " [OPTIONS]"), std::string::npos)
            << help.out;
        EXPECT_EQ(Tool({command, "x", "-h"}).out, help.out);  // help wins over the rest
    }
}

TEST(Tool, AFailedWriteToStandardOutputEndsWithStatusOne) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    tesutest::TempDir dir;
    for (const Strings& arguments :
         {Strings{"version"}, {"--version"}, {"--help"}, {"checksum", dir.write("x", "x\n")}}) {
        const ToolRun run = Tool(arguments, "", {}, "/dev/full");
        EXPECT_EQ(run.status, 1) << arguments[0];
        EXPECT_EQ(run.err, "tesutil: write error: No space left on device\n");
    }
}

TEST(ToolStamp, SetsOnlyTheChecksumFieldAndLeavesNoTemporaryFile) {
    tesutest::TempDir dir;
    struct Case {
        std::string before;
        std::string after;  // "@": the checksum text
    };
    std::vector<Case> cases = {
        // A new first line ends like the file's lines; comment lines and CR-LF ends stay.
        {"# head\r\nw = 8 # note\r\nd = 16\r\n\r\n",
         "# CRC: @\r\n# head\r\nw = 8 # note\r\nd = 16\r\n\r\n"},
        // The first "# CRC:" is the line, even inside a comment; text after the field stays.
        {"a\n// # CRC: 12345678 (kept)\nb\n# CRC: 00000000\n",
         "a\n// # CRC: @ (kept)\nb\n# CRC: 00000000\n"},
        // A short or empty field is completed; the rest of the line was the field.
        {"a\n# CRC:\nb\n", "a\n# CRC: @\nb\n"},
        {"a\r\n# CRC: 12\r\nb", "a\r\n# CRC: @\r\nb"},
        {"# CRC: 0", "# CRC: @"},
        {"only", "# CRC: @\nonly"},
        {"", "# CRC: @\n"},
    };
    // The copy goes in blocks of 256 KiB: the field just before a block's end, at it, across it.
    for (const std::size_t before : {262134, 262138, 262141, 262144}) {
        const std::string data = std::string(before - 1, 'd') + "\n";
        cases.push_back({data + "# CRC: 12345678 tail\nz\n", data + "# CRC: @ tail\nz\n"});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.before.substr(0, 40));
        const std::string file = dir.write("case.txt", c.before);
        const ToolRun stamp = Tool({"stamp", file});
        const std::string checksum = Tool({"checksum", file}).out.substr(0, 8);
        c.after.replace(c.after.find('@'), 1, checksum);
        EXPECT_EQ(stamp.status, 0);
        EXPECT_EQ(stamp.out, file + ": stamped (# CRC: " + checksum + ")\n");
        EXPECT_EQ(stamp.err, "");
        EXPECT_EQ(ReadFile(file), c.after);
        EXPECT_EQ(Tool({"verify", file}).out, file + ": OK\n");
        EXPECT_EQ(Tool({"stamp", file}).out,
                  file + ": already stamped (# CRC: " + checksum + ")\n");
        EXPECT_EQ(ReadFile(file), c.after);
    }
    EXPECT_EQ(Entries(dir.path()), Strings{"case.txt"});
}

TEST(ToolStamp, KeepsModeOwnerAndLinksAndRefusesWhatItCannotReplaceSafely) {
    tesutest::TempDir dir;
    const std::string text = "value = 1\n", stamped = "# CRC: " + ChecksumOf(text) + "\n" + text;
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    const std::string target = dir.write("real.cfg", text), link = dir.join("link.cfg");
    fs::permissions(target, mode);
    fs::create_symlink(target, link);
    const bool root = geteuid() == 0;
    const struct passwd* nobody = getpwnam("nobody");
    const struct group* nogroup = getgrnam("nogroup");
    const bool given = root && nobody != nullptr && nogroup != nullptr &&
                       chown(target.c_str(), nobody->pw_uid, nogroup->gr_gid) == 0;
    const std::string missing = dir.join("missing.cfg"), sub = dir.mkdir("sub");
    // It goes on past files it cannot stamp; a link stays a link to the stamped file.
    const ToolRun run = Tool({"stamp", missing, link, sub});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, link + ": stamped (# CRC: " + ChecksumOf(text) + ")\n");
    EXPECT_EQ(run.err, NoFile("stamp", missing) + "tesutil stamp: " + sub + ": Is a directory\n");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(target), stamped);
    EXPECT_EQ(fs::status(target).permissions(), mode);
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    if (given) {
        EXPECT_EQ(info.st_uid, nobody->pw_uid);
        EXPECT_EQ(info.st_gid, nogroup->gr_gid);
    }
    EXPECT_FALSE(fs::exists(missing));

    // A hard-linked file is refused; forced, it is rewritten in place for both names.
    const std::string linked = dir.write("linked.cfg", text), other = dir.join("other.cfg");
    fs::create_hard_link(linked, other);
    const ToolRun refused = Tool({"stamp", linked});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "tesutil stamp: " + linked +
                               ": it has 2 hard links, which replacing "
                               "it would part from the new text; --force rewrites it in place\n");
    EXPECT_EQ(ReadFile(linked), text);
    EXPECT_EQ(Tool({"stamp", "--force", linked}).status, 0);
    EXPECT_EQ(ReadFile(other), stamped);
    EXPECT_EQ(fs::hard_link_count(linked), 2u);

    const std::string readOnly = dir.write("read-only.cfg", text);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    const ToolRun kept = Tool({"stamp", readOnly});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.err, "tesutil stamp: " + readOnly +
                            (root ? ": the file is read-only; --force stamps it all the same\n"
                                  : ": Permission denied\n"));
    EXPECT_EQ(ReadFile(readOnly), text);
    if (root) {
        EXPECT_EQ(Tool({"stamp", "-f", readOnly}).status, 0);
        EXPECT_EQ(ReadFile(readOnly), stamped);
        EXPECT_EQ(fs::status(readOnly).permissions(),
                  fs::perms::owner_read | fs::perms::group_read);
    }
    EXPECT_EQ(Entries(dir.path()),
              (Strings{"link.cfg", "linked.cfg", "other.cfg", "read-only.cfg", "real.cfg", "sub"}));
}

TEST(ToolStamp, AFailedWriteLeavesTheFileAndNoTemporaryFile) {
    // A file size limit (inherited, with SIGXFSZ ignored) makes the temporary file's writes fail.
    tesutest::TempDir dir;
    const std::string text(200 * 1024, 'x');
    const std::string file = dir.write("big.cfg", text);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const ToolRun run = Tool({"stamp", file});
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedHandler);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Matches(run.err, "tesutil stamp: " + file + ": cannot write the temporary file " +
                                     dir.path() + "/.big.cfg.*.tmp: File too large\n"))
        << run.err;
    EXPECT_EQ(ReadFile(file), text);
    EXPECT_EQ(Entries(dir.path()), Strings{"big.cfg"});
}

}  // namespace
