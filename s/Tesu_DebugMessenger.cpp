#include "Tesu_DebugMessenger.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Port_Init.h"
#include "Port_Msg.h"

TESU_MODULE_PORTABILITY_INIT("Tesu_DebugMessenger")

namespace Tesu {

namespace {

// Identity of the status messages that carry the debug lines.
constexpr const char* kApplication = "tesutil";
constexpr const char* kSourcePath = "../s/Tesu_DebugMessenger";
constexpr const char* kRevision = "$Revision 0.0$";

constexpr const char* kRootName = "root";

constexpr std::size_t kRootNameLength = 4;

// The root is recognised by name, in any letter case, both for the short line prefix and
// in the registry's lookup, so the two always agree. Texts of another length never compare
// equal, so most names are settled without the comparison.
bool IsRootName(const Port::StringBase<char>& name) {
    return name.GetLength() == kRootNameLength &&
           name.Compare(kRootName, Port::COMPARE_NOCASE) == 0;
}

bool IsRootName(const char* bytes, std::size_t length) {
    return length == kRootNameLength &&
           Port::StringBase<char>(bytes, length).Compare(kRootName, Port::COMPARE_NOCASE) == 0;
}

// Hash of a logger name: each byte, taken as a signed 8-bit value, is added to five times the
// hash so far, in unsigned 32-bit arithmetic.
std::uint32_t HashOf(const char* bytes, std::size_t length) {
    std::uint32_t hash = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<std::int32_t>(static_cast<signed char>(bytes[i]));
        hash = hash * 5u + static_cast<std::uint32_t>(byte);
    }
    return hash;
}

struct LoggerNameHash {
    std::size_t operator()(const Port::StringBase<char>& name) const noexcept {
        return HashOf(name.GetText(), name.GetLength());
    }
};

// Keys compare exactly (StringBase's operator== is byte for byte, length included).
using LoggerTable = std::unordered_map<Port::StringBase<char>, DebugMessenger*, LoggerNameHash>;

constexpr std::size_t kInitialBuckets = 100;
constexpr float kMaxLoadFactor = 1.0f;

DebugMessenger* MakeRootLogger() {
    auto* root = new DebugMessenger();
    Port::InitRecorder::Note("Tesu_DebugMessenger", "rootLogger", true);
    return root;
}

LoggerTable* MakeLoggerTable() {
    auto* table = new LoggerTable(kInitialBuckets);
    table->max_load_factor(kMaxLoadFactor);
    Port::InitRecorder::Note("Tesu_DebugMessenger", "loggerTable", true);
    return table;
}

// The registry's state, made at load right after this module's init objects, root first.
// Neither is ever deleted: the pointers handed out stay valid until the process ends, also
// after the library is unloaded.
DebugMessenger* const rootLogger = MakeRootLogger();
LoggerTable* const loggerTable = MakeLoggerTable();

// Guards the table and the filling of the lookup index below. Callers are expected to serialise
// their use of the registry, but the Java bridge looks "javavm" up on whatever Java thread calls
// it, so a first request on two threads at once must not corrupt the table. Loggers already
// made are found in the index without it. (A std::mutex has a constant initialiser and nothing
// to destroy at unload.)
//
// Nothing allocates while it is held: a host's own operator new (a tracing allocator, say) may
// ask the registry for a logger, and would otherwise wait for the lock its own thread holds.
// Loggers, table nodes and bucket arrays are made outside it, and only linked in under it.
std::mutex loggerTableMutex;

// The lookup index: the table's entries once more, in an open-addressing array that readers
// search without the lock. Only first requests fill a slot, under the lock; a filled slot never
// changes, and an entry is fully made before its slot is set (release), so a reader that sees
// the slot (acquire) sees the entry whole. At most half the slots are filled, so every search
// ends at an empty one. A fuller index is replaced by one twice the size; the old one stays,
// linked from the new, as readers may still be searching it (the registry frees nothing).
using LoggerEntry = LoggerTable::value_type;

struct LoggerIndex {
    LoggerIndex(std::size_t slotCount, const LoggerIndex* before)
        : mask(slotCount - 1),
          slots(new std::atomic<const LoggerEntry*>[slotCount]()),
          previous(before) {}

    bool HasRoomFor(std::size_t entries) const { return 2 * entries <= mask + 1; }

    // Fills the first free slot from the entry's hash on. Under the registry's lock.
    void Add(const LoggerEntry& entry) {
        std::size_t at = HashOf(entry.first.GetText(), entry.first.GetLength()) & mask;
        while (slots[at].load(std::memory_order_relaxed) != nullptr) {
            at = (at + 1) & mask;
        }
        slots[at].store(&entry, std::memory_order_release);
    }

    // The entry of the name `bytes`, or null when it is not (yet) in the index.
    const LoggerEntry* Find(const char* bytes, std::size_t length) const {
        for (std::size_t at = HashOf(bytes, length) & mask;; at = (at + 1) & mask) {
            const LoggerEntry* entry = slots[at].load(std::memory_order_acquire);
            if (entry == nullptr || (entry->first.GetLength() == length &&
                                     std::memcmp(entry->first.GetText(), bytes, length) == 0)) {
                return entry;
            }
        }
    }

    const std::size_t mask;
    const std::unique_ptr<std::atomic<const LoggerEntry*>[]> slots;
    const LoggerIndex* const previous;
};

constexpr std::size_t kInitialIndexSlots = 256;

// Made at load and never freed, as the table is.
LoggerIndex* MakeLoggerIndex() {
    return new LoggerIndex(kInitialIndexSlots, nullptr);
}

std::atomic<LoggerIndex*> loggerIndex{MakeLoggerIndex()};

// The logger of the name `bytes` when it has been made, else null; no lock is taken.
DebugMessenger* FindLogger(const char* bytes, std::size_t length) {
    const LoggerEntry* entry = loggerIndex.load(std::memory_order_acquire)->Find(bytes, length);
    return entry != nullptr ? entry->second : nullptr;
}

// Deletes a logger that no caller has seen (the loser of two first requests, or one whose
// insertion failed) without a word: registry loggers never write the total-time line.
struct DiscardSilently {
    void operator()(DebugMessenger* logger) const {
        logger->SetLevel(DebugMessenger::DEBUG_OFF);
        delete logger;
    }
};
using PendingLogger = std::unique_ptr<DebugMessenger, DiscardSilently>;

// A table node holding `name` and `logger`, made through a table of its own so that the
// registry's table need only link it in.
LoggerTable::node_type MakeNode(const Port::StringBase<char>& name, DebugMessenger* logger) {
    LoggerTable scratch;
    return scratch.extract(scratch.emplace(name, logger).first);
}

// Whether `table` holds `entries` entries without growing its bucket array: the table grows
// when its entries would exceed the bucket count times the maximum load factor.
bool HoldsWithoutGrowing(const LoggerTable& table, std::size_t entries) {
    return static_cast<double>(entries) <=
           static_cast<double>(table.bucket_count()) * static_cast<double>(table.max_load_factor());
}

// A first request for `name`: the logger, its table node and, when the table or the index
// must grow, their larger replacements are made outside the lock. Should another request for
// the name have come in meanwhile, its logger is kept and ours discarded.
DebugMessenger* MakeLogger(const Port::StringBase<char>& name) {
    PendingLogger logger(new DebugMessenger(rootLogger, name));
    LoggerTable::node_type node = MakeNode(name, logger.get());
    LoggerTable spare;  // a larger bucket array, when the table must grow; freed after the lock
    std::unique_ptr<LoggerIndex> spareIndex;  // a larger index, when the index must grow
    for (;;) {
        std::size_t entries = 0;
        LoggerIndex* index = nullptr;
        bool tableFull = false;
        {
            const std::lock_guard<std::mutex> lock(loggerTableMutex);
            const auto found = loggerTable->find(name);
            if (found != loggerTable->end()) {
                return found->second;
            }
            entries = loggerTable->size() + 1;
            if (!HoldsWithoutGrowing(*loggerTable, entries) &&
                HoldsWithoutGrowing(spare, entries)) {
                // Grow by moving the nodes into the spare buckets; nothing is copied.
                loggerTable->swap(spare);
                loggerTable->merge(spare);
            }
            index = loggerIndex.load(std::memory_order_relaxed);
            if (!index->HasRoomFor(entries) && spareIndex && spareIndex->previous == index &&
                spareIndex->HasRoomFor(entries)) {
                for (const LoggerEntry& entry : *loggerTable) {
                    spareIndex->Add(entry);
                }
                index = spareIndex.release();
                loggerIndex.store(index, std::memory_order_release);
            }
            tableFull = !HoldsWithoutGrowing(*loggerTable, entries);
            if (!tableFull && index->HasRoomFor(entries)) {
                index->Add(*loggerTable->insert(std::move(node)).position);
                return logger.release();
            }
        }
        if (tableFull) {
            spare = LoggerTable(2 * entries + 2);
            spare.max_load_factor(kMaxLoadFactor);
        }
        if (!index->HasRoomFor(entries)) {
            std::size_t slots = 2 * (index->mask + 1);
            while (2 * entries > slots) {
                slots *= 2;
            }
            spareIndex.reset(new LoggerIndex(slots, index));
        }
    }
}

}  // namespace

// --- DebugMessenger ------------------------------------------------------------------------

DebugMessenger::DebugMessenger() : level(DEBUG_OFF), parent(nullptr), name(kRootName) {
    clock.reset();
}

DebugMessenger::DebugMessenger(DebugMessenger* parentLogger,
                               const Port::StringBase<char>& loggerName)
    : level(DEBUG_INHERIT), parent(parentLogger), name(loggerName) {
    clock.reset();
}

DebugMessenger::~DebugMessenger() {
    // The level is tested first so that a silent logger builds nothing. A failure to build or
    // issue the line must not escape a destructor; the line is then lost.
    if (!IsNormal()) {
        return;
    }
    try {
        Port::StringBase<char> text("Total debug time: ");
        text.Append(GetTimer());
        Message(DEBUG_NORMAL, text);
    } catch (...) {
    }
}

void DebugMessenger::Write(const Port::StringBase<char>& text) {
    WriteBytes(text.GetText(), text.GetLength());
}

void DebugMessenger::Write(const char* text) {
    WriteBytes(text != nullptr ? text : "", text != nullptr ? std::strlen(text) : 0);
}

void DebugMessenger::WriteBytes(const char* text, std::size_t length) {
    static constexpr char kRootPrefix[] = "DEBUG - ";
    static constexpr char kNamedPrefixOpen[] = "DEBUG[";
    static constexpr char kNamedPrefixClose[] = "] - ";

    Port::StringBase<char> line;
    // One allocation for the whole line: prefix, name, text and the line feed.
    line.Reserve(sizeof(kNamedPrefixOpen) + name.GetLength() + sizeof(kNamedPrefixClose) + length);
    if (IsRootName(name)) {
        line.Append(kRootPrefix, sizeof(kRootPrefix) - 1);
    } else {
        line.Append(kNamedPrefixOpen, sizeof(kNamedPrefixOpen) - 1);
        line.Append(name);
        line.Append(kNamedPrefixClose, sizeof(kNamedPrefixClose) - 1);
    }
    line.Append(text, length);
    if (line.GetLastChar() != '\n') {
        line.Append(1, '\n');
    }
    // Verbatim: the line is the whole message, never a format.
    Port_MsgManData::createObject(kApplication, kSourcePath, __LINE__, kRevision).issueStatus(line);
}

Port::StringBase<char> DebugMessenger::DurationText(double seconds) {
    // asciitime's text lives in the timer until its next call: copy it at once.
    return Port::StringBase<char>(clock.asciitime(seconds, UT_TIMER::ASCII_HMS));
}

Port::StringBase<char> DebugMessenger::GetTimer() {
    return DurationText(clock.get_delta_real());
}

void DebugMessenger::SetTimer(const Port::StringBase<char>& timerName) {
    timers[timerName] = clock.get_delta_real();
}

Port::StringBase<char> DebugMessenger::GetTimer(const Port::StringBase<char>& timerName) {
    // A name never set counts from the logger's construction, and stays set from there.
    const auto entry = timers.emplace(timerName, 0.0).first;
    return DurationText(clock.get_delta_real() - entry->second);
}

void DebugMessenger::StopTimer(const Port::StringBase<char>& timerName) {
    timers.erase(timerName);
}

// --- DebugMessengerFactory -----------------------------------------------------------------

DebugMessenger* DebugMessengerFactory::GetLogger() {
    return rootLogger;
}

DebugMessenger* DebugMessengerFactory::GetLogger(const Port::StringBase<char>& name) {
    if (IsRootName(name)) {
        return rootLogger;
    }
    if (DebugMessenger* logger = FindLogger(name.GetText(), name.GetLength())) {
        return logger;
    }
    return MakeLogger(name);
}

DebugMessenger* DebugMessengerFactory::GetLogger(const char* name) {
    const char* bytes = name != nullptr ? name : "";
    const std::size_t length = std::strlen(bytes);
    if (IsRootName(bytes, length)) {
        return rootLogger;
    }
    if (DebugMessenger* logger = FindLogger(bytes, length)) {
        return logger;
    }
    return MakeLogger(Port::StringBase<char>(bytes, length));
}

std::vector<Port::StringBase<char>>* DebugMessengerFactory::GetActiveLoggers() {
    std::unique_ptr<std::vector<Port::StringBase<char>>> names(
        new std::vector<Port::StringBase<char>>());
    // Under the lock only the addresses of the names are taken, into room reserved beforehand;
    // the names themselves are copied after it. Entries are never removed or changed, and
    // growing the table moves no node, so the addresses stay good.
    std::vector<const Port::StringBase<char>*> keys;
    for (;;) {
        std::size_t entries = 0;
        {
            const std::lock_guard<std::mutex> lock(loggerTableMutex);
            entries = loggerTable->size();
            if (entries <= keys.capacity()) {
                for (const auto& entry : *loggerTable) {
                    keys.push_back(&entry.first);
                }
                break;
            }
        }
        keys.reserve(entries + entries / 2);
    }
    names->reserve(keys.size());
    for (const Port::StringBase<char>* key : keys) {
        names->push_back(*key);
    }
    return names.release();
}

// --- Level settings ------------------------------------------------------------------------

namespace {

// The level names, each at its level's value.
constexpr const char* kLevelNames[] = {"inherit", "off", "normal", "detailed", "verbose"};

constexpr const char* kBlanks = " \t";

// One item of a level list: the logger it names, for now by name, and its level.
struct LevelSetting {
    Port::StringBase<char> name;  // empty for the root
    bool root;
    DebugMessenger::DebugLevel level;
    DebugMessenger* logger;
};

// Reads the level list `text` into `settings`. On the first bad item stores what is wrong
// with it in `problem` and returns false.
bool ReadLevelList(const Port::StringBase<char>& text, std::vector<LevelSetting>& settings,
                   Port::StringBase<char>& problem) {
    if (Port::StringBase<char>(text).Trim(kBlanks).IsEmpty()) {
        return true;
    }
    for (Port::StringBase<char>& item : text.Split(",")) {
        item.Trim(kBlanks);
        const std::size_t equals = item.GetIndexOfFirstChar('=');
        LevelSetting setting{Port::StringBase<char>(), true, DebugMessenger::DEBUG_INHERIT,
                             nullptr};
        Port::StringBase<char> level(item);
        if (equals != Port::NPOS) {
            setting.name = Port::StringBase<char>(item.GetText(), equals).Trim(kBlanks);
            level =
                Port::StringBase<char>(item.GetText() + equals + 1, item.GetLength() - equals - 1)
                    .Trim(kBlanks);
            setting.root = IsRootName(setting.name);
        }
        int value = 0;
        while (value < 5 && level.Compare(kLevelNames[value], Port::COMPARE_NOCASE) != 0) {
            ++value;
        }
        setting.level = static_cast<DebugMessenger::DebugLevel>(value);
        Port::StringBase<char> why;
        if (item.IsEmpty()) {
            why = "the item is empty";
        } else if (equals != Port::NPOS && setting.name.IsEmpty()) {
            why = "no logger name before '='";
        } else if (value == 5) {
            why = "unknown level '" + level + "' (off, normal, detailed, verbose, inherit)";
        } else if (setting.root && setting.level == DebugMessenger::DEBUG_INHERIT) {
            why = "the root logger has no parent to inherit from";
        }
        if (!why.IsEmpty()) {
            problem = "bad item '" + item + "': " + why;
            return false;
        }
        settings.push_back(setting);
    }
    return true;
}

}  // namespace

bool DebugMessengerFactory::SetLevels(const Port::StringBase<char>& levels,
                                      Port::StringBase<char>& problem) {
    std::vector<LevelSetting> settings;
    if (!ReadLevelList(levels, settings, problem)) {
        return false;
    }
    // Every logger is made before any level changes, so that running out of memory changes none.
    for (LevelSetting& setting : settings) {
        setting.logger = setting.root ? rootLogger : GetLogger(setting.name);
    }
    for (const LevelSetting& setting : settings) {
        setting.logger->SetLevel(setting.level);
    }
    return true;
}

bool DebugMessengerFactory::SetLevels(const Port::StringBase<char>& levels) {
    Port::StringBase<char> problem;
    if (SetLevels(levels, problem)) {
        return true;
    }
    // Verbatim: the item comes from outside.
    Port::StringBase<char> message("Debug levels not changed: ");
    message.Append(problem).Append("\n");
    Port_MsgManData::createObject(kApplication, kSourcePath, __LINE__, kRevision)
        .issueError(message);
    return false;
}

}  // namespace Tesu
