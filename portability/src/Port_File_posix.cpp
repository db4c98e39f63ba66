// POSIX implementation of the layer's operating-system interface (Port_OS.h).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>
#if __has_include(<stdio_ext.h>)
#include <stdio_ext.h>
#define PORT_HAVE_FPENDING 1
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Port_OS.h"

namespace Port {
namespace os {

namespace {

int fd(Handle handle) {
    return static_cast<int>(handle);
}

Kind kindOf(const struct stat& info) {
    if (S_ISREG(info.st_mode)) {
        return Kind::FILE;
    }
    if (S_ISDIR(info.st_mode)) {
        return Kind::DIRECTORY;
    }
    return Kind::OTHER;
}

// Clears O_NONBLOCK on a regular file (see openFile); false for anything else, where EAGAIN is
// the answer to report.
bool makeFileBlocking(Handle handle) {
    struct stat info;
    const int status = ::fcntl(fd(handle), F_GETFL);
    const bool cleared = status != -1 && (status & O_NONBLOCK) != 0 &&
                         ::fstat(fd(handle), &info) == 0 && S_ISREG(info.st_mode) &&
                         ::fcntl(fd(handle), F_SETFL, status & ~O_NONBLOCK) == 0;
    errno = EAGAIN;
    return cleared;
}

// An address inside libPortability, for dladdr.
const char anchor = 0;

}  // namespace

Handle openFile(const std::string& name, OpenMode mode, bool /*binary*/) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::READ:
            // Non-blocking only for the open itself: a FIFO without a writer would otherwise
            // block here for good. File::open then refuses whatever is not a regular file.
            flags |= O_RDONLY | O_NONBLOCK;
            break;
        case OpenMode::WRITE:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case OpenMode::APPEND:
            flags |= O_WRONLY | O_CREAT | O_APPEND;
            break;
        case OpenMode::REWRITE:
            flags |= O_WRONLY;
            break;
    }
    int result;
    do {
        result = ::open(name.c_str(), flags, 0666);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        return INVALID_HANDLE;
    }
    // O_NONBLOCK stays: File::open reads nothing but regular files, for which Linux ignores
    // it. A file system that does not ignore it answers EAGAIN, and readFile then clears it.
    return static_cast<Handle>(result);
}

std::int64_t readFile(Handle handle, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(fd(handle), buffer, size);
        if (count >= 0) {
            return static_cast<std::int64_t>(count);
        }
        if (errno == EAGAIN && makeFileBlocking(handle)) {
            continue;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

bool writeFile(Handle handle, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t count = ::write(fd(handle), bytes, size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

bool closeFile(Handle handle) {
    // Linux releases the descriptor even when close reports an error (EINTR included), so a
    // retry could close a descriptor another thread has just opened.
    return ::close(fd(handle)) == 0;
}

Handle duplicateStandardInput() {
    const int result = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    return result < 0 ? INVALID_HANDLE : static_cast<Handle>(result);
}

Kind handleKind(Handle handle, std::int64_t* size) {
    struct stat info;
    const bool known = ::fstat(fd(handle), &info) == 0;
    if (size != nullptr) {
        *size = known && S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : -1;
    }
    return known ? kindOf(info) : Kind::NONE;
}

bool handleIdentity(Handle handle, std::uint64_t& device, std::uint64_t& file) {
    struct stat info;
    if (::fstat(fd(handle), &info) != 0) {
        return false;
    }
    device = static_cast<std::uint64_t>(info.st_dev);
    file = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

Handle createNewFile(const std::string& name) {
    int result;
    do {
        result = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? INVALID_HANDLE : static_cast<Handle>(result);
}

bool syncFile(Handle handle) {
    int result;
    do {
        result = ::fsync(fd(handle));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool setHandlePermissions(Handle handle, std::uint32_t permissions) {
    return ::fchmod(fd(handle), static_cast<mode_t>(permissions & 07777)) == 0;
}

bool setHandleOwner(Handle handle, std::int64_t owner, std::int64_t group) {
    if (owner < 0 && group < 0) {
        return true;
    }
    return ::fchown(fd(handle), owner < 0 ? static_cast<uid_t>(-1) : static_cast<uid_t>(owner),
                    group < 0 ? static_cast<gid_t>(-1) : static_cast<gid_t>(group)) == 0;
}

bool nameInfo(const std::string& name, NameInfo& result) {
    struct stat info;
    if (::stat(name.c_str(), &info) != 0) {
        return false;
    }
    result.kind = kindOf(info);
    result.links = static_cast<std::uint64_t>(info.st_nlink);
    result.permissions = static_cast<std::uint32_t>(info.st_mode & 07777);
    result.owner = static_cast<std::int64_t>(info.st_uid);
    result.group = static_cast<std::int64_t>(info.st_gid);
    result.device = static_cast<std::uint64_t>(info.st_dev);
    result.file = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

bool canWrite(const std::string& name) {
    return ::access(name.c_str(), W_OK) == 0;
}

bool renameFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const std::string& name) {
    return ::unlink(name.c_str()) == 0;
}

bool syncDirectory(const std::string& directory) {
    const int handle =
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) {
        return false;
    }
    const bool synced = syncFile(static_cast<Handle>(handle));
    const int code = errno;
    ::close(handle);
    errno = code;
    return synced;
}

std::uint64_t processId() {
    return static_cast<std::uint64_t>(::getpid());
}

bool processRunning(std::uint64_t id) {
    // Signal 0 only asks; EPERM means there is a process this one may not signal.
    return id > 0 && id <= static_cast<std::uint64_t>(INT_MAX) &&
           (::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM);
}

Kind nameKind(const std::string& name) {
    struct stat info;
    if (::stat(name.c_str(), &info) != 0) {
        return Kind::NONE;
    }
    return kindOf(info);
}

bool canRead(const std::string& name) {
    const Kind kind = nameKind(name);
    if (kind == Kind::NONE || ::access(name.c_str(), R_OK) != 0) {
        return false;
    }
    if (kind == Kind::DIRECTORY) {
        DIR* dir = ::opendir(name.c_str());
        if (dir == nullptr) {
            return false;
        }
        ::closedir(dir);
    }
    return true;
}

bool canSearch(const std::string& directory) {
    return ::faccessat(AT_FDCWD, directory.c_str(), X_OK, AT_EACCESS) == 0;
}

bool realPath(const std::string& name, std::string& resolved) {
    std::unique_ptr<char, decltype(&std::free)> path(::realpath(name.c_str(), nullptr), &std::free);
    if (!path) {
        return false;
    }
    resolved.assign(path.get());
    return true;
}

bool currentDirectory(std::string& directory, std::string& reason) {
    std::string buffer(PATH_MAX, '\0');
    for (;;) {
        if (::getcwd(&buffer[0], buffer.size()) != nullptr) {
            buffer.resize(std::strlen(buffer.c_str()));
            // Older C libraries mark a directory outside the process's root this way instead
            // of failing; it is not a usable name.
            if (buffer.empty() || buffer[0] != '/') {
                reason = "the working directory is not reachable";
                return false;
            }
            directory.swap(buffer);
            return true;
        }
        if (errno != ERANGE) {
            reason = std::strerror(errno);
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool changeDirectory(const std::string& directory) {
    return ::chdir(directory.c_str()) == 0;
}

bool readDirectory(const std::string& directory, std::vector<DirEntry>& entries) {
    // Closed on every way out, an exception of a failed allocation included.
    const std::unique_ptr<DIR, int (*)(DIR*)> open(::opendir(directory.c_str()), &::closedir);
    DIR* dir = open.get();
    if (dir == nullptr) {
        return false;
    }
    const std::string prefix =
        (!directory.empty() && directory.back() == '/') ? directory : directory + '/';
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            // A read error leaves the listing incomplete: report it as unreadable rather than
            // hand out a partial listing.
            if (errno != 0) {
                entries.clear();
                return false;
            }
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        Kind kind = Kind::OTHER;
        switch (entry->d_type) {
            case DT_REG:
                kind = Kind::FILE;
                break;
            case DT_DIR:
                kind = Kind::DIRECTORY;
                break;
            case DT_LNK:
            case DT_UNKNOWN:
                // A link counts as what it points to; some file systems give no type at all.
                kind = nameKind(prefix + name);
                break;
            default:
                break;
        }
        entries.push_back(DirEntry{name, kind});
    }
    return true;
}

bool environmentVariable(const char* name, std::string& value) {
    const char* text = std::getenv(name);
    if (text == nullptr) {
        return false;
    }
    value.assign(text);
    return true;
}

bool libraryFile(std::string& path) {
    Dl_info info;
    if (::dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
        return false;
    }
    path.assign(info.dli_fname);
    return true;
}

DirectWrite writeStandardError(const Piece* pieces, std::size_t count) {
#if defined(PORT_HAVE_FPENDING)
    constexpr std::size_t kMaxPieces = 8;
    if (count > kMaxPieces) {
        return DirectWrite::NOT_TAKEN;
    }
    iovec vector[kMaxPieces];
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (pieces[i].size != 0) {
            vector[used].iov_base = const_cast<char*>(pieces[i].data);
            vector[used].iov_len = pieces[i].size;
            ++used;
        }
    }
    ::flockfile(stderr);
    if (::__fpending(stderr) != 0) {
        ::funlockfile(stderr);
        return DirectWrite::NOT_TAKEN;
    }
    DirectWrite result = DirectWrite::WRITTEN;
    const int fd = ::fileno_unlocked(stderr);  // 2, unless stderr was pointed elsewhere
    iovec* next = vector;
    while (used > 0) {
        // A single piece takes write(2), which the kernel serves faster than writev(2).
        ssize_t written = used == 1 ? ::write(fd, next->iov_base, next->iov_len)
                                    : ::writev(fd, next, static_cast<int>(used));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            result = DirectWrite::FAILED;
            break;
        }
        // Past the pieces written whole, into the one written in part.
        while (used > 0 && static_cast<std::size_t>(written) >= next->iov_len) {
            written -= static_cast<ssize_t>(next->iov_len);
            ++next;
            --used;
        }
        if (used > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + written;
            next->iov_len -= static_cast<std::size_t>(written);
        }
    }
    ::funlockfile(stderr);
    return result;
#else
    (void)pieces;
    (void)count;
    return DirectWrite::NOT_TAKEN;
#endif
}

}  // namespace os
}  // namespace Port
