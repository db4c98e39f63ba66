// File lists: the input is a list's content. Before reading, some of the members it names are
// made (as files or directories, as the input chooses) in a fresh directory beside the list.
// Properties: the members returned are exactly the cleaned texts of the lines whose member
// exists, in order; every other member gives one warning and nothing else is issued; the file
// names are the list's directory followed by those texts.
#include <sys/stat.h>

#include <cstdint>

#include "FuzzSupport.h"
#include "Port_FileName.h"
#include "Tesu_Utilities.h"

namespace {

namespace fs = std::filesystem;

// The member a line names, cleaned as a reader of the format expects: the comment cut off, tabs
// made blanks, blanks trimmed, "\" made "/" and runs of "/" collapsed; empty for none.
std::string CleanMember(std::string line) {
    line = line.substr(0, line.find('#'));
    std::replace(line.begin(), line.end(), '\t', ' ');
    std::replace(line.begin(), line.end(), '\\', '/');
    const std::size_t first = line.find_first_not_of(' ');
    std::string member;
    for (std::size_t i = first; first != std::string::npos && i <= line.find_last_not_of(' ');
         ++i) {
        if (line[i] != '/' || member.empty() || member.back() != '/') {
            member += line[i];
        }
    }
    return member;
}

// Makes `member` under `directory` when it stays inside; failures leave it missing.
void Make(const std::string& directory, const std::string& member, bool asDirectory) {
    if (member.size() > 200 || member[0] == '/' || member.find('\0') != std::string::npos ||
        ("/" + member + "/").find("/../") != std::string::npos) {
        return;
    }
    const fs::path path = directory + "/" + member;
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    if (asDirectory || member.back() == '/') {
        fs::create_directory(path, ignored);
    } else {
        std::ofstream{path};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string directory = fuzzsupport::TempDirectory() + "/run";
    fs::remove_all(directory);
    fs::create_directory(directory);
    const std::string list = directory + "/files.lst";
    fuzzsupport::WriteFile(list, input);

    std::vector<std::string> members;  // two bits of the input per member, in turn, say which
    for (const std::string& line : fuzzsupport::ReaderLines(input)) {
        const std::string member = CleanMember(line);
        const std::size_t bit = members.size();
        const unsigned choice =
            member.empty() ? 0 : (data[(bit / 4) % size] >> (2 * (bit % 4))) & 3u;
        if (choice != 0) {
            Make(directory, member, choice == 3);
        }
        if (!member.empty()) {
            members.push_back(member);
        }
    }
    std::vector<std::string> expected;
    std::size_t missing = 0;
    for (const std::string& member : members) {
        struct stat info;
        const bool exists = member.find('\0') == std::string::npos &&
                            ::stat((directory + "/" + member).c_str(), &info) == 0;
        exists ? expected.push_back(member) : void(++missing);
    }

    fuzzsupport::MessageCapture capture;
    const Port::FileName listName{Port::StringBase<char>(list)};
    std::vector<std::string> strings;
    for (const auto& member : Tesu::Utilities::GetFileListFileStrings(listName)) {
        strings.push_back(member.str());
    }
    FUZZ_CHECK(strings == expected);
    // One warning a line, naming an absolute path (a member's text holds no "\n").
    std::istringstream messages(capture.Text());
    for (std::string line; std::getline(messages, line); --missing) {
        FUZZ_CHECK(missing > 0 &&
                   line.rfind("WARNING:tesutil - Missing file list member /", 0) == 0);
    }
    FUZZ_CHECK(missing == 0);
    std::size_t i = 0;
    for (const auto& name : Tesu::Utilities::GetFileListFileNames(listName)) {
        FUZZ_CHECK(i < expected.size() && name.GetText().str() == directory + "/" + expected[i++]);
    }
    FUZZ_CHECK(i == expected.size());
    return 0;
}
