// tesutil stamp: writes or refreshes the "# CRC:" line of files.
//
// The library reads checksummed files but writes none; stamp is the writer. One silent scan of
// the file gives its checksum and where its checksum line is; the file is then copied, one
// block at a time, into a new temporary file beside it with only the checksum field changed
// (or a checksum line put first). The temporary file is made with an exclusive create, gets the
// file's owner, group and permissions, is synced, checked with the scan, and renamed over the
// file; the directory is synced after. So a crash, a power loss included, leaves the old file
// or the new one, and memory stays bounded whatever the file's size. The file renamed over (or
// rewritten) must be the file that was read: the name is resolved by the system, and the
// file's identity is compared before it is replaced. A temporary file that a killed stamp
// left is removed by the next stamp of its file, or, when it holds a complete new text that
// the file no longer matches, named and the stamp refused.
//
// Refused: anything but a regular file, a file the caller may not write, a file whose
// permissions let nobody write it (unless --force), and, unless --force, a file with more than
// one hard link or whose owner and group the new file cannot be given. With --force those last
// two are rewritten in place (their other names and their owner stay): the complete new text is
// written to the temporary file first and checked, then copied over the file.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "Port_File.h"
#include "Port_FileName.h"
#include "Port_String.h"
#include "Tesu_Utilities.h"
#include "tesutil_cli.h"

namespace tesutil {

namespace {

const char kMarker[] = "# CRC:";
constexpr std::size_t kMarkerLength = sizeof kMarker - 1;

struct StreamCloser {
    void operator()(Port::Stream* stream) const { Port::File::close(stream); }
};
using OpenStream = std::unique_ptr<Port::Stream, StreamCloser>;

struct StampOptions {
    NameSource names;
    bool force = false;
    // The temporary files that ended runs left, by directory; each directory is listed once.
    std::map<std::string, std::vector<Port::StringBase<char>>> strays;
};

// A stamp that went wrong: what to say after the file's name.
struct StampFailure {
    std::string reason;
};

const char kChanged[] = "the file changed while it was being stamped; it is left as it was";

// A name as messages show it: on one line.
std::string Shown(const Port::StringBase<char>& name) {
    bool escaped = false;
    return EscapedName(name.str(), escaped);
}

// The failure when the system cannot tell which file a name or a stream stands for.
[[noreturn]] void CannotTell() {
    throw StampFailure{"cannot make sure that it is the file that was read (" +
                       Port::File::lastError().str() + "); it is left as it was"};
}

// Throws unless an identity could be taken (`taken`) and `now` is the identity of the file
// that was read.
void ExpectRead(bool taken, const Port::FileIdentity& now, const Port::FileIdentity& read) {
    if (!taken) {
        CannotTell();
    }
    if (now != read) {
        throw StampFailure{kChanged};
    }
}

// The temporary file: removed when the stamp does not get as far as using it.
class Temporary {
  public:
    Temporary() = default;
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        // A last resort, for an exception that is no StampFailure (StampOne deals with those).
        stream_.reset();
        if (!name_.IsEmpty() && !keep_) {
            Port::File::remove(name_);
        }
    }

    void Create(const Port::StringBase<char>& target) {
        stream_.reset(Port::File::createTemporary(target, name_));
        if (!stream_) {
            name_.Empty();
            throw StampFailure{"cannot create a temporary file beside it: " +
                               Port::File::lastError().str()};
        }
    }
    Port::Stream& stream() { return *stream_; }
    // Writes out, syncs and closes the file.
    void Finish() {
        const bool synced = stream_->sync();
        const std::string reason = synced ? std::string() : Port::File::lastError().str();
        const bool closed = Port::File::close(stream_.release());
        if (!synced || !closed) {
            throw StampFailure{"cannot write the temporary file " + Shown(name_) + ": " +
                               (synced ? Port::File::lastError().str() : reason)};
        }
    }
    const Port::StringBase<char>& name() const { return name_; }
    // The file is gone (renamed over the target) or is to stay where it is, named.
    void Release() { keep_ = true; }
    bool Released() const { return keep_; }
    // Removes the file now; false, with Port::File::lastError(), when that fails.
    bool Remove() {
        stream_.reset();
        keep_ = true;
        return name_.IsEmpty() || Port::File::remove(name_);
    }

  private:
    OpenStream stream_;
    Port::StringBase<char> name_;
    bool keep_ = false;
};

void Write(Port::Stream& out, const char* data, std::size_t size) {
    if (!out.write(data, size)) {
        throw StampFailure{"cannot write the temporary file " + Shown(out.name()) + ": " +
                           out.error().str()};
    }
}

// Copies `target` to `out` with the checksum field set: the characters after the marker that
// the scan found (at most nine, up to the line's end) become " " and the checksum; without a
// marker, the line "# CRC: <checksum>" goes first, ended like the file's first line. Every
// other byte stays as it was. Returns the identity of the file read.
Port::FileIdentity CopyStamped(const Port::StringBase<char>& target, const Tesu::ChecksumScan& scan,
                               Port::Stream& out) {
    const std::string field = " " + scan.checksum.str();
    std::uint64_t skipFrom = UINT64_MAX;
    std::uint64_t skipTo = UINT64_MAX;
    if (scan.marked) {
        skipFrom = scan.markerOffset + kMarkerLength;
        skipTo = skipFrom + scan.markerField.GetLength();
    } else {
        const std::string line =
            kMarker + field + (scan.firstLineBreak.str() == "\r\n" ? "\r\n" : "\n");
        Write(out, line.data(), line.size());
    }
    const OpenStream in(Port::File::open(target, Port::File::READ, true));
    if (!in) {
        throw StampFailure{Port::File::lastError().str()};
    }
    Port::FileIdentity read;
    if (!in->identity(read)) {
        CannotTell();
    }
    std::uint64_t offset = 0;  // of the block's first byte in the file
    bool fieldWritten = false;
    const char* data = nullptr;
    while (const std::size_t size = in->readblock(data)) {
        std::size_t index = 0;
        while (index < size) {
            const std::uint64_t position = offset + index;
            if (!fieldWritten && position == skipFrom) {
                Write(out, field.data(), field.size());
                fieldWritten = true;
            }
            std::size_t next = size;  // where the run of bytes that are copied or left ends
            if (position >= skipFrom && position < skipTo) {
                next = static_cast<std::size_t>(std::min<std::uint64_t>(size, skipTo - offset));
                index = next;  // the old field: left out
                continue;
            }
            if (position < skipFrom) {
                next = static_cast<std::size_t>(std::min<std::uint64_t>(size, skipFrom - offset));
            }
            Write(out, data + index, next - index);
            index = next;
        }
        offset += size;
    }
    if (!in->error().IsEmpty()) {
        throw StampFailure{"read error: " + in->error().str()};
    }
    if (scan.marked && !fieldWritten && offset == skipFrom) {
        // The marker ends the file.
        Write(out, field.data(), field.size());
        fieldWritten = true;
    }
    if (scan.marked && (!fieldWritten || offset < skipTo)) {
        throw StampFailure{kChanged};
    }
    return read;
}

// Copies the checked temporary file over `target` in place, so that the file keeps its
// other names, its owner and its permissions. The file is written over from its start, not
// truncated first: the new text is never shorter than the old (the checksum field replaces at
// most as many characters, or a line is put first), so a crash part-way leaves no empty or
// shortened file, and the temporary file, kept from the first write on, tells the next stamp.
void CopyBack(Temporary& temporary, const Port::StringBase<char>& target,
              const Port::FileIdentity& read) {
    const OpenStream in(Port::File::open(temporary.name(), Port::File::READ, true));
    if (!in) {
        throw StampFailure{"cannot read the temporary file " + Shown(temporary.name()) + ": " +
                           Port::File::lastError().str()};
    }
    Port::Stream* opened = Port::File::open(target, Port::File::REWRITE, true);
    if (opened == nullptr) {
        throw StampFailure{Port::File::lastError().str()};
    }
    OpenStream out(opened);
    Port::FileIdentity now;
    ExpectRead(out->identity(now), now, read);
    temporary.Release();
    const char* data = nullptr;
    while (const std::size_t size = in->readblock(data)) {
        if (!out->write(data, size)) {
            break;
        }
    }
    std::string reason = out->error().str();
    if (reason.empty() && !out->sync()) {
        reason = Port::File::lastError().str();
    }
    if (reason.empty() && !in->error().IsEmpty()) {
        reason = "read error in " + Shown(temporary.name()) + ": " + in->error().str();
    }
    const bool closed = Port::File::close(out.release());
    if (reason.empty() && !closed) {
        reason = Port::File::lastError().str();
    }
    if (!reason.empty()) {
        throw StampFailure{"rewriting it in place failed (" + reason +
                           "); the stamped text is kept in " + Shown(temporary.name())};
    }
}

// Deals with the temporary files that earlier stamps of the file left when they ended before
// they were done (killed, or the machine stopped): one whose text is incomplete, or was made
// from the file's lines as they still are, is removed, and said so; a complete one that the
// file's lines no longer match is named and the stamp refused, since the file may have been
// cut short while it was being rewritten in place.
void ClearStrays(StampOptions& options, const std::string& name,
                 const Port::StringBase<char>& target, const Tesu::ChecksumScan& scan) {
    const Port::FileName file(target);
    const Port::StringBase<char> directory = file.GetHead(true);
    auto listed = options.strays.find(directory.str());
    if (listed == options.strays.end()) {
        listed =
            options.strays.emplace(directory.str(), Port::File::strayTemporaries(directory)).first;
    }
    std::vector<Port::StringBase<char>>& strays = listed->second;
    const std::string stem = "." + file.GetTail().str() + ".";
    for (auto stray = strays.begin(); stray != strays.end();) {
        // Its name is "." name "." process "-" counter ".tmp": the file's own, or another's.
        const std::string left = Port::FileName(*stray).GetTail().str();
        if (left.compare(0, stem.size(), stem) != 0 ||
            left.find('.', stem.size()) + 4 != left.size()) {
            ++stray;
            continue;
        }
        Tesu::ChecksumScan text;
        if (Tesu::Utilities::ScanChecksummedFile(*stray, text) != 0) {
            throw StampFailure{
                "cannot read " + Shown(*stray) +
                ", left by an earlier stamp that did not finish: " + text.reason.str()};
        }
        if (text.marked && text.valid && text.crc != scan.crc) {
            throw StampFailure{"an earlier stamp of it did not finish: its new text is in " +
                               Shown(*stray) +
                               ", and the file no longer matches it (it may have been cut "
                               "short); check the file, then remove " +
                               Shown(*stray)};
        }
        if (!Port::File::remove(*stray)) {
            throw StampFailure{
                "cannot remove " + Shown(*stray) +
                ", left by an earlier stamp that did not finish: " + Port::File::lastError().str()};
        }
        FailFile("stamp", name,
                 "removed " + Shown(*stray) + ", left by an earlier stamp that did not finish");
        stray = strays.erase(stray);
    }
}

// Writes the stamped text of `target` (whose scan is `scan`) to a temporary file, checks it and
// puts it in the file's place: renamed over it, or copied over it when `inPlace`.
void Replace(const Port::StringBase<char>& target, const Tesu::ChecksumScan& scan,
             const Port::FileStatus& status, bool force, bool inPlace, Temporary& temporary) {
    temporary.Create(target);
    if (!inPlace && !temporary.stream().setOwner(status.owner, status.group)) {
        if (!force) {
            throw StampFailure{"the new file cannot be given the file's owner and group (" +
                               Port::File::lastError().str() + "); --force rewrites it in place"};
        }
        inPlace = true;
    }
    if (!inPlace && !temporary.stream().setPermissions(status.permissions)) {
        throw StampFailure{"the new file cannot be given the file's permissions: " +
                           Port::File::lastError().str()};
    }
    const Port::FileIdentity read = CopyStamped(target, scan, temporary.stream());
    temporary.Finish();

    Tesu::ChecksumScan check;
    if (Tesu::Utilities::ScanChecksummedFile(temporary.name(), check) != 0) {
        throw StampFailure{"cannot read the temporary file " + Shown(temporary.name()) +
                           " back: " + check.reason.str() + "; the file is left as it was"};
    }
    if (!check.valid || !check.marked || check.checksum.str() != scan.checksum.str()) {
        throw StampFailure{"the stamped text does not pass the check; the file is left as it was"};
    }
    if (inPlace) {
        CopyBack(temporary, target, read);
        if (!temporary.Remove()) {
            throw StampFailure{"stamped, but the temporary file " + Shown(temporary.name()) +
                               " could not be removed: " + Port::File::lastError().str()};
        }
        return;
    }
    Port::FileIdentity now;
    ExpectRead(Port::File::identity(target, now), now, read);
    if (!Port::File::rename(temporary.name(), target)) {
        throw StampFailure{"cannot replace it: " + Port::File::lastError().str()};
    }
    temporary.Release();
    const Port::StringBase<char> directory = Port::FileName(target).GetHead(true);
    if (!Port::File::syncDirectory(directory)) {
        throw StampFailure{"stamped, but its directory could not be synced: " +
                           Port::File::lastError().str()};
    }
}

// Stamps one file; returns the checksum line's text when it was already right ("already") or
// has been written ("stamped").
std::string StampOne(StampOptions& options, const std::string& name, std::string& checksum) {
    Port::FileStatus status;
    if (!Port::File::status(name, status)) {
        throw StampFailure{Port::File::lastError().str()};
    }
    if (status.directory) {
        throw StampFailure{"Is a directory"};
    }
    if (!status.regular) {
        throw StampFailure{"Not a regular file"};
    }
    // A symbolic link stays a link: the file it leads to is the one rewritten, in its own
    // directory. The system resolves the name (a ".." after a link leaves the link's target);
    // a name it cannot resolve is not stamped, since a guessed one could be the link itself or
    // another file.
    Port::StringBase<char> target;
    if (!Port::File::resolve(name, target)) {
        throw StampFailure{"cannot find the name of the file it leads to (" +
                           Port::File::lastError().str() + "); it is left as it was"};
    }
    // Whether the file may be written matters only once there is something to write.
    Tesu::ChecksumScan scan;
    if (Tesu::Utilities::ScanChecksummedFile(target, scan) != 0) {
        throw StampFailure{scan.reason.str()};
    }
    ClearStrays(options, name, target, scan);
    checksum = scan.checksum.str();
    if (scan.marked && scan.markerField.str() == " " + checksum) {
        return "already stamped";
    }
    if (!Port::File::canwrite(target)) {
        throw StampFailure{Port::File::lastError().str()};
    }
    if ((status.permissions & 0222) == 0 && !options.force) {
        throw StampFailure{"the file is read-only; --force stamps it all the same"};
    }
    if (status.links > 1 && !options.force) {
        throw StampFailure{"it has " + std::to_string(status.links) +
                           " hard links, which replacing it would part from the new text; "
                           "--force rewrites it in place"};
    }
    // Every temporary file left behind is named: one that cannot be removed after a failure
    // is added to the failure's line.
    Temporary temporary;
    try {
        Replace(target, scan, status, options.force, status.links > 1, temporary);
    } catch (StampFailure& failure) {
        if (!temporary.Released() && !temporary.Remove()) {
            failure.reason += "; the temporary file " + Shown(temporary.name()) +
                              " could not be removed: " + Port::File::lastError().str();
        }
        throw;
    }
    return "stamped";
}

}  // namespace

void AddStampCommand(CLI::App& tool, Commands& commands, const char* group) {
    auto options = std::make_shared<StampOptions>();
    Command& stamp = AddCommand(
        tool, commands, group, "stamp", "write or refresh the \"# CRC:\" line of files",
        "Sets the checksum line of each file to the checksum of its content: the line that "
        "holds the first \"# CRC:\" is refreshed in place; a file without one gets "
        "\"# CRC: <checksum>\" as its first line. Line ends are kept (CR-LF stays CR-LF). "
        "Prints \"<file>: stamped (# CRC: <checksum>)\" or \"<file>: already stamped (...)\". "
        "The new text goes to a temporary file beside the file (same owner, group and "
        "permissions), which is synced, checked and renamed over it; a symbolic link stays "
        "a link to the stamped file. Refused: a file you may not write, a read-only file, "
        "a file with several hard links, a file whose owner cannot be kept; with --force "
        "the last three are stamped (the last two rewritten in place, from a checked "
        "temporary copy). A temporary file that a killed stamp left is removed by the next "
        "stamp of the file, or, when it holds a new text the file no longer matches, named "
        "and the stamp refused. Exit status 1 when any file cannot be stamped.");
    AddNameOptions(stamp, options->names, "the files");
    stamp.app->add_flag("-f,--force", options->force,
                        "stamp read-only and hard-linked files too (see below)");
    stamp.run = [options] {
        CheckNames(options->names);
        return ForEachName("stamp", options->names, [options](const std::string& name) {
            std::string checksum;
            std::string done;
            try {
                if (name == "-") {
                    throw StampFailure{"standard input cannot be stamped"};
                }
                done = StampOne(*options, name, checksum);
            } catch (const StampFailure& failure) {
                FailFile("stamp", name, failure.reason);
                return false;
            }
            PrintLine(NameLine(name, ": " + done + " (" + kMarker + ' ' + checksum + ")"));
            return true;
        });
    };
}

}  // namespace tesutil
