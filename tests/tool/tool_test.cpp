// tesutil run as a process: exit status, standard output and standard error of its commands.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Port_Env.h"
#include "Port_File.h"
#include "TestSupport.h"
#include "Tesu_Utilities.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
// TESU_SOURCE_DIR and TESU_PROJECT_VERSION come from the build; the sample installation is what
// the tool falls back to when no roots are given.
const std::string kSample = std::string(TESU_SOURCE_DIR) + "/examples/installation";
const std::string kDemo = kSample + "/designs/demo", kVersion = TESU_PROJECT_VERSION;

// A run of tesutil; in a table, out and err are patterns for Matches.
struct Call {
    // As expected values, out and err are patterns for Matches; in a result from Tool they hold
    // the text actually written.
    Strings arguments;
    int status;
    std::string out, err, input, shell;
};

Call Row(Strings arguments, int status, std::string out, std::string err = "",
         std::string input = "", std::string shell = "") {
    return {arguments, status, out, err, input, shell};
}

// A file that cannot be opened yields the empty string, because the iterator range of a failed
// stream is empty.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Shell quoting in single quotes, where each quote inside becomes '\'' ; for example it's becomes
// 'it'\''s'.
std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs tesutil with `arguments` and `input`, TESSEL_ROOTS and TESU_DEBUG unset, `shell` before it
// for sh.
Call Tool(const Strings& arguments, const std::string& input = "", const std::string& shell = "") {
    // The variables are unset first so the caller's environment cannot change a row. Redirection
    // uses exec in the shell, so it applies to everything after it. A shell prefix ending in ";"
    // runs as its own command before tesutil. A prefix such as TESSEL_ROOTS=x is an assignment for
    // the tesutil command alone.
    tesutest::TempDir io;
    std::string command = "unset TESSEL_ROOTS TESU_DEBUG; cd " + Quoted(io.path()) + " && exec <" +
                          Quoted(io.write("in", input)) + " >out 2>err; " + shell + " " +
                          Quoted(TESUTIL_EXECUTABLE);
    for (const std::string& word : arguments)
        command += " " + Quoted(word);
    const int status = std::system(command.c_str());
    // A shell that exits normally gives its exit status. One ended by a signal is counted as 128
    // plus the signal number.
    return Row(arguments, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
               ReadFile(io.join("out")), ReadFile(io.join("err")), input, shell);
}

// True when `text` is `pattern`, each "*" in it standing for any run of characters.
bool Matches(const std::string& text, const std::string& pattern) {
    // Splits at the first star and tries every rest of the text, including the empty run, against
    // the rest of the pattern. For "a*c" and "abbc", the prefix "a" matches, then "bbc" and "bc"
    // fail against "c" and "c" matches. Without a star, or with a prefix that differs, only exact
    // equality counts.
    const std::size_t star = pattern.find('*');
    if (star == std::string::npos || text.compare(0, star, pattern, 0, star) != 0)
        return text == pattern;
    for (std::size_t at = star; at <= text.size(); ++at)
        if (Matches(text.substr(at), pattern.substr(star + 1)))
            return true;
    return false;
}

// Runs `c`: its status, and its output and error lines as its patterns say (no line of output
// ending in a blank).
void ExpectRun(const Call& c) {
    const Call run = Tool(c.arguments, c.input, c.shell);
    // Naming the first and last argument identifies the row in a failure, and only 300 characters
    // of real output are shown.
    SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments.front() + " " + c.arguments.back());
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(Matches(run.out, c.out)) << run.out.substr(0, 300) << "expected: " << c.out;
    EXPECT_TRUE(Matches(run.err, c.err)) << run.err.substr(0, 300) << "expected: " << c.err;
    // The output must hold no line that ends in a blank.
    EXPECT_EQ(run.out.find(" \n"), std::string::npos);
}

// Computed in this process by the library, so that expected lines hold the same checksum the tool
// prints.
std::string ChecksumOf(const std::string& text) {
    Port::StringBase<char> checksum;
    Tesu::Utilities::CalculateChecksum(text, checksum);
    return checksum.str();
}

// The tool's line for a failure on one operand; the default reason is the text the system gives
// for a missing file.
std::string Fails(const std::string& command, const std::string& name,
                  const std::string& reason = "No such file or directory") {
    return "tesutil " + command + ": " + name + ": " + reason + "\n";
}

TEST(Tool, EachRunGivesItsStatusOutputAndErrorLines) {
    tesutest::TempDir dir;
    const std::string t = dir.path(), sum = ChecksumOf("alpha\nbeta\n"), c1 = ChecksumOf("abcd");
    const std::string plain = dir.write("plain.txt", "no checksum line\n"), sub = dir.mkdir("sub");
    const std::string good = dir.write("good.txt", "# CRC: " + sum + "\nalpha\nbeta\n");
    const std::string bad = dir.write("bad.txt", "# CRC: " + ChecksumOf("alpha\n") + "\nomega\n");
    const std::string file = dir.write("sub/file.v", "x\n"), pct = dir.join("%s%n.txt");
    const std::string one = dir.write("one.txt", "ab\r\n# note\ncd\n"), c2 = ChecksumOf("x");
    const std::string two = dir.write("two.txt", "x\n"), empty = dir.mkdir("empty");
    const std::string list = dir.write("names.lst", one + "\n\n" + pct + "\r\n" + two + "\n");
    // The name holds a real line break; the tool shows it escaped as backslash-n, which is what
    // `shown` spells.
    const std::string nl = dir.write("two\nlines.txt", "x\n"), shown = t + "/two\\nlines.txt";
    const std::string gone = t + "/gone", envRoots = "TESSEL_ROOTS=" + empty;
    // Files for stamp in a directory of their own: mode rw-r-----, owner 65534 when root.
    const std::string text = "value = 1\n", stamp = ": stamped (# CRC: " + ChecksumOf(text) + ")\n";
    const std::string target = dir.write("st/real.cfg", text), link = t + "/st/link.cfg";
    const std::string linked = dir.write("st/linked.cfg", text), other = t + "/st/other.cfg";
    const std::string readOnly = dir.write("st/read-only.cfg", text), missing = t + "/st/none";
    const std::string large(200 * 1024, 'x'), big = dir.write("st/big.cfg", large);
    // rw-r----- for the file stamped through the link, and the same without owner write for
    // read-only.cfg; the hard link gives linked.cfg two links, which stamp refuses without
    // --force.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(target, mode);
    fs::permissions(readOnly, mode & ~fs::perms::owner_write);
    fs::create_symlink(target, link);
    fs::create_hard_link(linked, other);
    // The chown is tried only as root, and `given` records whether it worked, so the owner check
    // after the table applies only then.
    const bool root = geteuid() == 0, given = root && chown(target.c_str(), 65534, 65534) == 0;

    const std::string lst = kDemo + "/sources.lst", found = kSample + "/IPupdate.log\n";
    const std::string trace = "DEBUG[utilities] - Looking for IPupdate.log\nFound " + found;
    const std::string members = "rtl/top.v\nrtl/alu.v\nrtl/regs.v\nsim/tb_top.v\n";
    // pct is only joined, never written, so it is missing; sub is a directory. These are the two
    // error lines the verify rows share.
    const std::string unread = Fails("verify", pct) + Fails("verify", sub, "Is a directory");
    const std::string noSpace = "tesutil: write error: No space left on device\n";
    // Writing to /dev/full fails with "No space left on device", which the tool must report with
    // status 1.
    const std::string lists = "; tesutil --help lists the commands\n", full = "exec >/dev/full;";
    // A usage error always has status 2, no output, and a line pointing to the --help of the
    // command, or of tesutil when the command is empty.
    const auto usage = [](Strings words, std::string command, std::string message) {
        const std::string who = command.empty() ? "tesutil" : "tesutil " + command;
        return Row(words, 2, "", who + ": " + message + "; " + who + " --help shows the usage\n");
    };
    // Rows run in order and some depend on earlier ones. The link row stamps real.cfg, and stamp
    // --force rewrites linked.cfg in place, so other.cfg shares its new text. The later verify
    // --strict row then finds both stamped. stamp of good.txt expects "already stamped" because
    // good.txt already holds its checksum.
    const Call cases[] = {
        Row({"--help"}, 0, "*\nUsage: tesutil [OPTIONS] [SUBCOMMAND]\n*--roots DIR[:DIR...] *"),
        Row({"stamp", "x", "-h"}, 0, "*\nUsage: tesutil stamp [OPTIONS]*"),  // help wins
        Row({"--version"}, 0,
            "tesutil " + kVersion + "\nCopyright (c) 2026 *\nMIT License: *NO WARRANTY.\n"),
        Row({"--help"}, 1, "", noSpace, "", full), Row({"version"}, 1, "", noSpace, "", full),
        Row({}, 2, "", "tesutil: no command given" + lists),
        Row({"frob"}, 2, "", "tesutil: unknown command 'frob'" + lists),
        usage({"--bogus", "version"}, "", "unknown option '--bogus'"),
        usage({"--diag=loud", "version"}, "", "unknown diagnostic level 'loud' (silent, *)"),
        usage({"verify"}, "verify", "missing operand (expects FILE...)"),
        usage({"verify", "--s", "a"}, "verify", "option '--s' is ambiguous; possibilities: *"),
        usage({"verify", "--files-from"}, "verify", "option --files-from needs a value"),
        usage({"filelist", "--paths=yes", "a"}, "filelist", "option --paths takes no value"),
        usage({"java", "--", "x"}, "java", "extra operand 'x' (expects no operands)"),
        Row({"checksum", "--", "--help"}, 1, "", Fails("checksum", "--help")),
        // Roots: --roots, else TESSEL_ROOTS (even empty), else the sample beside the executable.
        Row({"roots"}, 0, kSample + "  (sample installation)\n"),
        Row({"--roots", gone + ":" + kSample, "roots"}, 0,
            gone + "  (--roots, missing)\n" + kSample + "  (--roots)\n", "", "", envRoots),
        Row({"roots"}, 1, "", "tesutil roots: no installation roots (TESSEL_ROOTS gives none)\n",
            "", "TESSEL_ROOTS="),
        Row({"cores-level"}, 0, "Cores Update # 7\n"), Row({"find", "IPupdate.log"}, 0, found),
        Row({"find", "nothing.txt"}, 1, "",
            "tesutil find: 'nothing.txt' not found under * (looked in " + kSample + ")\n"),
        Row({"--roots", empty, "java"}, 1, "",
            "tesutil java: no Java runtime java/" + Port_Env::GetPlatformPath().str() +
                "/jre/bin/java under * (looked in " + empty + ")\n"),
        Row({"version"}, 0,
            "name: Quarnel Tessel\nversion: " + kVersion + "\nbuilt: *\nnext major release: *\n"),
        Row({"filelist", lst}, 0, members,
            "WARNING:tesutil - Missing file list member " + kDemo + "/rtl/fifo.v\n"),
        Row({"filelist", kDemo + "/none.lst"}, 1, "", Fails("filelist", kDemo + "/none.lst")),
        // The tool's own failure lines show at every level; the library's by --diag, --debug.
        Row({"--diag", "silent", "filelist", lst}, 0, members),
        Row({"--diag", "silent", "verify", pct}, 1, "", Fails("verify", pct)),
        Row({"--debug", "verbose", "find", "IPupdate.log"}, 0, found, trace),
        // Debug level lists: --debug, else TESU_DEBUG, whose malformed value is warned of once.
        Row({"find", "IPupdate.log"}, 0, found, trace, "", "TESU_DEBUG=utilities=verbose"),
        Row({"--debug", "off", "find", "IPupdate.log"}, 0, found, "", "", "TESU_DEBUG=verbose"),
        Row({"--debug", " Verbose,utilities=off", "find", "IPupdate.log"}, 0, found),
        Row({"find", "IPupdate.log"}, 0, found,
            "tesutil: warning: TESU_DEBUG ignored: bad item 'utilities=loud': unknown level "
            "'loud' (off, *)\n",
            "", "TESU_DEBUG='utilities=loud,verbose'"),
        usage({"--debug", "normal,,x", "version"}, "", "--debug: bad item '': the item is empty"),
        Row({"debug-demo"}, 0, "named loggers in the registry: demo\n",
            "DEBUG - root logger: a normal line\nDEBUG[demo] - inherits the root's level: a normal "
            "line\nDEBUG[demo.step] - after a pause of 25 ms*Total debug time: 0:00:0*"),
        Row({"verify", plain, bad, pct, good, sub}, 1,
            plain + ": OK\n" + bad + ": FAILED\n" + good + ": OK\n", unread),
        Row({"verify", "--quiet", bad, pct, good, sub}, 1, bad + ": FAILED\n", unread),
        Row({"verify", "--status", bad, pct, good, sub}, 1, ""),
        Row({"verify", "--str", "--qu", plain, good}, 1, plain + ": FAILED (no checksum line)\n"),
        Row({"verify", "-"}, 0, "-: OK\n", "", "# CRC: " + c2 + "\nx\n"),
        // One operand: the bare checksum; several or a list: "<checksum>  <name>" lines.
        Row({"checksum", one}, 0, c1 + "\n"),
        Row({"checksum", one, pct, two, "-"}, 1,
            c1 + "  " + one + "\n" + c2 + "  " + two + "\n" + c1 + "  -\n", Fails("checksum", pct),
            "ab\ncd"),
        Row({"checksum", "--files-from", list}, 1, c1 + "  " + one + "\n" + c2 + "  " + two + "\n",
            Fails("checksum", pct)),
        Row({"checksum", "--files-from=-"}, 1, "",
            "tesutil checksum: when reading file names from standard input, no file name *", "-\n"),
        // A name with a line break or a backslash is escaped; its result line begins with "\".
        Row({"checksum", nl, nl}, 0, "\\" + c2 + "  " + shown + "\n\\" + c2 + "  " + shown + "\n"),
        Row({"stamp", nl}, 0, "\\" + shown + ": stamped (# CRC: " + c2 + ")\n"),
        Row({"verify", "a\\b\nc"}, 1, "", Fails("verify", "a\\\\b\\nc")),
        Row({"stamp", good}, 0, good + ": already stamped (# CRC: " + sum + ")\n"),
        Row({"stamp", "-"}, 1, "", Fails("stamp", "-", "standard input cannot be stamped")),
        // stamp goes on past failures, leaves what it refuses as it was; --force stamps it.
        Row({"stamp", missing, link, sub}, 1, link + stamp,
            Fails("stamp", missing) + Fails("stamp", sub, "Is a directory")),
        Row({"stamp", linked}, 1, "",
            Fails("stamp", linked, "it has 2 hard links, *; --force rewrites it in place")),
        Row({"stamp", "--force", linked}, 0, linked + stamp),
        Row({"stamp", readOnly}, 1, "",
            Fails("stamp", readOnly,
                  root ? "the file is read-only; --force *" : "Permission denied")),
        Row({"stamp", "-f", readOnly}, root ? 0 : 1, root ? readOnly + stamp : "",
            root ? "" : Fails("stamp", readOnly, "Permission denied")),
        Row({"verify", "--strict", target, other}, 0, target + ": OK\n" + other + ": OK\n"),
        // A file size limit makes the writes to the temporary file fail.
        Row({"stamp", big}, 1, "",
            "tesutil stamp: " + big + ": cannot write the temporary file " + t +
                "/st/.big.cfg.*.tmp: File too large\n",
            "", "ulimit -f 64; trap '' XFSZ;"),
        Row({"abspath", t + "/sub/../sub//file.v"}, 0, file + "\n"),
        Row({"relpath", t, file}, 0, "./sub/file.v\n")};
    // Each row starts its own shell in a fresh TempDir for its input and output files.
    for (const Call& c : cases)
        ExpectRun(c);
    // The link stays a link; a stamped file keeps its mode and owner; no temporary file is left.
    struct stat info;
    // Stamping through the link rewrote its target, not the link. Mode and, when chown worked,
    // owner 65534 survive the rewrite. The big file stays whole because the 64-block file size
    // limit made its temporary copy fail.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(target).permissions(), mode);
    EXPECT_EQ(fs::status(readOnly).permissions(), mode & ~fs::perms::owner_write);
    EXPECT_TRUE(!given || (stat(target.c_str(), &info) == 0 && info.st_uid == 65534));
    EXPECT_EQ(ReadFile(big), large);
    // The six entries are real.cfg, link.cfg, linked.cfg, other.cfg, read-only.cfg and big.cfg;
    // st/none was never made, and any leftover temporary file would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(t + "/st"), fs::directory_iterator()), 6);
}

TEST(ToolStamp, SetsOnlyTheChecksumFieldAndLeavesNoTemporaryFile) {
    tesutest::TempDir dir;
    // A text before and after ("@": the checksum). A new first line ends like the file's lines;
    // the first "# CRC:" is the line, even in a comment; a short field is completed.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"# head\r\nw = 8 # note\r\n\r\n", "# CRC: @\r\n# head\r\nw = 8 # note\r\n\r\n"},
        {"a\n// # CRC: 12345678 (kept)\n# CRC: 0\n", "a\n// # CRC: @ (kept)\n# CRC: 0\n"},
        {"a\n# CRC:\nb\n", "a\n# CRC: @\nb\n"},
        {"a\r\n# CRC: 12\r\nb", "a\r\n# CRC: @\r\nb"},
        {"# CRC: 0", "# CRC: @"},
        {"only", "# CRC: @\nonly"},
        {"", "# CRC: @\n"}};
    // The copy goes in blocks of 256 KiB: the field just before a block's end, at it, across it.
    for (const std::size_t at : {262134, 262138, 262141, 262144}) {
        // The "# CRC:" line starts at byte `at`; its 7-character prefix ends 7 bytes later. For
        // 262134, the block end at 262144 falls after "# CRC: 123" and before "45678". For 262144,
        // the line starts exactly at the block end.
        const std::string data = std::string(at - 1, 'd') + "\n";
        cases.emplace_back(data + "# CRC: 12345678 tail\nz\n", data + "# CRC: @ tail\nz\n");
    }
    for (auto& [before, after] : cases) {
        SCOPED_TRACE(before.substr(0, 40));
        const std::string file = dir.write("case.txt", before);
        // Each case rewrites case.txt, then stamps it.
        const Call run = Tool({"stamp", file});
        // With one operand, checksum prints the bare checksum and a line break; the first 8
        // characters are the checksum the stamped file must carry.
        const std::string checksum = Tool({"checksum", file}).out.substr(0, 8);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out + run.err, file + ": stamped (# CRC: " + checksum + ")\n");
        // The '@' in the expected text is replaced by the checksum of the file as it was just
        // stamped.
        EXPECT_EQ(ReadFile(file), after.replace(after.find('@'), 1, checksum));
    }
    // Only case.txt may remain in the directory, so no stamp left a temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Hostile input, each run under a memory limit far below the input's size: one clear line, or
// the right result. (scripts/ci-faults.sh tries tighter limits.)
TEST(ToolBadInput, OneClearLineOrTheRightResultInBoundedMemory) {
    tesutest::TempDir dir;
    const std::string t = dir.path(), huge = dir.write("huge", ""), fifo = t + "/fifo";
    // A sparse file takes almost no disk space, but reading it gives 2 GiB of NUL bytes with no
    // line break.
    fs::resize_file(huge, std::uintmax_t{2} << 30);  // sparse: 2 GiB of NUL, no line break
    // A 100 MiB first line is larger than the 64 MiB of address space the rows get.
    const std::string lines = dir.write("lines", std::string(100 << 20, 'x') + "\nok.cfg\n");
    const std::string roots = dir.mkdir("roots"), longName = t + "/" + std::string(5000, 'n');
    // cores-level under these roots reads the 2 GiB file as its update log.
    fs::create_symlink(huge, roots + "/IPupdate.log");
    // A FIFO with no writer would block a reader, so filelist and stamp must refuse it as not a
    // regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string ok = dir.write("ok.cfg", "x\n"), text = "a = 1\n", sum = ChecksumOf(text);
    // The two leftover files use the name form of stamp's temporary files,
    // ".<name>.<digits>-<n>.tmp", as seen in the big.cfg row.
    const std::string s1 = dir.write("s1.cfg", text), s2 = dir.write("s2.cfg", "cut\n");
    // What stamps killed part-way left: an incomplete text, and a complete one of a longer file.
    const std::string t1 = dir.write(".s1.cfg.99999999-0.tmp", "# CRC: 1"),
                      t2 = dir.write(".s2.cfg.99999999-1.tmp",
                                     "# CRC: " + ChecksumOf("cut\nmore\n") + "\ncut\nmore\n");
    // A name longer than Port::File::kLongestName is shown cut to that many characters and "...".
    // The filelist warning uses the same cut without the trailing ": ".
    const std::string cut = std::string(Port::File::kLongestName, 'x') + "...: ",
                      regular = "Not a regular file", tooLong = "File name too long\n",
                      missing = "WARNING:tesutil - Missing file list member " + t + "/";
    // The /dev/zero row feeds endless input, so timeout ends the tool after one second with its
    // status 124. The tool must still be reading then, not have failed for lack of memory.
    std::vector<Call> cases = {
        Row({"filelist", huge}, 0, "", missing + "...\n"),
        Row({"filelist", lines}, 0, "ok.cfg\n", missing + cut.substr(0, cut.size() - 2) + "\n"),
        Row({"verify", "--files-from", huge}, 1, "", "tesutil verify: \\0*\\0...: " + tooLong),
        Row({"verify", "--files-from", lines}, 1, "ok.cfg: OK\n",
            "tesutil verify: " + cut + tooLong, "", "cd " + Quoted(t) + ";"),
        Row({"--roots", roots, "cores-level"}, 1, "",
            "tesutil cores-level: the update log IPupdate.log holds no cores_level= line\n"),
        Row({"verify", huge}, 0, huge + ": OK\n"),
        Row({"filelist", t}, 1, "", Fails("filelist", t, "Is a directory")),
        Row({"filelist", fifo}, 1, "", Fails("filelist", fifo, regular)),
        Row({"stamp", fifo}, 1, "", Fails("stamp", fifo, regular)),
        Row({"verify", "--files-from", "-"}, 124, "", "", "", "exec </dev/zero; timeout 1"),
        Row({"verify", longName}, 1, "", "tesutil verify: " + longName + ": " + tooLong),
        Row({"verify", "--files-from", "-"}, 1, "", "tesutil verify: a\\0b: Invalid argument\n",
            std::string("a\0b\n", 4)),
        Row({"find", "a\nb"}, 1, "", "tesutil find: 'a\\nb' not found under * (looked in *)\n"),
        // A link whose file's real name is longer than any name: refused, the link kept.
        Row({"stamp", "l"}, 1, "",
            "tesutil stamp: l: cannot find the name of the file it leads to (File name too long); "
            "it is left as it was\n",
            "",
            "p=$(printf '%0250d/' 1 2 3 4 5 6 7 8 9); cd " + Quoted(t) +
                " && mkdir -p $p && cd $p && mkdir -p $p && echo 'v = 1' >${p}f && "
                "ln -s ${p}f l && "),
        Row({"stamp", s1}, 0, s1 + ": stamped (# CRC: " + sum + ")\n",
            "tesutil stamp: " + s1 + ": removed " + t1 +
                ", left by an earlier stamp that did not finish\n"),
        Row({"stamp", s2}, 1, "",
            "tesutil stamp: " + s2 +
                ": an earlier stamp of it did not finish: its new text is in " + t2 +
                ", and the file no longer matches it (it may have been cut short); check " +
                "the file, then remove " + t2 + "\n")};
#ifndef __SANITIZE_ADDRESS__  // its shadow memory takes more address space than any limit here
    // ulimit -v counts KiB, so each run gets 64 MiB of address space. That is less than the 100
    // MiB line and the 2 GiB file.
    for (Call& c : cases)
        c.shell = "ulimit -v 65536; " + c.shell;
#endif
    for (const Call& c : cases)
        ExpectRun(c);
    // The s1 row removed the incomplete leftover, while the s2 row kept the complete one that no
    // longer matches its file and told the user to check it.
    EXPECT_TRUE(!fs::exists(t1) && fs::exists(t2));
}

}  // namespace
