// The cores update level: the input is "IPupdate.log" in a root given as it is, with a trailing
// separator, or after a root without a log. Properties: 3 and the report "Cores Update # " and
// all after the first tag of the first line holding one, or 4 and the report untouched; silent.
#include <cstdint>

#include "FuzzSupport.h"
#include "Port_PathList.h"
#include "Tesu_IPUpdateInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string root = fuzzsupport::TempDirectory() + "/root", empty = root + "/empty";
    std::filesystem::create_directories(empty);
    fuzzsupport::WriteFile(root + "/IPupdate.log", input);
    const std::vector<std::string> forms[] = {{root}, {root + "/"}, {empty, root}};
    Port::PathList roots;
    for (const std::string& each : forms[size > 0 ? data[0] % 3 : 0]) {
        roots.Append(Port::StringBase<char>(each));
    }
    Port::QuarnelPath::SetRoots(roots);
    const std::size_t tag = input.find("cores_level=");
    fuzzsupport::MessageCapture capture;
    Port::StringBase<char> report("untouched");
    FUZZ_CHECK(Tesu::IPUpdateInfo::GetCoresLevel(report) == (tag == std::string::npos ? 4u : 3u));
    FUZZ_CHECK(
        report.str() ==
        (tag == std::string::npos
             ? "untouched"
             : "Cores Update # " + fuzzsupport::ReaderLines(input.substr(tag))[0].substr(12)));
    FUZZ_CHECK(capture.out.str().empty());
    Port::QuarnelPath::Reset();
    return 0;
}
