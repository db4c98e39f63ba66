// The message system: sources, the dispatcher, managers and the message stream.
//
// One recursive mutex, owned by the dispatcher, guards the list of managers, every message
// stream's set of output streams and every delivery. Messages are thus written one at a time
// whatever thread issues them, and a manager may issue further messages from within its
// write. The dispatcher's storage is allocated once and never freed, so issuing, registering
// and unregistering stay safe during static destruction in any library.
#include "Port_Msg.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <intrin.h>  // _mm_pause
#endif

#if defined(__GLIBCXX__)
#include <ext/stdio_sync_filebuf.h>
#endif

#include "Port_File.h"
#include "Port_MsgSystem.h"
#include "Port_OS.h"

namespace {

// std::cerr's own buffer when it hands every write straight to the C library's stderr (the
// standard streams synchronised with stdio); null where that cannot be told. Read when the
// message system is set up, before a host could point std::cerr elsewhere.
std::streambuf* stdioStandardErrorBuffer() {
    const std::ios_base::Init streams;  // std::cerr exists from here on
#if defined(__GLIBCXX__)
    auto* synced = dynamic_cast<__gnu_cxx::stdio_sync_filebuf<char>*>(std::cerr.rdbuf());
    if (synced != nullptr && synced->file() == stderr) {
        return synced;
    }
#endif
    return nullptr;
}

struct DispatcherState {
    std::recursive_mutex mutex;
    std::vector<Port_MsgMan*> managers;
    // Storage for the snapshots that getAllMsgMans() hands out: one buffer per registered
    // manager (and one more once any has gone), each large enough for the list, made when a
    // manager registers. A snapshot takes a buffer along and frees it.
    std::vector<std::vector<Port_MsgMan*>> spares;
    std::streambuf* const standardErrorBuffer = stdioStandardErrorBuffer();
};

DispatcherState& dispatcherState() {
    static DispatcherState* const state = new DispatcherState;
    return *state;
}

// Holds the dispatcher's mutex. A delivery is short (one write per stream), so a thread that
// finds the mutex held tries again for a while before it blocks: where another processor is
// free, that spares a sleep and a wake-up for each message that meets another. With a single
// processor there is no point: the holder cannot run while this thread tries.
class Lock {
  public:
    explicit Lock(std::recursive_mutex& mutex) : mutex_(mutex) {
        static const int attempts = std::thread::hardware_concurrency() > 1 ? kAttempts : 0;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            if (mutex_.try_lock()) {
                return;
            }
            relax();
        }
        mutex_.lock();
    }
    ~Lock() { mutex_.unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    static constexpr int kAttempts = 100;
    static void relax() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        __builtin_ia32_pause();
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
        _mm_pause();
#endif
    }
    std::recursive_mutex& mutex_;
};

// Formats and issues one message. Most texts fit the stack buffer; a longer one is formatted
// again into a heap buffer of the exact size.
void issueFormatted(const Port_MsgManData& source, int type, const char* format, std::va_list args)
    PORT_PRINTF(3, 0);

void issueFormatted(const Port_MsgManData& source, int type, const char* format,
                    std::va_list args) {
    if (format == nullptr) {
        source.issue(type, "", 0);
        return;
    }
    char small[1024];
    std::va_list first;
    va_copy(first, args);
    const int needed = std::vsnprintf(small, sizeof small, format, first);
    va_end(first);
    if (needed < 0) {
        // An encoding error leaves no text; the message still arrives, empty.
        source.issue(type, "", 0);
        return;
    }
    const auto length = static_cast<std::size_t>(needed);
    if (length < sizeof small) {
        source.issue(type, small, length);
        return;
    }
    std::string large(length, '\0');
    std::va_list second;
    va_copy(second, args);
    std::vsnprintf(&large[0], length + 1, format, second);
    va_end(second);
    source.issue(type, large.data(), length);
}

}  // namespace

namespace PortMsgSystem {

void setUp() {
    dispatcherState();
}

void release() {
    DispatcherState& state = dispatcherState();
    Lock lock(state.mutex);
    // Message streams flush after every message, so nothing is left to write out.
    state.managers.clear();
    state.managers.shrink_to_fit();
    std::vector<std::vector<Port_MsgMan*>>().swap(state.spares);
}

}  // namespace PortMsgSystem

// --- Port_MsgManData ---------------------------------------------------------------------

Port_MsgManData::Port_MsgManData(const char* application, const char* source, int line,
                                 const char* revision)
    : application_(application != nullptr ? application : ""),
      source_(source != nullptr ? source : ""),
      line_(line),
      revision_(revision != nullptr ? revision : "") {}

Port_MsgManData Port_MsgManData::createObject(const char* application, const char* source, int line,
                                              const char* revision) {
    return Port_MsgManData(application, source, line, revision);
}

#define PORT_MSG_DEFINE_ISSUE(Name, type)                                  \
    void Port_MsgManData::Name(const char* format, ...) const {            \
        std::va_list args;                                                 \
        va_start(args, format);                                            \
        issueFormatted(*this, type, format, args);                         \
        va_end(args);                                                      \
    }                                                                      \
    void Port_MsgManData::Name(const Port::StringBase<char>& text) const { \
        issue(type, text.GetText(), text.GetLength());                     \
    }

PORT_MSG_DEFINE_ISSUE(issueError, PORT_MSG_ERROR)
PORT_MSG_DEFINE_ISSUE(issueWarning, PORT_MSG_WARNING)
PORT_MSG_DEFINE_ISSUE(issueStatus, PORT_MSG_STATUS)
PORT_MSG_DEFINE_ISSUE(issueInfo, PORT_MSG_INFO)
PORT_MSG_DEFINE_ISSUE(issueDetail, PORT_MSG_DETAIL)
PORT_MSG_DEFINE_ISSUE(issueFatal, PORT_MSG_FATAL)

#undef PORT_MSG_DEFINE_ISSUE

void Port_MsgManData::issue(int type, const char* text, std::size_t length) const {
    Port_Msg message;
    message.type = type;
    message.application = application_;
    message.source = source_;
    message.line = line_;
    message.revision = revision_;
    message.text = text != nullptr ? text : "";
    message.length = text != nullptr ? length : 0;
    Port_MsgDispatcher::dispatch(message);
}

// --- Port_MsgMan -------------------------------------------------------------------------

Port_MsgMan::~Port_MsgMan() {
    // Last resort: by now a derived part is gone, but at least nothing is delivered to this
    // object any more once the dispatcher has let go of it.
    Port_MsgDispatcher::removeMsgMan(this);
}

bool Port_MsgMan::activate() {
    return !active_.exchange(true, std::memory_order_acq_rel);
}

bool Port_MsgMan::deactivate() {
    return active_.exchange(false, std::memory_order_acq_rel);
}

void Port_MsgMan::receive(const Port_Msg& message) {
    if (!isActive()) {
        return;
    }
    Lock lock(dispatcherState().mutex);
    write(message);
}

// --- Port_MsgDispatcher ------------------------------------------------------------------

Port_MsgDispatcher::ListLock::ListLock() {
    dispatcherState().mutex.lock();
}

Port_MsgDispatcher::ListLock::~ListLock() {
    dispatcherState().mutex.unlock();
}

bool Port_MsgDispatcher::addMsgMan(Port_MsgMan* manager) {
    if (manager == nullptr) {
        return false;
    }
    DispatcherState& state = dispatcherState();
    Lock lock(state.mutex);
    for (Port_MsgMan* registered : state.managers) {
        if (registered == manager) {
            return false;
        }
    }
    // One snapshot buffer for each manager, each as large as the list, so that taking one
    // later needs no memory; all made before the manager joins the list.
    const std::size_t count = state.managers.size() + 1;
    state.managers.reserve(count);
    state.spares.reserve(count);
    for (std::vector<Port_MsgMan*>& spare : state.spares) {
        spare.reserve(count);
    }
    while (state.spares.size() < count) {
        std::vector<Port_MsgMan*> spare;
        spare.reserve(count);
        state.spares.push_back(std::move(spare));
    }
    state.managers.push_back(manager);
    return true;
}

bool Port_MsgDispatcher::removeMsgMan(Port_MsgMan* manager) {
    if (manager == nullptr) {
        return false;
    }
    DispatcherState& state = dispatcherState();
    Lock lock(state.mutex);
    for (auto it = state.managers.begin(); it != state.managers.end(); ++it) {
        if (*it == manager) {
            state.managers.erase(it);
            // Buffers beyond one per manager and one for the walk that follows are let go; when
            // other snapshots took them all, one is made again if memory allows.
            if (state.spares.size() > state.managers.size() + 1) {
                state.spares.resize(state.managers.size() + 1);
            }
            if (state.spares.empty()) {
                try {
                    std::vector<Port_MsgMan*> spare;
                    spare.reserve(state.managers.size());
                    state.spares.push_back(std::move(spare));
                } catch (const std::bad_alloc&) {
                    // The next snapshot allocates instead.
                }
            }
            return true;
        }
    }
    return false;
}

Port_MsgManList Port_MsgDispatcher::getAllMsgMans() {
    DispatcherState& state = dispatcherState();
    Lock lock(state.mutex);
    if (state.spares.empty() || state.spares.back().capacity() < state.managers.size()) {
        return Port_MsgManList(state.managers);
    }
    std::vector<Port_MsgMan*> storage = std::move(state.spares.back());
    state.spares.pop_back();
    storage.assign(state.managers.begin(), state.managers.end());
    return Port_MsgManList(std::move(storage));
}

void Port_MsgDispatcher::dispatch(const Port_Msg& message) {
    DispatcherState& state = dispatcherState();
    Lock lock(state.mutex);
    std::exception_ptr first;
    // By index, re-reading the size: the list must not change during a delivery, but if a
    // manager breaks that rule nothing is read out of bounds.
    for (std::size_t i = 0; i < state.managers.size(); ++i) {
        Port_MsgMan* manager = state.managers[i];
        if (!manager->isActive()) {
            continue;
        }
        try {
            manager->write(message);
        } catch (...) {
            if (!first) {
                first = std::current_exception();
            }
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

// --- Port_MsgStream ----------------------------------------------------------------------

namespace {

// One output stream of a message stream and its switches. Type codes 0 to 63 are switched
// with a bit mask; other codes (rare) are listed when switched off.
struct Target {
    std::ostream* ostream = nullptr;
    Port::Stream* stream = nullptr;
    std::uint64_t offMask = 0;
    std::vector<int> offOther;

    bool enabled(int type) const {
        if (type >= 0 && type < 64) {
            return (offMask & (std::uint64_t{1} << type)) == 0;
        }
        for (int code : offOther) {
            if (code == type) {
                return false;
            }
        }
        return true;
    }

    void set(int type, bool on) {
        if (type >= 0 && type < 64) {
            const std::uint64_t bit = std::uint64_t{1} << type;
            offMask = on ? (offMask & ~bit) : (offMask | bit);
            return;
        }
        for (auto it = offOther.begin(); it != offOther.end(); ++it) {
            if (*it == type) {
                if (on) {
                    offOther.erase(it);
                }
                return;
            }
        }
        if (!on) {
            offOther.push_back(type);
        }
    }
};

// A message at most this long is built whole, in a buffer that keeps its capacity, and written
// in one write; a longer one is written in pieces straight from the message, never copied.
constexpr std::size_t kComposedLimit = 64 * 1024;

// The text written for a message, as the pieces it is made of: the prefix of its type, the
// application and " - " (errors, warnings, fatal errors), the text, and a line feed when the
// text does not end in one.
class Text {
  public:
    Text(const Port_Msg& message, std::string& buffer) : buffer_(buffer) {
        const char* prefix = message.type == PORT_MSG_ERROR     ? "ERROR:"
                             : message.type == PORT_MSG_WARNING ? "WARNING:"
                             : message.type == PORT_MSG_FATAL   ? "FATAL:"
                                                                : nullptr;
        if (prefix != nullptr) {
            add(prefix, std::strlen(prefix));
            add(message.application, std::strlen(message.application));
            add(" - ", 3);
        }
        add(message.text, message.length);
        if (message.length == 0 || message.text[message.length - 1] != '\n') {
            add("\n", 1);
        }
    }

    const Port::os::Piece* pieces() const { return pieces_; }
    std::size_t count() const { return count_; }

    // The whole text as one piece, for one write: the message's own text when it needs
    // nothing added, else built in the buffer (once per message); false for a long message.
    bool whole(Port::os::Piece& piece) {
        if (count_ > 1 && size_ <= kComposedLimit && !built_) {
            buffer_.clear();
            for (std::size_t i = 0; i < count_; ++i) {
                buffer_.append(pieces_[i].data, pieces_[i].size);
            }
            built_ = true;
        }
        piece = count_ == 1 ? pieces_[0] : Port::os::Piece{buffer_.data(), size_};
        return count_ == 1 || built_;
    }

  private:
    void add(const char* data, std::size_t length) {
        pieces_[count_++] = Port::os::Piece{data, length};
        size_ += length;
    }

    Port::os::Piece pieces_[5];
    std::size_t count_ = 0;
    std::size_t size_ = 0;
    std::string& buffer_;
    bool built_ = false;
};

// A write of a message stream under way: the index of the next output stream to write to.
struct Cursor {
    std::size_t next;
    Cursor* outer;  // the write that this one is nested in, if any
};

void writeTo(std::ostream& out, Text& text, std::streambuf* standardErrorBuffer) {
    if (!out.good() && out.rdbuf() != nullptr) {
        out.clear();  // an earlier failure of the stream does not cost this message
    }
    Port::os::Piece one;
    const bool whole = text.whole(one);
#if !defined(_WIN32)
    if (&out == &std::cerr && standardErrorBuffer != nullptr &&
        out.rdbuf() == standardErrorBuffer) {
        // std::cerr hands its writes to the C library's stderr at once: the same bytes go to
        // descriptor 2 in one system call, after the tied stream is flushed, as out.write does.
        if (std::ostream* tied = out.tie()) {
            tied->flush();
        }
        switch (whole ? Port::os::writeStandardError(&one, 1)
                      : Port::os::writeStandardError(text.pieces(), text.count())) {
            case Port::os::DirectWrite::WRITTEN:
                return;
            case Port::os::DirectWrite::FAILED:
                out.setstate(std::ios_base::badbit);  // throws when the stream asks for it
                return;
            case Port::os::DirectWrite::NOT_TAKEN:
                break;  // stderr holds bytes of its own: after them, through the stream
        }
    }
#else
    (void)standardErrorBuffer;
#endif
    for (std::size_t i = 0; i < (whole ? 1 : text.count()); ++i) {
        const Port::os::Piece& piece = whole ? one : text.pieces()[i];
        out.write(piece.data, static_cast<std::streamsize>(piece.size));
    }
    if ((out.flags() & std::ios_base::unitbuf) == 0) {
        out.flush();  // a unitbuf stream (std::cerr) has flushed within the write
    }
}

void writeTo(Port::Stream& out, Text& text) {
    Port::os::Piece one;
    const bool whole = text.whole(one);
    for (std::size_t i = 0; i < (whole ? 1 : text.count()); ++i) {
        const Port::os::Piece& piece = whole ? one : text.pieces()[i];
        out.write(piece.data, piece.size);
    }
    out.flush();
}

}  // namespace

struct Port_MsgStream::Impl {
    Port::StringBase<char> name;
    std::vector<Target> targets;
    std::string buffer;
    bool writing = false;       // a write of this stream is under way on the lock's owner
    Cursor* cursors = nullptr;  // the writes under way, innermost first

    Target* find(const std::ostream* ostream, const Port::Stream* stream) {
        for (Target& target : targets) {
            if (target.ostream == ostream && target.stream == stream) {
                return &target;
            }
        }
        return nullptr;
    }

    void add(std::ostream* ostream, Port::Stream* stream) {
        if (find(ostream, stream) == nullptr) {
            Target target;
            target.ostream = ostream;
            target.stream = stream;
            targets.push_back(std::move(target));
        }
    }

    void remove(const std::ostream* ostream, const Port::Stream* stream) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (targets[i].ostream == ostream && targets[i].stream == stream) {
                targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(i));
                // A write under way goes on with the stream that took this one's place.
                for (Cursor* cursor = cursors; cursor != nullptr; cursor = cursor->outer) {
                    if (i < cursor->next) {
                        --cursor->next;
                    }
                }
                return;
            }
        }
    }

    void set(const std::ostream* ostream, const Port::Stream* stream, int type, bool on) {
        if (Target* target = find(ostream, stream)) {
            target->set(type, on);
        }
    }
};

Port_MsgStream::Port_MsgStream(const char* name) : impl_(new Impl) {
    impl_->name = Port::StringBase<char>(name);
}

Port_MsgStream::~Port_MsgStream() {
    Lock lock(dispatcherState().mutex);
    Port_MsgDispatcher::removeMsgMan(this);
    impl_->targets.clear();
}

void Port_MsgStream::addMsgStream(std::ostream& stream) {
    Lock lock(dispatcherState().mutex);
    impl_->add(&stream, nullptr);
}

void Port_MsgStream::addMsgStream(Port::Stream& stream) {
    Lock lock(dispatcherState().mutex);
    impl_->add(nullptr, &stream);
}

void Port_MsgStream::removeMsgStream(std::ostream& stream) {
    Lock lock(dispatcherState().mutex);
    impl_->remove(&stream, nullptr);
}

void Port_MsgStream::removeMsgStream(Port::Stream& stream) {
    Lock lock(dispatcherState().mutex);
    impl_->remove(nullptr, &stream);
}

void Port_MsgStream::enableMsgType(std::ostream& stream, int type) {
    Lock lock(dispatcherState().mutex);
    impl_->set(&stream, nullptr, type, true);
}

void Port_MsgStream::enableMsgType(Port::Stream& stream, int type) {
    Lock lock(dispatcherState().mutex);
    impl_->set(nullptr, &stream, type, true);
}

void Port_MsgStream::disableMsgType(std::ostream& stream, int type) {
    Lock lock(dispatcherState().mutex);
    impl_->set(&stream, nullptr, type, false);
}

void Port_MsgStream::disableMsgType(Port::Stream& stream, int type) {
    Lock lock(dispatcherState().mutex);
    impl_->set(nullptr, &stream, type, false);
}

bool Port_MsgStream::isMsgTypeEnabled(const std::ostream& stream, int type) const {
    Lock lock(dispatcherState().mutex);
    const Target* target = impl_->find(&stream, nullptr);
    return target != nullptr && target->enabled(type);
}

bool Port_MsgStream::isMsgTypeEnabled(const Port::Stream& stream, int type) const {
    Lock lock(dispatcherState().mutex);
    const Target* target = impl_->find(nullptr, &stream);
    return target != nullptr && target->enabled(type);
}

const Port::StringBase<char>& Port_MsgStream::name() const {
    return impl_->name;
}

void Port_MsgStream::write(const Port_Msg& message) {
    Impl& impl = *impl_;
    bool wanted = false;
    for (const Target& target : impl.targets) {
        if (target.enabled(message.type)) {
            wanted = true;
            break;
        }
    }
    if (!wanted) {
        return;
    }

    // A target that issues a message while being written to brings the thread back here; that
    // nested message gets a buffer of its own so the outer text stays intact.
    std::string nestedBuffer;
    Text text(message, impl.writing ? nestedBuffer : impl.buffer);
    Cursor cursor{0, impl.cursors};
    struct Restore {
        Impl& impl;
        bool writing;
        Cursor* cursors;
        ~Restore() {
            impl.writing = writing;
            impl.cursors = cursors;
        }
    } restore{impl, impl.writing, impl.cursors};
    impl.writing = true;
    impl.cursors = &cursor;

    std::streambuf* const standardErrorBuffer = dispatcherState().standardErrorBuffer;
    std::exception_ptr first;
    // The size is read anew for each stream: a target may change the set from within its write.
    while (cursor.next < impl.targets.size()) {
        const Target& target = impl.targets[cursor.next++];
        if (!target.enabled(message.type)) {
            continue;
        }
        std::ostream* const out = target.ostream;
        Port::Stream* const stream = target.stream;
        try {
            if (out != nullptr) {
                writeTo(*out, text, standardErrorBuffer);
            } else if (stream != nullptr) {
                writeTo(*stream, text);
            }
        } catch (...) {
            if (!first) {
                first = std::current_exception();
            }
        }
        if (out != nullptr && !out->good() && out->rdbuf() != nullptr) {
            out->clear();  // a failed write loses this message alone
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
}
