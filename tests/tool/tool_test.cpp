// tesutil run as a process: exit status, standard output and standard error of its commands.
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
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

const std::string kSample = std::string(TESU_SOURCE_DIR) + "/examples/installation";
const std::string kDemo = kSample + "/designs/demo";
const std::string kVersion = TESU_PROJECT_VERSION;

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Runs tesutil with `arguments`, `input` on standard input, `environment` added to an
// environment without TESSEL_ROOTS, and standard output to `outTo` when that is given.
ToolRun Tool(const Strings& arguments, const std::string& input = "", Strings environment = {},
             const std::string& outTo = "") {
    tesutest::TempDir capture;
    const std::string out = outTo.empty() ? capture.join("out") : outTo, err = capture.join("err");
    environment.push_back(TESUTIL_EXECUTABLE);
    environment.insert(environment.end(), arguments.begin(), arguments.end());
    std::string command = "env -u TESSEL_ROOTS";
    for (const std::string& word : environment) {
        command += " " + Quoted(word);
    }
    command += " <" + Quoted(capture.write("in", input)) + " >" + Quoted(out) + " 2>" + Quoted(err);
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            outTo.empty() ? ReadFile(out) : "", ReadFile(err)};
}

// True when `text` is `pattern`, each "*" in it standing for any run of characters.
bool Matches(const std::string& text, const std::string& pattern) {
    const std::size_t star = pattern.find('*');
    if (star == std::string::npos || text.compare(0, star, pattern, 0, star) != 0) {
        return text == pattern;
    }
    for (std::size_t at = star; at <= text.size(); ++at) {
        if (Matches(text.substr(at), pattern.substr(star + 1))) {
            return true;
        }
    }
    return false;
}

std::string ChecksumOf(const std::string& text) {
    Port::StringBase<char> checksum;
    Tesu::Utilities::CalculateChecksum(text, checksum);
    return checksum.str();
}

// The line for bad usage of `command` ("": of the tool itself).
std::string Usage(const std::string& command, const std::string& message) {
    const std::string who = command.empty() ? "tesutil" : "tesutil " + command;
    return who + ": " + message + "; " + who + " --help shows the usage\n";
}

std::string Fails(const std::string& command, const std::string& name,
                  const std::string& reason = "No such file or directory") {
    return "tesutil " + command + ": " + name + ": " + reason + "\n";
}

std::ptrdiff_t Entries(const std::string& directory) {
    return std::distance(fs::directory_iterator(directory), fs::directory_iterator());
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
    const std::string locked = dir.write("locked.txt", "x\n"), empty = dir.mkdir("empty");
    const std::string o = t + "/o", u = t + "/u", gone = t + "/gone";
    dir.write("o/IPupdate.log", "cores_level=99\n");
    dir.write("u/IPupdate.log", "started\nfinished\n");
    // Files for stamp in a directory of their own: mode rw-r-----, owner nobody when root.
    const std::string text = "value = 1\n", stamp = ": stamped (# CRC: " + ChecksumOf(text) + ")\n";
    const std::string target = dir.write("st/real.cfg", text), link = t + "/st/link.cfg";
    const std::string linked = dir.write("st/linked.cfg", text), other = t + "/st/other.cfg";
    const std::string readOnly = dir.write("st/read-only.cfg", text), missing = t + "/st/none";
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(target, mode);
    fs::permissions(readOnly, mode & ~fs::perms::owner_write);
    fs::permissions(locked, fs::perms::none);
    fs::create_symlink(target, link);
    fs::create_hard_link(linked, other);
    const bool root = geteuid() == 0;
    const struct passwd* nobody = getpwnam("nobody");
    const struct group* nogroup = getgrnam("nogroup");
    const bool given = root && nobody != nullptr && nogroup != nullptr &&
                       chown(target.c_str(), nobody->pw_uid, nogroup->gr_gid) == 0;

    const Strings envO = {"TESSEL_ROOTS=" + o}, envNone = {"TESSEL_ROOTS="};
    const std::string unread = Fails("verify", pct) + Fails("verify", sub, "Is a directory");
    const std::string lst = kDemo + "/sources.lst", rtl = kDemo + "/rtl/";
    const std::string members = "rtl/top.v\nrtl/alu.v\nrtl/regs.v\nsim/tb_top.v\n";
    const std::string warn = "WARNING:tesutil - Missing file list member " + rtl + "fifo.v\n";
    const std::string found = kSample + "/IPupdate.log\n", ip = kSample + "/tessel/ip/quarnel/";
    const std::string trace = "DEBUG[utilities] - Looking for IPupdate.log\nFound " + found;
    const std::string demo = "named loggers in the registry: demo\n",
                      platform = Port_Env::GetPlatformPath().str();
    const std::string step = "DEBUG[demo.step] - after a pause of 25 ms*Total debug time: 0:00:0*";
    const bool java = platform == "linux-x86_64";
    struct Case {
        Strings arguments;
        int status;
        std::string out, err, input;  // out and err as patterns for Matches
        Strings environment;
    };
    const auto row = [](Strings arguments, int status, std::string out, std::string err = "",
                        std::string input = "", Strings environment = {}) {
        return Case{arguments, status, out, err, input, environment};
    };
    const Case cases[] = {
        row({"--help"}, 0,
            "*\nUsage: tesutil [OPTIONS] [SUBCOMMAND]\n*--version *--roots DIR[:DIR...] *--debug "
            "LEVEL *--diag LEVEL *"),
        row({"--version"}, 0,
            "tesutil " + kVersion +
                "\nCopyright (c) 2026 The libTesu_Utilities developers.\nMIT License: free to use, "
                "copy, change and pass on; there is NO WARRANTY.\n"),
        row({"checksum", "--", "--help"}, 1, "", Fails("checksum", "--help")),
        row({}, 2, "", "tesutil: no command given; tesutil --help lists the commands\n"),
        row({"frob"}, 2, "",
            "tesutil: unknown command 'frob'; tesutil --help lists the commands\n"),
        row({"--bogus", "version"}, 2, "", Usage("", "unknown option '--bogus'")),
        row({"--debug", "loud", "version"}, 2, "",
            Usage("", "unknown debug level 'loud' (off, normal, detailed, verbose)")),
        row({"--diag=loud", "version"}, 2, "",
            Usage("", "unknown diagnostic level 'loud' (silent, reduced, standard, full)")),
        row({"verify"}, 2, "", Usage("verify", "missing operand (expects FILE...)")),
        row({"verify", "--s", "a"}, 2, "",
            Usage("verify", "option '--s' is ambiguous; possibilities: '--status' '--strict'")),
        row({"verify", "--files-from"}, 2, "",
            Usage("verify", "option --files-from needs a value")),
        row({"verify", "--files-from", "list", "a"}, 2, "",
            Usage("verify",
                  "extra operand 'a' (file operands cannot be combined with --files-from)")),
        row({"filelist", "--paths=yes", "a"}, 2, "",
            Usage("filelist", "option --paths takes no value")),
        row({"filelist", "a", "b"}, 2, "", Usage("filelist", "extra operand 'b' (expects LIST)")),
        row({"find"}, 2, "", Usage("find", "missing operand (expects NAME)")),
        row({"java", "--", "x"}, 2, "", Usage("java", "extra operand 'x' (expects no operands)")),
        row({"version", "-v"}, 2, "", Usage("version", "unknown option '-v'")),
        row({"abspath", ""}, 2, "", Usage("abspath", "PATH is empty")),
        row({"debug-demo", "--debug", "loud"}, 2, "",
            Usage("debug-demo", "unknown debug level 'loud' (off, normal, detailed, verbose)")),
        // Without --roots or TESSEL_ROOTS the roots are the sample beside the executable.
        row({"roots"}, 0, kSample + "  (sample installation)\n"),
        row({"cores-level"}, 0, "Cores Update # 7\n"),
        row({"find", "IPupdate.log"}, 0, found),
        row({"find", "--container", "component.xml"}, 0, ip + "fifo_sync/component.xml\n"),
        row({"find", "doc/uart_lite.txt", "--container"}, 0, ip + "uart_lite/doc/uart_lite.txt\n"),
        row({"find", "nothing.txt"}, 1, "",
            "tesutil find: 'nothing.txt' not found under the installation roots (looked in " +
                kSample + ")\n"),
        row({"find", "--container", "IPupdate.log"}, 1, "",
            "tesutil find: 'IPupdate.log' not found in the IP container of any installation root "
            "(looked in " +
                kSample + ")\n"),
        row({"java"}, java ? 0 : 1, java ? kSample + "/java/linux-x86_64/jre/bin/java\n" : "", "*"),
        row({"--roots", empty, "java"}, 1, "",
            "tesutil java: no Java runtime java/" + platform +
                "/jre/bin/java under the installation roots (looked in " + empty + ")\n"),
        row({"version"}, 0,
            "name: Quarnel Tessel\nversion: " + kVersion +
                "\nbuilt: * *:*:*\nnext major release: " + std::to_string(std::stoi(kVersion) + 1) +
                ".1\n"),
        row({"filelist", lst}, 0, members, warn),
        row({"filelist", "--paths", lst}, 0,
            rtl + "top.v\n" + rtl + "alu.v\n" + rtl + "regs.v\n" + kDemo + "/sim/tb_top.v\n", warn),
        row({"--diag", "reduced", "filelist", lst}, 0, members, warn),
        row({"--diag", "silent", "filelist", lst}, 0, members),
        row({"filelist", kDemo + "/none.lst"}, 1, "", Fails("filelist", kDemo + "/none.lst")),
        row({"filelist", kDemo}, 1, "", Fails("filelist", kDemo, "Is a directory")),
        row({"verify", kDemo + "/settings.cfg", kDemo + "/pins.cfg", kDemo + "/timing.cfg"}, 1,
            kDemo + "/settings.cfg: OK\n" + kDemo + "/pins.cfg: OK\n" + kDemo +
                "/timing.cfg: FAILED\n"),
        // TESSEL_ROOTS when it is set, even to nothing; --roots before it, in the order given.
        row({"--roots", kSample + ":" + o, "cores-level"}, 0, "Cores Update # 7\n", "", "", envO),
        row({"--roots=" + o + ":" + kSample, "cores-level"}, 0, "Cores Update # 99\n"),
        row({"roots"}, 0, o + "  (TESSEL_ROOTS)\n" + gone + "  (TESSEL_ROOTS, missing)\n", "", "",
            {"TESSEL_ROOTS=" + o + ":" + gone}),
        row({"--roots", gone + ":" + kSample, "roots"}, 0,
            gone + "  (--roots, missing)\n" + kSample + "  (--roots)\n", "", "", envO),
        row({"roots"}, 1, "", "tesutil roots: no installation roots (TESSEL_ROOTS gives none)\n",
            "", envNone),
        row({"--roots", empty, "cores-level"}, 1, "",
            "tesutil cores-level: no installation root holds a readable IPupdate.log (looked in " +
                empty + ")\n"),
        row({"--roots", u, "cores-level"}, 1, "",
            "tesutil cores-level: the update log IPupdate.log holds no cores_level= line\n"),
        // The tool's own failure lines show at every level; debug lines from standard up.
        row({"--diag", "silent", "verify", pct}, 1, "", Fails("verify", pct)),
        row({"--debug", "verbose", "find", "IPupdate.log"}, 0, found, trace),
        row({"--debug", "verbose", "--diag", "reduced", "find", "IPupdate.log"}, 0, found),
        row({"--debug", "normal", "find", "IPupdate.log"}, 0, found),
        row({"--debug", "off", "debug-demo"}, 0, demo, step),
        row({"debug-demo"}, 0, demo,
            "DEBUG - root logger: a normal line\nDEBUG[demo] - inherits the root's level: a normal "
            "line\n" +
                step),
        row({"verify", plain, bad, pct, good, sub}, 1,
            plain + ": OK\n" + bad + ": FAILED\n" + good + ": OK\n", unread),
        row({"verify", "--quiet", bad, pct, good, sub}, 1, bad + ": FAILED\n", unread),
        row({"verify", "--status", bad, pct, good, sub}, 1, ""),
        row({"verify", "--status", good, plain}, 0, ""),
        row({"verify", "--str", "--qu", plain, good}, 1, plain + ": FAILED (no checksum line)\n"),
        row({"verify", "--", odd}, 0, odd + ": OK\n"),
        row({"verify", locked}, root ? 0 : 1, root ? locked + ": OK\n" : "",
            root ? "" : Fails("verify", locked, "Permission denied")),
        row({"verify", "-"}, 0, "-: OK\n", "", "# CRC: " + c2 + "\nx\n"),
        // One operand: the bare checksum; several or a list: "<checksum>  <name>" lines.
        row({"checksum", one}, 0, c1 + "\n"),
        row({"checksum", one, pct, two}, 1, c1 + "  " + one + "\n" + c2 + "  " + two + "\n",
            Fails("checksum", pct)),
        row({"checksum", two, "-"}, 0, c2 + "  " + two + "\n" + c1 + "  -\n", "", "ab\ncd"),
        row({"checksum", "--files-from", list}, 1, c1 + "  " + one + "\n" + c2 + "  " + two + "\n",
            Fails("checksum", pct)),
        row({"checksum", "--files-from", "-"}, 0, c2 + "  " + two + "\n", "", two + "\n"),
        row({"checksum", "--files-from=-"}, 1, "",
            "tesutil checksum: when reading file names from standard input, no file name of '-' "
            "allowed\n",
            "-\n"),
        row({"checksum", "--files-from", pct}, 1, "", Fails("checksum", pct)),
        // A name with a line break or a backslash is escaped; its result line begins with "\".
        row({"checksum", nl, nl}, 0, "\\" + c2 + "  " + shown + "\n\\" + c2 + "  " + shown + "\n"),
        row({"stamp", nl}, 0, "\\" + shown + ": stamped (# CRC: " + c2 + ")\n"),
        row({"verify", "a\\b\nc"}, 1, "", Fails("verify", "a\\\\b\\nc")),
        row({"stamp", good}, 0, good + ": already stamped (# CRC: " + sum + ")\n"),
        row({"stamp", "-"}, 1, "", Fails("stamp", "-", "standard input cannot be stamped")),
        // stamp goes on past what it cannot stamp, and refuses what it cannot replace safely.
        row({"stamp", missing, link, sub}, 1, link + stamp,
            Fails("stamp", missing) + Fails("stamp", sub, "Is a directory")),
        row({"stamp", linked}, 1, "",
            Fails("stamp", linked,
                  "it has 2 hard links, which replacing it would part from the new text; --force "
                  "rewrites it in place")),
        row({"stamp", readOnly}, 1, "",
            Fails("stamp", readOnly,
                  root ? "the file is read-only; --force stamps it all the same"
                       : "Permission denied")),
        row({"abspath", t + "/sub/../sub//file.v"}, 0, file + "\n"),
        row({"abspath", t + "/./sub"}, 0, sub + "/\n"),
        row({"absdir", t + "/new/thing"}, 0, t + "/new/\n"),
        row({"relpath", t, file}, 0, "./sub/file.v\n"),
        row({"relpath", file, sub + "/other.v"}, 0, "./other.v\n"),
        row({"relpath", "", file}, 0, file + "\n"),
    };
    for (const Case& c : cases) {
        const ToolRun run = Tool(c.arguments, c.input, c.environment);
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments.front() + " " + c.arguments.back());
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(Matches(run.out, c.out)) << run.out << "expected: " << c.out;
        EXPECT_TRUE(Matches(run.err, c.err)) << run.err << "expected: " << c.err;
        EXPECT_EQ(run.out.find(" \n"), std::string::npos);  // no line ends in a blank
    }

    // The link stays a link to the stamped file, which keeps its mode and owner; what was
    // refused is left as it was; --force stamps it, in place for the hard-linked file.
    const std::string stamped = "# CRC: " + ChecksumOf(text) + "\n" + text;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(target), stamped);
    EXPECT_EQ(fs::status(target).permissions(), mode);
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_TRUE(!given || (info.st_uid == nobody->pw_uid && info.st_gid == nogroup->gr_gid));
    EXPECT_EQ(ReadFile(linked) + ReadFile(readOnly), text + text);
    EXPECT_EQ(Tool({"stamp", "--force", linked}).out, linked + stamp);
    EXPECT_EQ(ReadFile(other), stamped);
    EXPECT_EQ(fs::hard_link_count(linked), 2u);
    if (root) {
        EXPECT_EQ(Tool({"stamp", "-f", readOnly}).out, readOnly + stamp);
        EXPECT_EQ(fs::status(readOnly).permissions(), mode & ~fs::perms::owner_write);
    }
    EXPECT_EQ(Entries(t + "/st"), 5);  // no temporary file left
}

TEST(Tool, EveryCommandHasHelpAndTheOverviewListsIt) {
    const std::string overview = Tool({"--help"}).out;
    EXPECT_EQ(Tool({"--he"}).out, overview);  // a unique beginning of a long option
    for (const std::string command :
         {"verify", "stamp", "checksum", "filelist", "roots", "cores-level", "find", "java",
          "version", "abspath", "absdir", "relpath", "debug-demo"}) {
        EXPECT_NE(overview.find("\n  " + command + " "), std::string::npos) << command;
        const ToolRun help = Tool({command, "x", "-h"});  // help wins over the rest
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(Matches(help.out + help.err, "*\nUsage: tesutil " + command + " [OPTIONS]*"));
        EXPECT_EQ(Tool({command, "--help"}).out + help.err, help.out);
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
    // Pairs of a file's text before and after; "@" stands for the checksum text.
    Strings cases = {
        // A new first line ends like the file's lines; comment lines and CR-LF ends stay.
        "# head\r\nw = 8 # note\r\n\r\n", "# CRC: @\r\n# head\r\nw = 8 # note\r\n\r\n",
        // The first "# CRC:" is the line, even in a comment; text after the field stays.
        "a\n// # CRC: 12345678 (kept)\n# CRC: 0\n", "a\n// # CRC: @ (kept)\n# CRC: 0\n",
        // A short or empty field is completed; the rest of the line was the field.
        "a\n# CRC:\nb\n", "a\n# CRC: @\nb\n", "a\r\n# CRC: 12\r\nb", "a\r\n# CRC: @\r\nb",
        "# CRC: 0", "# CRC: @", "only", "# CRC: @\nonly", "", "# CRC: @\n"};
    // The copy goes in blocks of 256 KiB: the field just before a block's end, at it, across it.
    for (const std::size_t before : {262134, 262138, 262141, 262144}) {
        const std::string data = std::string(before - 1, 'd') + "\n";
        cases.insert(cases.end(),
                     {data + "# CRC: 12345678 tail\nz\n", data + "# CRC: @ tail\nz\n"});
    }
    for (std::size_t i = 0; i < cases.size(); i += 2) {
        SCOPED_TRACE(cases[i].substr(0, 40));
        const std::string file = dir.write("case.txt", cases[i]);
        const ToolRun run = Tool({"stamp", file});
        const std::string checksum = Tool({"checksum", file}).out.substr(0, 8);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out + run.err, file + ": stamped (# CRC: " + checksum + ")\n");
        EXPECT_EQ(ReadFile(file), cases[i + 1].replace(cases[i + 1].find('@'), 1, checksum));
        EXPECT_EQ(Tool({"verify", file}).out, file + ": OK\n");
        EXPECT_EQ(Tool({"stamp", file}).out,
                  file + ": already stamped (# CRC: " + checksum + ")\n");
    }
    EXPECT_EQ(Entries(dir.path()), 1);
}

TEST(ToolStamp, AFailedWriteLeavesTheFileAndNoTemporaryFile) {
    // A file size limit (inherited, SIGXFSZ ignored) makes the writes to the temporary file fail.
    tesutest::TempDir dir;
    const std::string text(200 * 1024, 'x'), file = dir.write("big.cfg", text);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const ToolRun run = Tool({"stamp", file});
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Matches(run.out + run.err, "tesutil stamp: " + file +
                                               ": cannot write the temporary file " + dir.path() +
                                               "/.big.cfg.*.tmp: File too large\n"))
        << run.err;
    EXPECT_EQ(ReadFile(file), text);
    EXPECT_EQ(Entries(dir.path()), 1);
}

}  // namespace
