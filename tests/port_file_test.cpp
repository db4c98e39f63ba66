// Port::File, Port::Stream, UT_DIR and Port::FileName on real files in a temporary directory.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Port_File.h"
#include "Port_FileName.h"
#include "TestPlatform.h"
#include "TestSupport.h"

using Port::File;
using Port::Stream;

// Gives the C library's text for an error number, so the expectations below can compare it with
// the text of File::lastError() and Stream::error().
static std::string reason(int code) {
    return std::strerror(code);
}

// Every line of `path`, each followed by "|", read as the library does: geteof, then readline
// (in pieces of at most `limit` characters when it is not 0).
static std::string readLines(const std::string& path, std::size_t limit = 0) {
    // A refused open still yields a result, "cannot open: " plus the last error. The locked-file
    // case relies on this to compare against reason(EACCES).
    Stream* stream = File::open(path, File::READ, true);
    if (stream == nullptr)
        return "cannot open: " + File::lastError().str();
    std::string lines;
    // Starts out non-empty, so a readline that left the line untouched would show up in the
    // result. The checks after the loop also depend on it: the final failing readline must have
    // emptied it.
    Port::String line("left over");
    while (!stream->geteof()) {
        // With a limit, each readline hands back one piece and sets `more` while the line has
        // pieces left. Pieces are joined without "|", and only the last piece closes the line. For
        // example, with limit 2, "abc" is read as "ab" (more) and then "c", giving "abc|".
        for (bool more = true; more;) {  // the whole line, or its pieces
            const std::int64_t count =
                limit > 0 ? stream->readline(line, limit, more) : stream->readline(line);
            // The whole-line overload never sets `more`, which starts out true, so it is forced
            // false here; otherwise the inner loop would never end when the limit is 0.
            more = limit > 0 && more;
            // The count must equal the length of what was read. A piece with more to follow must
            // be exactly `limit` long, and a last piece at most `limit` long (any length when the
            // limit is 0).
            EXPECT_TRUE(count == static_cast<std::int64_t>(line.GetLength()) &&
                        (more ? line.GetLength() == limit : line.GetLength() <= limit || !limit));
            lines += line.str() + (more ? "" : "|");
        }
    }
    // Once geteof reports the end, one more readline must answer -1 and leave the line empty, with
    // no error set and a flush that still succeeds.
    EXPECT_EQ(stream->readline(line), -1);
    EXPECT_TRUE(line.IsEmpty() && stream->error().IsEmpty() && stream->flush());
    EXPECT_TRUE(File::close(stream));
    return lines;
}

// Only "\n" or "\r\n" ends a line: a lone "\r" stays in the text, so "a\r\r\n" reads as "a\r", and
// NUL bytes are kept. An empty file yields no line at all, while a last line without an end still
// counts.
TEST(PortStream, LinesEndAtLfOrCrLfAlsoAcrossTheReadBuffer) {
    tesutest::TempDir tmp;
    // At 600 KiB, `huge` is larger than two fills of the 256 KiB read buffer, so one line has to
    // be put together across several reads.
    const std::string huge(600 * 1024, 'h'), nul(1, '\0');
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"\n", "|"}, {"\r\n", "|"}, {"\r", "\r|"}, {"z", "z|"}, {"a\r\nb\nc\r\n", "a|b|c|"},
        {"x\r\ny", "x|y|"}, {"a\n\n\nb\n", "a|||b|"}, {"a\rb\n", "a\rb|"}, {"a\r", "a\r|"}, {"a\r\r\n", "a\r|"},
        {"a" + nul + "\n" + nul + "\r\n" + nul, "a" + nul + "|" + nul + "|" + nul + "|"},
        {"s\n" + huge + "\r\nafter", "s|" + huge + "|after|"}, {huge, huge + "|"}};
    // clang-format on
    for (const std::size_t limit : {0, 1, 2, 3, 1000}) {  // whole lines, or in pieces
        // Every case rewrites the same file "f" and reads it back whole, once for each limit.
        for (const auto& [content, lines] : cases)
            EXPECT_TRUE(readLines(tmp.write("f", content), limit) == lines) << limit << content;
    }
    // Line ends just before, at and after the end of the 256 KiB read buffer.
    const std::pair<std::string, std::string> ends[] = {
        {"\nnext", "|next|"}, {"\r\nnext", "|next|"}, {"\rb\nnext", "\rb|next|"}, {"\r", "\r|"}};
    // Lengths from 256 KiB - 2 to 256 KiB + 1 move the line end across the buffer's edge. At
    // length 262143, for instance, the "\r" of "\r\nnext" is the buffer's last byte and its "\n"
    // is the first byte of the next fill, yet the two must still count as one line end.
    for (std::size_t length = 256 * 1024 - 2; length <= 256 * 1024 + 1; ++length) {
        const std::string first(length, 'a');
        for (const auto& [end, lines] : ends)
            for (const std::size_t limit : {std::size_t{0}, length - 1, length})
                EXPECT_EQ(readLines(tmp.write("f", first + end), limit), first + lines) << limit;
    }
    // Runs only where the open succeeds. Reading this file fails at offset 0, so geteof must be
    // true at once and readline must answer -1 with an empty line.
    if (Stream* failing = File::open("/proc/self/mem", File::READ, true)) {  // fails at 0
        Port::String line("kept?");
        EXPECT_TRUE(failing->geteof() && failing->readline(line) == -1 && line.IsEmpty());
#ifndef _WIN32  // Wine's runtime gives another reason
        EXPECT_EQ(failing->error().str(), reason(EIO));
#endif
        // The stream keeps its read error, yet closing it still succeeds.
        EXPECT_TRUE(!failing->error().IsEmpty() && File::close(failing));
    }
    // readblock lends every byte not read yet, once, in order.
    Stream* stream = File::open(tmp.write("f", "one\r\n" + huge), File::READ, true);
    Port::String line;
    std::string rest;
    const char* data = nullptr;
    // The condition declares `size`, so the loop ends on the first readblock that answers 0; that
    // call must also reset `data` to null.
    for (stream->readline(line); std::size_t size = stream->readblock(data);)
        rest.append(data, size);
    EXPECT_TRUE(line.str() == "one" && rest == huge && !data && File::close(stream));
}

TEST(PortFile, OpenRefusesWhatItCannotReadAndSaysWhy) {
    tesutest::TempDir tmp;
    const std::string file = tmp.write("f.txt", "x\n");
#ifndef _WIN32
    // The FIFO has no writer, so a blocking open for reading would wait forever. Expecting "Not a
    // regular file" therefore also shows that open checks the kind without blocking.
    ASSERT_EQ(::mkfifo(tmp.join("fifo").c_str(), 0600), 0);  // would block a blocking open
#endif
    // clang-format off
    const std::tuple<std::string, int, std::string> refusals[] = {
        {tmp.path(), File::READ, reason(EISDIR)}, {tmp.path(), File::WRITE, reason(EISDIR)},
        {tmp.join("missing"), File::READ, reason(ENOENT)}, {tmp.join("no/dir/new"), File::WRITE, reason(ENOENT)},
        {tmp.join("missing"), File::REWRITE, reason(ENOENT)},
        {file, 0, reason(EINVAL)}, {file, 5, reason(EINVAL)}, {file + std::string("\0x", 2), File::READ, reason(EINVAL)},
#ifndef _WIN32
        {tmp.join("fifo"), File::READ, "Not a regular file"}, {"/dev/zero", File::READ, "Not a regular file"}
#endif
    };
    // clang-format on
    for (const auto& [name, access, why] : refusals) {
        // Access values 0 and 5 are not modes File accepts, and a name with an embedded NUL cannot
        // be passed to the system; all three must give EINVAL rather than act on a truncated name.
        EXPECT_EQ(File::open(name, access, true), nullptr) << name << access;
        EXPECT_EQ(File::lastError().str(), why) << name << access;
    }
}

TEST(PortFile, WriteAppendTruncateAndReadBack) {
    tesutest::TempDir tmp;
    const std::string path = tmp.join("out.txt"), big(200 * 1024, 'B'), nul("n\0l\n", 4);
    // A write stream must read nothing: geteof is true, readline answers -1, readblock answers 0
    // and resets `data` from "x" to null, and a zero-length write of null succeeds.
    auto put = [](const std::string& name, int access, const std::vector<std::string>& pieces) {
        Stream* out = File::open(name, access, false);
        ASSERT_NE(out, nullptr);
        const char* data = "x";
        Port::String line;
        EXPECT_TRUE(out->writable() && out->geteof() && out->readline(line) == -1 &&
                    out->readblock(data) == 0 && data == nullptr && out->write(nullptr, 0));
        for (const std::string& piece : pieces)
            EXPECT_TRUE(out->write(piece.data(), piece.size()));
        EXPECT_TRUE(out->flush() && out->name().str() == name && File::close(out));
    };
    put(path, File::WRITE, {"first\n", big + "\n", nul});
    put(path, File::APPEND, {"last"});
    // The NUL-bearing piece "n\0l\n" comes back as the three bytes "n\0l" closed by "|", and the
    // appended "last" follows it as its own line.
    EXPECT_EQ(readLines(path), "first|" + big + "|" + nul.substr(0, 3) + "|last|");
    put(path, File::WRITE, {"only\n"});
    put(tmp.join("new.txt"), File::APPEND, {"x"});
    // REWRITE writes over the start and keeps the rest, so "only\n" becomes "ONly". The APPEND on
    // the missing new.txt just above creates that file.
    put(path, File::REWRITE, {"ON"});  // over the start, the rest kept
    EXPECT_EQ(readLines(path) + readLines(tmp.join("new.txt")), "ONly|x|");
    Stream* in = File::open(path, File::READ, true);
    // All three calls fail, so all three run; lastError afterwards must read EBADF.
    EXPECT_FALSE(in->writable() || in->write("x", 1) || in->sync());
    EXPECT_EQ(File::lastError().str(), reason(EBADF));
    // Closing a null stream fails and sets EINVAL.
    EXPECT_TRUE(File::close(in) && !File::close(nullptr));
    EXPECT_EQ(File::lastError().str(), reason(EINVAL));
}

#ifndef _WIN32
TEST(PortFile, WriteAndSyncFailuresAreReported) {
    Stream* full = File::open("/dev/full", File::WRITE, true);
    // Eight bytes stay in the buffer, so the write succeeds with no stream error. The device's
    // ENOSPC only appears at close, which fails.
    EXPECT_TRUE(full->write("buffered", 8) && full->error().IsEmpty() && !File::close(full));
    EXPECT_EQ(File::lastError().str(), reason(ENOSPC));
    // Failing at flush, or at once when larger than the buffer; the stream stays failed.
    for (const std::size_t size : {std::size_t{8}, std::size_t{100000}}) {
        full = File::open("/dev/full", File::WRITE, true);
        // Eight bytes fail at the flush, while 100000 bytes, being larger than the buffer, fail at
        // the write itself. Either way the error is ENOSPC, and every later write, sync and close
        // fails too.
        EXPECT_FALSE(full->write(std::string(size, 'f').data(), size) && full->flush());
        EXPECT_EQ(full->error().str(), reason(ENOSPC));
        EXPECT_FALSE(full->write("more", 4) || full->sync() || File::close(full));
    }
    Stream* null = File::open("/dev/null", File::WRITE, true);
    // Writing to /dev/null works, but syncing it fails with EINVAL, reported both as the last
    // error and as the stream's own error; the close then fails as well.
    EXPECT_TRUE(null->write("x", 1) && !null->sync());
    EXPECT_EQ(File::lastError().str() + null->error().str(), reason(EINVAL) + reason(EINVAL));
    EXPECT_FALSE(File::close(null));
}
#endif

#ifndef _WIN32
// Names resolved as the system does them, files told apart, the temporaries of ended processes.
TEST(PortFile, ResolveIdentityAndStrayTemporaries) {
    tesutest::TempDir tmp;
    const std::string dir = std::filesystem::canonical(tmp.path()).string();
    const std::string file = tmp.write("d/f", "x"), other = tmp.write("g", "y");
    std::filesystem::create_directory_symlink(tmp.join("d"), tmp.join("l"));
    Port::String resolved;
    // "l/../g" is resolved through the link: the parent of d is the canonical temporary directory,
    // so the result is dir + "/g".
    EXPECT_TRUE(File::resolve(tmp.join("l/../g"), resolved) && resolved.str() == dir + "/g");
    // A failed resolve leaves its output as it was and sets ENOENT.
    EXPECT_TRUE(!File::resolve(tmp.join("l/none"), resolved) && resolved.str() == dir + "/g" &&
                File::lastError().str() == reason(ENOENT));
    Port::FileIdentity named, read, another;
    Stream* in = File::open(tmp.join("l/f"), File::READ, true);
    // The same file read through the link and named directly has one identity, a different file
    // has another, and a missing name has none.
    EXPECT_TRUE(File::identity(file, named) && in->identity(read) && File::close(in) &&
                File::identity(other, another) && named == read && named != another &&
                !File::identity(tmp.join("none"), another));
    // Of all the names written here, only this one is expected to be reported. Names missing the
    // leading dot, with letters in the number, with an empty base or an empty counter are ignored,
    // as are this process's own temporary and a directory.
    const std::string dead = tmp.write(".f.99999999-0.tmp", "");
    for (const char* name : {"f.1-0.tmp", ".f.1x-0.tmp", "..99999997-0.tmp", ".f.1-.tmp"})
        tmp.write(name, "");
    tmp.write(".f." + std::to_string(::getpid()) + "-1.tmp", "");
    tmp.mkdir(".f.99999998-0.tmp");
    const std::vector<Port::String> strays = File::strayTemporaries(tmp.path());
    EXPECT_TRUE(strays.size() == 1 && strays[0].str() == dead) << strays.size();
}
#endif

TEST(PortFile, ExistenceKindAndReadability) {
    tesutest::TempDir tmp;
    const std::string file = tmp.write("f.txt", "x"), dir = tmp.mkdir("d");
    // clang-format off
    std::vector<std::pair<std::string, std::string>> cases = {
        {file, "1101"}, {dir, "1011"}, {dir + "/", "1011"}, {tmp.join("missing"), "0000"},
        {tmp.path() + "\\f.txt", "1101"}, {"", "0000"}, {file + "/x", "0000"}};  // "\\" separates too
    // clang-format on
    if (!tesutest::WhyNoSymbolicLinks()) {
        std::filesystem::create_symlink(dir, tmp.join("dir-link"));
        std::filesystem::create_symlink(tmp.join("missing"), tmp.join("dangling"));
        cases.insert(cases.end(), {{tmp.join("dir-link"), "1011"},
                                   {tmp.join("dangling"), "0000"},
                                   {"/dev/null", "1001"}});
    }
    // Four digits for exist, isfile, isdir and canread. A directory gives "1011"; /dev/null gives
    // "1001", since it is readable but neither a file nor a directory.
    auto kind = [](const auto& n) {
        std::string answers;
        for (const bool yes : {File::exist(n), File::isfile(n), File::isdir(n), File::canread(n)})
            answers += yes ? '1' : '0';
        return answers;
    };
    for (const auto& [name, expected] : cases) {
        // The String and FileName overloads must give the same answers.
        EXPECT_EQ(kind(Port::String(name)) + kind(Port::FileName(name)), expected + expected)
            << name;
    }
    // chdir refuses an empty name, a regular file and a missing directory.
    EXPECT_FALSE(File::chdir("") || File::chdir(file) || File::chdir(tmp.join("missing")));
    // A name with UTF-8 bytes and printf-like "%n%s" is opened as plain bytes.
    EXPECT_EQ(readLines(tmp.write("caf\xc3\xa9 %n%s.v", "x")), "x|");  // names are bytes
    if (tesutest::WhyPermissionsDoNotLockOut() == nullptr) {
        std::filesystem::permissions(file, std::filesystem::perms::none);
        std::filesystem::permissions(dir, std::filesystem::perms::none);
        const std::string locked =
            "1100"
            "1010"
            "cannot open: " +
            reason(EACCES);
        // With all permissions removed, both entries still exist but are no longer readable
        // ("1100", "1010"), and opening the file fails with EACCES.
        EXPECT_EQ(kind(Port::String(file)) + kind(Port::String(dir)) + readLines(file), locked);
        Port::String name;
        // Each call fails on the locked directory or file; the last one evaluated, canwrite,
        // leaves EACCES as the last error.
        EXPECT_FALSE(UT_DIR(dir, UT_DIR::ALL).isOpen() ||
                     File::createTemporary(dir + "/new", name) || File::canwrite(file));
        EXPECT_EQ(File::lastError().str(), reason(EACCES));
    }
}

// A file replaced by a new version: an exclusive temporary file beside it, its status, sync,
// permissions, owner, rename over the old one, removal, and the directory sync.
TEST(PortFile, ReplacingAFileThroughATemporaryOne) {
    tesutest::TempDir tmp;
    const std::string target = tmp.write("data.cfg", "old\n");
    Port::String first, second;
    Stream* out = File::createTemporary(target, first);
    Stream* other = File::createTemporary(target, second);
    ASSERT_TRUE(out != nullptr && other != nullptr) << File::lastError().str();
    // The temporary lies in the target's own directory; `tail` is its name within that directory.
    const std::string tail = first.str().substr(tmp.path().size() + 1);  // beside the target
    // The sum equals size - 6 only if the name starts with ".data.cfg." (rfind at 0 gives 0) and
    // "-0.tmp" sits at its very end. For a 19-character ".data.cfg.123-0.tmp", for example, that
    // gives 0 + 13 = 13.
    EXPECT_EQ(tail.rfind(".data.cfg.", 0) + tail.find("-0.tmp"), tail.size() - 6) << tail;
    // The second temporary for the same target differs from the first only in its counter: the
    // trailing "0.tmp" becomes "1.tmp".
    EXPECT_EQ(Port::FileName(second).GetTail().str(), tail.substr(0, tail.size() - 5) + "1.tmp");
    EXPECT_TRUE(File::close(other) && File::remove(second) && !File::exist(second));
    Port::FileStatus status;
    ASSERT_TRUE(File::status(first, status) && status.regular && !status.directory);
    EXPECT_EQ(status.links, 1u);
#ifndef _WIN32
    EXPECT_EQ(status.permissions, 0600u);  // the owner's alone until the caller says otherwise
    // An owner and group of -1 leave both unchanged, as chown does. Setting the owner and group
    // the file already has then succeeds without privilege.
    EXPECT_TRUE(out->setPermissions(0640) && out->setOwner(-1, -1));
    EXPECT_TRUE(out->setOwner(status.owner, status.group) && File::status(first, status));
    EXPECT_EQ(status.permissions, 0640u);
    // A second hard link raises the target's link count to 2, which the status must report.
    ASSERT_EQ(::link(target.c_str(), tmp.join("second-name").c_str()), 0);
    EXPECT_TRUE(File::status(target, status) && status.links == 2);
#endif
    EXPECT_TRUE(out->write("new\n", 4) && out->sync() && File::close(out));
    // Renaming replaces the old target, and the temporary's name no longer exists afterwards.
    EXPECT_TRUE(File::rename(first, target) && !File::exist(first));
    EXPECT_EQ(readLines(target), "new|");
    EXPECT_TRUE(File::syncDirectory(tmp.path()) && File::canwrite(target));
    EXPECT_TRUE(File::status(tmp.path(), status) && status.directory && !status.regular);

    // Failures answer false and say why; neighbours differ, so each must set its reason.
    const std::string missing = tmp.join("none/x");
    // clang-format off
    const std::pair<std::function<bool()>, int> failures[] = {
        {[&] { return File::createTemporary(missing, first) != nullptr; }, ENOENT},
        {[&] { return File::createTemporary("", first) != nullptr; }, EINVAL},
        {[&] { return File::status(missing, status); }, ENOENT}, {[&] { return File::canwrite(""); }, EINVAL},
        {[&] { return File::canwrite(missing); }, ENOENT}, {[&] { return File::rename(target, ""); }, EINVAL},
        {[&] { return File::rename(missing, target); }, ENOENT}, {[&] { return File::rename("", target); }, EINVAL},
        {[&] { return File::remove(missing); }, ENOENT}, {[&] { return File::remove(""); }, EINVAL},
        {[&] { return File::status("", status); }, ENOENT},
#ifndef _WIN32  // Windows writes a rename through instead of syncing the directory
        {[&] { return File::syncDirectory(tmp.join("none")); }, ENOENT},
        {[&] { return File::syncDirectory(std::string("a\0b", 3)); }, EINVAL},
        {[&] { return File::syncDirectory(target); }, ENOTDIR}, {[&] { return File::remove(tmp.path()); }, EISDIR}
#endif
    };
    // clang-format on
    for (const auto& [failure, code] : failures) {
        // A call that wrongly succeeds prefixes "succeeded " to the text, so the expectation fails
        // even when the last error happens to match.
        const bool succeeded = failure();
        EXPECT_EQ((succeeded ? "succeeded " : "") + File::lastError().str(), reason(code)) << code;
    }
    // None of the failed calls touched the target.
    EXPECT_TRUE(File::exist(target));
}

#ifndef _WIN32
TEST(PortDirectoryListing, SortedByByteFilteredWithoutDots) {
    tesutest::TempDir tmp;
    const std::string root = tmp.mkdir("list");
    // A name ending in "/" becomes a directory holding the file "f"; every other name gets "f"
    // appended to become a file.
    for (const char* name : {"b.txt", "B.txt", "\xc3\xa9.txt", "_x", "zdir/", "Adir/"})
        tmp.write(std::string("list/") + name + "f", "");
    std::filesystem::create_symlink(tmp.mkdir("target"), root + "/link-dir");
    std::filesystem::create_symlink(root + "/b.txtf", root + "/link-file");
    std::filesystem::create_symlink(tmp.join("nowhere"), root + "/link-none");
    ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0600), 0);
    auto names = [](const std::string& path, int filter) {
        UT_DIR listing(path, filter);
        std::string result;
        for (UT_DIR_ITERATOR it = listing.begin(); it != listing.end(); ++it)
            result += std::string(*it) + " ";
        // Lists the names, then the count, then " closed" when the listing could not be opened.
        return result + std::to_string(listing.size()) + (listing.isOpen() ? "" : " closed");
    };
    // The order is by byte: uppercase, then "_", then lowercase, then the UTF-8 é. ALL also
    // includes the FIFO and the dangling link.
    EXPECT_EQ(names(root, UT_DIR::ALL),
              "Adir B.txtf _xf b.txtf fifo link-dir link-file link-none zdir \xc3\xa9.txtf 10");
    EXPECT_EQ(names(root + "/", UT_DIR::DIRECTORIES), "Adir link-dir zdir 3");
    // FILES keeps the link to a file but leaves out the FIFO and the dangling link; DIRECTORIES
    // above does count the link to a directory.
    EXPECT_EQ(names(root, UT_DIR::FILES), "B.txtf _xf b.txtf link-file \xc3\xa9.txtf 5");
    EXPECT_EQ(names(tmp.mkdir("empty"), UT_DIR::ALL), "0");
    // A missing path, a regular file, an empty path, and the real directory with filter 3 each
    // give an empty, closed listing.
    for (const std::string& path : {tmp.join("missing"), root + "/b.txtf", std::string(), root})
        EXPECT_EQ(names(path, path == root ? 3 : UT_DIR::ALL), "0 closed") << path;
}
#endif

TEST(PortFileName, SplitsAfterTheLastSeparatorOfEitherKind) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"a/b\\c.txt", "a/b\\"}, {"file.v", ""}, {"/", "/"}, {"dir/", "dir/"},
        {"x//y\\z", "x//y\\"}, {"", ""}, {"\\\\server\\share", "\\\\server\\"}};
    // clang-format on
    auto slashes = [](std::string text) {
        std::replace(text.begin(), text.end(), '\\', '/');
        return tesutest::Native(text);
    };
    for (const auto& [in, head] : cases) {
        const Port::FileName name(in);
        // The tail is whatever follows the head: for "a/b\\c.txt" the head is "a/b\\" and the tail
        // is "c.txt".
        const std::string tail = std::string(in).substr(std::string(head).size());
        EXPECT_EQ(name.GetHead().str() + "|" + name.GetTail().str() + "|" + name.GetText().str(),
                  std::string(head) + "|" + tail + "|" + in);
        // MakeNative and GetHead(true) turn both kinds of separator into native ones, which the
        // lambda mirrors by mapping "\\" to "/" before Native.
        EXPECT_EQ(name.MakeNative().str() + "|" + name.GetHead(true).str(),
                  slashes(in) + "|" + slashes(head));
    }
}

// POSIX texts; the WindowsFileName tests check the Windows forms.
TEST(PortFileName, JoinsWithOneSeparatorAndResolvesDotsLexically) {
#if defined(_WIN32)
    GTEST_SKIP() << "POSIX texts";
#endif
    // Pushed components lose their outer separators, but on an empty head a leading one stays.
    const struct {
        const char* head;
        std::vector<const char*> pushes;
        const char *tail, *text;
    } cases[] = {// clang-format off
        {"/opt/inst", {}, "/java/jre/bin/java", "/opt/inst/java/jre/bin/java"},
        {"/root/", {"tessel/ip/quarnel", "/entry/"}, "lib/x.v", "/root/tessel/ip/quarnel/entry/lib/x.v"},
        {"C:\\inst\\", {}, "\\bin", "C:\\inst\\bin"}, {"", {"/usr/lib//", "", "///"}, "x", "/usr/lib/x"},
        {"", {"/"}, "etc", "/etc"}, {"", {"//"}, "", "/"}, {"", {}, "/x", "/x"}};
    // clang-format on
    for (const auto& c : cases) {
        // The name is built from head, pushes and tail. For example, "" with "/usr/lib//", "" and
        // "///" and then "x" gives "/usr/lib/x": the leading "/" survives on the empty head, and
        // empty or separator-only pushes add nothing.
        Port::FileName name;
        name.SetHead(c.head);
        for (const char* components : c.pushes)
            name.PushPathEnd(components);
        name.SetTail(c.tail);
        EXPECT_EQ(name.GetText().str(), c.text);
    }
    tesutest::WorkingDirectoryRestorer restore;
    tesutest::TempDir tmp;
    ASSERT_TRUE(Port::File::chdir(tmp.mkdir("w/sub") + "/"));
    const std::string cwd = Port::File::getcwd().str();
    // Sixty-four steps up always reach the root, where lexical resolving stops at "/".
    std::string up;  // far enough up to stop at the root
    for (int i = 0; i < 64; ++i)
        up += "../";
    // "@" stands for the working directory, "^" for its parent.
    // clang-format off
    const std::pair<std::string, std::string> absolute[] = {
        {"a/./b/../c", "@/a/c"}, {"missing.txt", "@/missing.txt"}, {".", "@"}, {"", "@"},
        {"..", "^"}, {"../sub/", "@"}, {"a\\..\\b\\c", "@/b/c"}, {"/x//y///z/", "/x/y/z"},
        {"\\x\\y", "/x/y"}, {"/", "/"}, {"//", "/"}, {"/..", "/"}, {"/../../a/..", "/"},
        {"/../../a/.", "/a"}, {"/a/b/../../..", "/"}, {"/a/...b/.c/..d", "/a/...b/.c/..d"},
        {up, "/"}};
    // clang-format on
    for (const auto& [in, expected] : absolute) {
        std::string full = expected;
        // "@" becomes the working directory and "^" its text cut at the last "/". With /t/w/sub,
        // for example, "^" becomes "/t/w".
        if (full[0] == '@' || full[0] == '^')
            full.replace(0, 1, full[0] == '@' ? cwd : cwd.substr(0, cwd.rfind('/')));
        EXPECT_EQ(Port::FileName(in).GetAbsolutePath().str(), full) << in;
    }
    // With its second flag set, GetHead gives an absolute, dot-resolved head: "x/../y/z.v" becomes
    // cwd + "/y/".
    EXPECT_EQ(Port::FileName("x/../y/z.v").GetHead(false, true).str(), cwd + "/y/");

    // A working directory that was removed cannot be read; an absolute name does not need it.
    std::filesystem::remove(cwd);
    // With its working directory removed, getcwd throws, and so does making a relative name
    // absolute; the absolute name on the next line still resolves lexically.
    EXPECT_THROW(Port::File::getcwd(), std::runtime_error);
    EXPECT_THROW(Port::FileName("relative").GetAbsolutePath(), std::runtime_error);
    EXPECT_EQ(Port::FileName("/x/../y").GetAbsolutePath().str(), "/y");
}

TEST(PortFileName, SymbolicLinksAreLeftAloneUnlessResolvingIsAsked) {
    if (const char* reason = tesutest::WhyNoSymbolicLinks())
        GTEST_SKIP() << reason;
    tesutest::TempDir tmp;
    tmp.write("deep/real/f.txt", "x");
    const std::string link = tmp.join("link");
    std::filesystem::create_symlink(tmp.join("deep/real"), link);
    // The canonical form is taken because the temporary directory may itself be reached through a
    // link.
    const std::string deep = std::filesystem::canonical(tmp.join("deep")).string();
    // "link/.." is lexically the link's directory, for the system the target's parent; a missing
    // name stays lexical.
    const std::string cases[][3] = {{"/f.txt", link + "/f.txt", deep + "/real/f.txt"},
                                    {"/..", tmp.path(), deep},
                                    {"/none/../gone", link + "/gone", link + "/gone"}};
    for (const auto& c : cases) {
        // Without resolving, "link/.." is the link's own directory; with resolving it is the
        // target's parent, `deep`. A path through a missing name stays lexical either way.
        EXPECT_EQ(Port::FileName(link + c[0]).GetAbsolutePath(false).str() + "|" +
                      Port::FileName(link + c[0]).GetAbsolutePath(true).str(),
                  c[1] + "|" + c[2]);
    }
}
