// Files, streams and directory listings: Port::File, Port::Stream, UT_DIR.
//
// Every operation takes names as texts (or FileNames) and never throws for a name that does
// not exist or cannot be used: it answers false, or a null stream. Names are passed to the
// operating system unchanged except that "\" is read as a separator on every platform.
#ifndef PORT_FILE_H
#define PORT_FILE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Port_Export.h"
#include "Port_FileName.h"
#include "Port_String.h"

namespace Port {

// Which file a name or a stream stands for: the device and the file's number on it (st_dev and
// st_ino; on Windows the volume's serial number and the file index). Two names or streams stand
// for the same file exactly when their identities are equal.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity& other) const {
        return device == other.device && file == other.file;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// A buffered byte stream on an open file, made by File::open and released by File::close.
class PORT_API Stream {
  public:
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Reads the next line into `line` (replacing its content), without its terminator: a
    // line ends at "\n", and the "\r" of a "\r\n" end is dropped too. Lines may be of any
    // length and hold any byte, NUL included. Returns the number of characters stored, 0 for
    // an empty line, or -1 when nothing could be read (end of file or read error; `line` is
    // then empty).
    std::int64_t readline(StringBase<char>& line);
    std::int64_t readline(StringBase<char>* line) { return readline(*line); }
    // Reads the next line as readline does, a piece at a time, so that a line of any length
    // costs a bounded amount of memory: stores at most `limit` characters (at least one) in
    // `piece` and sets `more` when the line goes on after them; the next call then continues
    // it with at least one character. The pieces of a line joined are the line readline
    // gives (the "\r" of a "\r\n" end is in none of them). Returns the piece's length, or -1
    // (with `more` false) when nothing more can be read.
    std::int64_t readline(StringBase<char>& piece, std::size_t limit, bool& more);
    // Lends the next bytes of the file without copying them: sets `data` to the bytes the
    // stream holds (reading more first when it holds none) and returns how many there are;
    // they count as read. Returns 0 (and sets `data` to null) at the end of the file, after a
    // read error, or on a stream opened for writing. The bytes stay valid until the next read
    // of any kind on the stream. Mixing it with readline is allowed: each sees the bytes the
    // other has not taken.
    std::size_t readblock(const char*& data);
    // True when nothing more can be read: at the end of the file, after a read error, or on
    // a stream opened for writing. A file that ends in a line break has no extra empty line.
    bool geteof();
    // Writes bytes (buffered). Returns false when the stream is not writable or the write
    // fails.
    bool write(const char* data, std::size_t length);
    bool write(const StringBase<char>& text) { return write(text.GetText(), text.GetLength()); }
    // Writes buffered bytes out. Returns false on failure.
    bool flush();
    // True when the stream was opened for writing or appending.
    bool writable() const;
    // The name the stream was opened with ("-" for standard input).
    const StringBase<char>& name() const;
    // Why the first failed read or write of this stream failed, in the system's words ("Input/
    // output error", "No space left on device"); empty while none has failed. A read error ends
    // reading just as the end of the file does; this tells the two apart.
    StringBase<char> error() const;
    // Sets `identity` to the file the stream reads or writes. False, with File::lastError(),
    // when the system cannot tell.
    bool identity(FileIdentity& identity) const;

    // Writes buffered bytes out and has the system write the file's data to the device
    // (fsync; FlushFileBuffers on Windows), so that it outlasts a power loss. False on failure
    // or on a stream opened for reading; File::lastError() then says why.
    bool sync();
    // Sets the permission bits of the open file (07777 on POSIX). On Windows a value without any
    // write bit sets the read-only attribute and any other clears it. False on failure, with
    // File::lastError().
    bool setPermissions(std::uint32_t permissions);
    // Gives the open file the owner and group ids `owner` and `group` (-1 keeps one as it is).
    // POSIX only lets a process that is not privileged set its own user and a group it belongs
    // to: otherwise false, with File::lastError() ("Operation not permitted"). On Windows, whose
    // files have access lists rather than ids, it changes nothing and answers true.
    bool setOwner(std::int64_t owner, std::int64_t group);

  private:
    friend class File;
    struct Impl;
    explicit Stream(std::unique_ptr<Impl> impl);
    ~Stream();
    std::unique_ptr<Impl> impl_;
};

// What File::status tells about a name, symbolic links followed.
struct FileStatus {
    bool regular = false;           // a regular file
    bool directory = false;         // a directory
    std::uint64_t links = 0;        // the file's number of names (hard links)
    std::uint32_t permissions = 0;  // permission bits (07777); on Windows 0444 for a read-only
                                    // file, else 0666
    std::int64_t owner = -1;        // user and group ids; -1 on Windows, which has none
    std::int64_t group = -1;
};

// Static file services.
class PORT_API File {
  public:
    // Access values of open.
    enum Access : int {
        READ = 1,     // an existing file, read from the start
        WRITE = 2,    // created or truncated, written from the start
        APPEND = 3,   // created if needed, written at the end
        REWRITE = 4,  // an existing file, written from the start without truncating it first:
                      // a crash part-way leaves the old bytes after those written
    };

    // The longest name the system takes (PATH_MAX less its NUL on POSIX; 32,767 UTF-16 units,
    // each at most three bytes of UTF-8, on Windows): no longer text names a file.
#if defined(_WIN32)
    static constexpr std::size_t kLongestName = 3 * 32767;
#else
    static constexpr std::size_t kLongestName = 4095;
#endif

    // Opens `name` and returns a stream that the caller releases with close, or null when the
    // file cannot be opened (missing, a directory, no permission, or an unknown access value);
    // for reading, anything but a regular file (a FIFO, a device) is refused too, since it may
    // never end or wait for a writer for good. When memory runs out std::bad_alloc passes to
    // the caller, with nothing left open (so too for openStandardInput and createTemporary,
    // which then leaves no file behind either).
    // `binary` true keeps the bytes as stored; false asks for the platform's text mode when
    // writing, which on Windows writes "\n" as "\r\n" and on POSIX changes nothing. Reading
    // always gives the bytes as stored (a Ctrl-Z byte does not end a file), so lines read either
    // way are the same, since readline drops the "\r" of "\r\n".
    static Stream* open(const StringBase<char>& name, int access, bool binary);
    // A stream for reading the process's standard input, over a duplicate of its descriptor
    // (so close leaves standard input itself open), whatever it is: a file, a pipe, a terminal.
    // Bytes come as sent (binary on Windows). Its name is "-". Null when standard input is
    // closed or is a directory. The caller releases it with close.
    static Stream* openStandardInput();
    // Writes out and closes the stream, and frees it in every case. Returns false when
    // writing out or closing failed, or when `stream` is null.
    static bool close(Stream* stream);
    // Creates a new, empty file beside `target` (in the same directory, so that rename can put
    // it in the target's place) and returns a stream writing it, binary, that the caller
    // releases with close; `name` receives its name: "." followed by the target's final part,
    // ".", the process id, "-", a counter and ".tmp". The create is exclusive (O_CREAT|O_EXCL,
    // never through a link; CREATE_NEW on Windows) and the file readable and writable by its
    // owner only (0600); a name already taken is passed over for the next counter, up to 1000
    // tries. Null on failure, with lastError() ("Permission denied" for a directory this
    // process may not write); the caller removes the file when it is done with it.
    static Stream* createTemporary(const StringBase<char>& target, StringBase<char>& name);
    // The temporary files that createTemporary made in `directory` (the empty text: the
    // working directory) for processes that no longer run: those a killed or crashed writer
    // left. Each is `directory`, a separator and the file's name, in name order; empty when
    // there are none or the directory cannot be listed.
    static std::vector<StringBase<char>> strayTemporaries(const StringBase<char>& directory);
    // Fills `status` for `name` (symbolic links followed) and returns true; false, with
    // lastError(), when it does not exist or cannot be examined.
    static bool status(const StringBase<char>& name, FileStatus& status);
    // Sets `identity` to the file `name` stands for (symbolic links followed). False, with
    // lastError(), when it does not exist or cannot be examined.
    static bool identity(const StringBase<char>& name, FileIdentity& identity);
    // Sets `resolved` to the name the system resolves `name` to: absolute, with every symbolic
    // link, "." and ".." resolved in the order they come (realpath; on Windows the final path
    // of the file), so that a rename onto it replaces the file itself. False, with
    // lastError(), when the name cannot be resolved: it or a directory on the way does not
    // exist, a link loops, or the result is longer than the system takes.
    static bool resolve(const StringBase<char>& name, StringBase<char>& resolved);
    // True when this process may write `name` (access W_OK on POSIX, which is true for root even
    // on a file without write bits; on Windows the file opens for writing). False with
    // lastError() otherwise.
    static bool canwrite(const StringBase<char>& name);
    // Renames `from` to `to`, replacing a file named `to` in one step, so that another process
    // sees the old file or the new one, never neither (rename; MoveFileExW with
    // MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH on Windows). Both must be on one file
    // system. False with lastError() on failure, both names then as they were.
    static bool rename(const StringBase<char>& from, const StringBase<char>& to);
    // Removes the file `name` (not a directory). False with lastError() on failure.
    static bool remove(const StringBase<char>& name);
    // Has the system write the entries of `directory` (the empty text: the working directory)
    // to the device, so that a rename into it outlasts a power loss (fsync of the directory).
    // On Windows true without a call: rename writes through. False with lastError() on failure.
    static bool syncDirectory(const StringBase<char>& directory);
    // Why the last failed open, openStandardInput, close (or one of the operations above, or
    // Stream::sync, setPermissions, setOwner) of the calling thread failed, in the system's words:
    // "No such file or directory", "Permission denied", "Is a directory", "Not a regular file" (a
    // FIFO or a device opened for reading), "Invalid argument" (an unknown access value, a name
    // holding a NUL byte or, on Windows, invalid UTF-8). The text stays until the next failure of
    // the thread; successful calls leave it as it is.
    static StringBase<char> lastError();

    // True for an existing file or directory (symbolic links followed).
    static bool exist(const StringBase<char>& name);
    static bool exist(const FileName& name);
    static bool exist(const char* name) {
        return exist(StringBase<char>(name));
    }
    // True for an existing regular file.
    static bool isfile(const StringBase<char>& name);
    static bool isfile(const FileName& name);
    static bool isfile(const char* name) {
        return isfile(StringBase<char>(name));
    }
    // True for an existing directory.
    static bool isdir(const StringBase<char>& name);
    static bool isdir(const FileName& name);
    static bool isdir(const char* name) {
        return isdir(StringBase<char>(name));
    }
    // True when `name` exists and this process may read it.
    static bool canread(const StringBase<char>& name);
    static bool canread(const FileName& name);
    static bool canread(const char* name) {
        return canread(StringBase<char>(name));
    }

    // The current working directory, absolute, without a trailing separator (except for the
    // root). Throws std::runtime_error when it cannot be read (for example when it has been
    // removed).
    static StringBase<char> getcwd();
    // Changes the working directory; true on success. A trailing separator is accepted.
    static bool chdir(const StringBase<char>& directory);

  private:
    // A stream over the open `handle`, which it owns from here: closed when an allocation on
    // the way fails.
    static Stream* streamOver(std::intptr_t handle, const StringBase<char>& name, bool writable,
                              std::size_t size);
};

// Answers File::exist for the many names of one task (the members of a file list) at the cost
// of listing each directory once instead of examining every name: once a directory has been
// asked about kListAfter times, its entries are read and later names in it are looked up in
// memory. An answer is the one File::exist would have given when the directory was listed.
// Names that a listing cannot answer exactly are examined one by one: a last part that is
// empty, "." or "..", a directory this process may list but not search, one that cannot be
// listed, and every name on Windows (where names match whatever their case and short forms).
// A directory is listed once per object: make one object per task, not one for the process.
// Not thread-safe.
class PORT_API ExistenceCache {
  public:
    static constexpr unsigned kListAfter = 8;

    bool exist(const StringBase<char>& name);

  private:
    struct Directory {
        unsigned asked = 0;
        bool listed = false;
        bool usable = false;                    // listed, and its listing answers for its names
        std::unordered_set<std::string> names;  // the entries that exist (links followed)
    };
    std::unordered_map<std::string, Directory> directories_;   // nodes stay where they are
    std::pair<const std::string, Directory>* last_ = nullptr;  // the directory asked last
};

}  // namespace Port

class UT_DIR;

// Iterator over the entry names of a UT_DIR listing.
class PORT_API UT_DIR_ITERATOR {
  public:
    UT_DIR_ITERATOR(const UT_DIR* dir, std::size_t index) : dir_(dir), index_(index) {}
    // The entry's name (the final part only), valid while the listing lives.
    const char* operator*() const;
    UT_DIR_ITERATOR& operator++() {
        ++index_;
        return *this;
    }
    UT_DIR_ITERATOR operator++(int) {
        UT_DIR_ITERATOR old = *this;
        ++index_;
        return old;
    }
    bool operator!=(const UT_DIR_ITERATOR& other) const {
        return index_ != other.index_ || dir_ != other.dir_;
    }
    bool operator==(const UT_DIR_ITERATOR& other) const { return !(*this != other); }

  private:
    const UT_DIR* dir_;
    std::size_t index_;
};

// A snapshot listing of one directory, read at construction, sorted by name (byte order),
// without "." and "..". A path that is not a readable directory gives an empty listing.
class PORT_API UT_DIR {
  public:
    // What the listing holds.
    enum Filter : int {
        ALL = 0,          // every entry
        DIRECTORIES = 1,  // subdirectories only (symbolic links to directories included)
        FILES = 2,        // regular files only
    };
    UT_DIR(const Port::StringBase<char>& path, int filter);
    UT_DIR(const UT_DIR&) = delete;
    UT_DIR& operator=(const UT_DIR&) = delete;
    ~UT_DIR();

    UT_DIR_ITERATOR begin() const { return UT_DIR_ITERATOR(this, 0); }
    UT_DIR_ITERATOR end() const { return UT_DIR_ITERATOR(this, names_.size()); }
    std::size_t size() const { return names_.size(); }
    // True when the path could be read as a directory.
    bool isOpen() const { return open_; }
    // Drops the entries; the listing is then empty. Safe to call more than once.
    void close();

  private:
    friend class UT_DIR_ITERATOR;
    std::vector<Port::StringBase<char>> names_;
    bool open_ = false;
};

inline const char* UT_DIR_ITERATOR::operator*() const {
    return dir_->names_[index_].GetText();
}

#endif
