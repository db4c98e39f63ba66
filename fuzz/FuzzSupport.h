// Shared by the libFuzzer harnesses: a property check that stops the run, a private temporary
// directory, a capture of the dispatched messages, and the line splitting of the layer's line
// reader written out plainly, the reference the harnesses compare with.
#ifndef TESU_FUZZ_SUPPORT_H
#define TESU_FUZZ_SUPPORT_H

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Port_Msg.h"

// Stops the run when a property does not hold; libFuzzer then keeps the input as a crash.
#define FUZZ_CHECK(c)                                                                      \
    ((c) ? (void)0                                                                         \
         : (std::fprintf(stderr, "property failed: %s (%s:%d)\n", #c, __FILE__, __LINE__), \
            __builtin_trap()))

namespace fuzzsupport {

// A directory of this process under the system's temporary directory, removed at exit (links
// in it removed, never followed).
inline const std::string& TempDirectory() {
    static struct Directory {
        std::string path = std::filesystem::temp_directory_path() / "tesu-fuzz-XXXXXX";
        Directory() { FUZZ_CHECK(::mkdtemp(&path[0]) != nullptr); }
        ~Directory() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } directory;
    return directory.path;
}

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    FUZZ_CHECK(out.write(content.data(), static_cast<std::streamsize>(content.size())).flush());
}

// Every message dispatched while it lives, as a message stream writes them.
class MessageCapture {
  public:
    MessageCapture() : manager_("fuzz capture") {
        manager_.addMsgStream(out_);
        Port_MsgDispatcher::addMsgMan(&manager_);
    }
    ~MessageCapture() {
        Port_MsgDispatcher::removeMsgMan(&manager_);
        manager_.removeMsgStream(out_);
    }
    std::string Text() const { return out_.str(); }

  private:
    std::ostringstream out_;
    Port_MsgStream manager_;
};

// The lines as the layer's reader gives them: split at "\n", the "\r" before a "\n" dropped,
// no line after a final line break.
inline std::vector<std::string> ReaderLines(const std::string& content) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < content.size();) {
        const std::size_t end = std::min(content.find('\n', at), content.size());
        lines.push_back(content.substr(at, end - at));
        if (end < content.size() && !lines.back().empty() && lines.back().back() == '\r') {
            lines.back().pop_back();
        }
        at = end + 1;
    }
    return lines;
}

}  // namespace fuzzsupport

#endif
