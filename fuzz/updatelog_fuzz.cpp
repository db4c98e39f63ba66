// The cores update level: the input is the content of "IPupdate.log" in an installation root
// (given as it is, with a trailing separator, or after a root that holds no log, as the first
// byte says). Properties: the result is 3 with the report "Cores Update # " and everything after
// the first tag of the first line that holds one, or 4 with the report untouched; no message.
#include <cstdint>

#include "FuzzSupport.h"
#include "Port_PathList.h"
#include "Tesu_IPUpdateInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string root = fuzzsupport::TempDirectory() + "/root", empty = root + "/empty";
    std::filesystem::create_directories(empty);
    fuzzsupport::WriteFile(root + "/IPupdate.log", input);
    Port::PathList roots;
    const unsigned form = size > 0 ? data[0] % 3 : 0;
    if (form == 2) {
        roots.Append(Port::StringBase<char>(empty));
    }
    roots.Append(Port::StringBase<char>(form == 1 ? root + "/" : root));
    Port::QuarnelPath::SetRoots(roots);

    std::string expected = "untouched";
    for (const std::string& line : fuzzsupport::ReaderLines(input)) {
        if (line.find("cores_level=") != std::string::npos) {
            expected = "Cores Update # " + line.substr(line.find("cores_level=") + 12);
            break;
        }
    }
    fuzzsupport::MessageCapture capture;
    Port::StringBase<char> report("untouched");
    FUZZ_CHECK(Tesu::IPUpdateInfo::GetCoresLevel(report) == (expected == "untouched" ? 4u : 3u));
    FUZZ_CHECK(report.str() == expected && capture.Text().empty());
    Port::QuarnelPath::Reset();
    return 0;
}
