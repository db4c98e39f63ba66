// File lists: the input is a list's content; two bits of it per member, in turn, make the member
// beside the list first (a file or a directory) or not. Properties: the members are exactly the
// cleaned texts of the lines whose member exists, in order; every other member gives a warning
// and nothing else is issued; the names are the list's directory followed by those texts.
#include <cstdint>

#include "FuzzSupport.h"
#include "Port_FileName.h"
#include "Tesu_Utilities.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string directory = fuzzsupport::TempDirectory() + "/run/",
                      list = directory + "files.lst";
    fs::remove_all(directory);
    fs::create_directory(directory);
    fuzzsupport::WriteFile(list, input);
    std::vector<std::string> members, expected, missed, strings, names;
    std::error_code ignored;
    for (std::string member : fuzzsupport::ReaderLines(input)) {
        // The comment cut off, tabs made blanks, blanks trimmed, "\" made "/", runs of "/" one.
        member.erase(std::min(member.find('#'), member.size()));
        std::replace(member.begin(), member.end(), '\t', ' ');
        std::replace(member.begin(), member.end(), '\\', '/');
        member.erase(member.find_last_not_of(' ') + 1);
        member.erase(0, member.find_first_not_of(' '));
        member.erase(std::unique(member.begin(), member.end(),
                                 [](char a, char b) { return a == '/' && b == '/'; }),
                     member.end());
        const unsigned choice =
            (data[(members.size() / 4) % size] >> (2 * (members.size() % 4))) & 3u;
        if (member.empty())
            continue;
        // Only inside the directory; a failure leaves the member missing.
        if (choice != 0 && member[0] != '/' &&
            ("/" + member + "/").find("/../") == std::string::npos) {
            fs::create_directories(fs::path(directory + member).parent_path(), ignored);
            choice == 3 || member.back() == '/'
                ? void(fs::create_directory(directory + member, ignored))
                : void(std::ofstream(directory + member, std::ios::app));
        }
        members.push_back(member);
    }
    for (const std::string& member : members) {
        const bool exists =
            member.find('\0') == std::string::npos && fs::exists(directory + member, ignored);
        (exists ? expected : missed).push_back(member);
    }

    tesutest::MessageCapture capture;
    const Port::FileName listName{Port::StringBase<char>(list)};
    for (const auto& member : Tesu::Utilities::GetFileListFileStrings(listName))
        strings.push_back(member.str());
    // One warning a line, naming an absolute path (a member's text holds no "\n").
    std::istringstream messages(capture.text());
    std::size_t warnings = 0;
    for (std::string line; std::getline(messages, line); ++warnings)
        FUZZ_CHECK(line.rfind("WARNING:tesutil - Missing file list member /", 0) == 0);
    FUZZ_CHECK(strings == expected && warnings == missed.size());
    for (const auto& name : Tesu::Utilities::GetFileListFileNames(listName))
        names.push_back(name.GetText().str());
    for (std::string& member : expected)
        member.insert(0, directory);
    FUZZ_CHECK(names == expected);
    return 0;
}
