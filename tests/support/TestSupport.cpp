/*
 * Gives the tests a message capture, a scratch directory and a logger reset. MessageCapture adds
 * its string stream to a silent MsgMan for its lifetime. TempDir makes a directory with a name not
 * yet taken under the system's temporary directory; write and mkdir create any missing parents
 * under it, and the destructor gives owner permissions back before removing everything, ignoring
 * errors. LoggerLevelsReset turns the root logger off and sets every listed named logger to
 * inherit. The TempDir constructor throws after 100 names that cannot be made, and write throws
 * when the file cannot be opened or written.
 */
#include "TestSupport.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Tesu_DebugMessenger.h"

namespace fs = std::filesystem;

namespace tesutest {

// stream_ is declared before manager_, so it already exists when it is added here and is still
// alive when the destructor body removes it, since members are destroyed only after that body has
// run.
MessageCapture::MessageCapture() : manager_(Tesu::MsgMan::DIAG_SILENT) {
    manager_.addMsgStream(stream_);
}

MessageCapture::~MessageCapture() {
    manager_.removeMsgStream(stream_);
}

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    // The clock count is read once, and the counter grows for each attempt in the process, so an
    // existing directory of the same name only moves the loop on to the next number; the
    // error_code overload returns false instead of throwing.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate =
            fs::temp_directory_path() /
            ("tesu-test-" + std::to_string(stamp) + "-" + std::to_string(counter.fetch_add(1)));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Give back permissions a test may have taken away, so that everything can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

std::string TempDir::join(const std::string& relative) const {
    return path_ + "/" + relative;
}

std::string TempDir::write(const std::string& relative, const std::string& content) const {
    // Names are UTF-8, also where the system's own narrow encoding is another (Windows).
    const fs::path target = fs::u8path(path_) / fs::u8path(relative);
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Covers a failed open as well as a failed write, since writing to a stream that did not open
    // sets its failbit.
    if (!out)
        throw std::runtime_error("cannot write " + target.string());
    return target.string();
}

std::string TempDir::mkdir(const std::string& relative) const {
    const fs::path target = fs::u8path(path_) / fs::u8path(relative);
    fs::create_directories(target);
    return target.string();
}

void LoggerLevelsReset::resetAll() {
    Tesu::DebugMessengerFactory::GetLogger()->SetLevel(Tesu::DebugMessenger::DEBUG_OFF);
    // GetActiveLoggers returns a vector the caller must delete, which the unique_ptr does; the
    // root is set on its own because the list names only the other loggers.
    std::unique_ptr<std::vector<Port::StringBase<char>>> names(
        Tesu::DebugMessengerFactory::GetActiveLoggers());
    for (const auto& name : *names)
        Tesu::DebugMessengerFactory::GetLogger(name)->SetLevel(Tesu::DebugMessenger::DEBUG_INHERIT);
}

}  // namespace tesutest
