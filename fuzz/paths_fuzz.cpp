// Path texts: the input is a base text and a path text, worked on from inside a small tree
// (directories, a file, a link to a directory, a link to itself). Properties: Port::FileName
// gives its text back, a head ending in a separator, a native text of the same length without
// "\", and an absolute form that is normalised and idempotent; the five path operations agree:
// a separator is added at most once and only a "/", the absolute path is the normalised form
// with a separator added at most, the directory ends in a separator and begins the absolute
// path, and the relative path is the absolute one or "./" and what follows the base directory.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include "FuzzSupport.h"
#include "Port_FileName.h"
#include "Tesu_Utilities.h"

namespace {

using Text = Port::StringBase<char>;
using Tesu::Utilities;

bool Starts(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}
bool Ends(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
// "/" first, no "//", "/./", "/../" or "\", no "/." or "/.." last, and "/" last only as the root.
bool IsNormalised(const std::string& p) {
    return Starts(p, "/") && p.find("//") == p.npos && p.find("/./") == p.npos &&
           p.find("/../") == p.npos && p.find('\\') == p.npos && !Ends(p, "/.") &&
           !Ends(p, "/..") && (p == "/" || !Ends(p, "/"));
}
std::string Unterminated(const std::string& p) {
    return p.size() > 1 && Ends(p, "/") ? p.substr(0, p.size() - 1) : p;
}
std::string Absolute(const std::string& text) {
    return Port::FileName(Text(text)).GetAbsolutePath(false).str();
}

void Check(const std::string& base, const std::string& text) {
    const Port::FileName name{Text(text)};
    const std::string head = name.GetHead().str(), absolute = Absolute(text);
    FUZZ_CHECK(name.GetText().str() == text && head + name.GetTail().str() == text);
    FUZZ_CHECK(head.empty() || Port::FileName::IsSeparator(head.back()));
    const std::string native = name.MakeNative().str();
    FUZZ_CHECK(native.size() == text.size() && native.find('\\') == std::string::npos);
    FUZZ_CHECK(IsNormalised(absolute) && Absolute(absolute) == absolute);
    const std::string absoluteHead = name.GetHead(false, true).str();
    FUZZ_CHECK(Ends(absoluteHead, "/") && Starts(absolute, absoluteHead));

    const Text path(text);
    const bool terminated = Utilities::IsTerminatedWithPathSeparator(path);
    FUZZ_CHECK(terminated == (!text.empty() && Port::FileName::IsSeparator(text.back())));
    const std::string withSeparator = Utilities::TerminateWithPathSeparator(path).str();
    FUZZ_CHECK(withSeparator == text ||
               (!text.empty() && !terminated && withSeparator == text + "/"));
    const std::string full = Utilities::GetAbsolutePath(path).str();
    const std::string directory = Utilities::GetAbsoluteDirectory(path).str();
    const std::string relative = Utilities::MakeRelativePath(Text(base), path).str();
    if (text.empty()) {
        FUZZ_CHECK(full.empty() && directory.empty() && relative.empty());
        return;
    }
    FUZZ_CHECK(full == absolute || full == absolute + "/");
    FUZZ_CHECK(Unterminated(Utilities::GetAbsolutePath(Text(full)).str()) == absolute);
    // A directory is its own; anything else gives the head of its absolute path.
    FUZZ_CHECK(Ends(directory, "/") && IsNormalised(Unterminated(directory)));
    FUZZ_CHECK(directory == (Ends(full, "/") ? full : full.substr(0, full.rfind('/') + 1)));
    const std::string baseDirectory = Utilities::GetAbsoluteDirectory(Text(base)).str();
    FUZZ_CHECK(relative == full ? baseDirectory.empty() || !Starts(full, baseDirectory)
                                : Starts(relative, "./") && !baseDirectory.empty() &&
                                      baseDirectory + relative.substr(2) == full);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string tree = [] {
        const std::string root = fuzzsupport::TempDirectory() + "/tree";
        std::filesystem::create_directories(root + "/a/b");
        fuzzsupport::WriteFile(root + "/a/f", "");
        fuzzsupport::WriteFile(root + "/f", "");
        std::filesystem::create_directory_symlink("a", root + "/l");
        std::filesystem::create_symlink("loop", root + "/loop");
        return root;
    }();
    // Entered for each input and left again, so that libFuzzer's relative names keep their meaning.
    const std::filesystem::path back = std::filesystem::current_path();
    FUZZ_CHECK(::chdir(tree.c_str()) == 0);
    FuzzedDataProvider in(data, size);
    const std::string base = in.ConsumeRandomLengthString(256);
    Check(base, in.ConsumeRemainingBytesAsString());
    FUZZ_CHECK(::chdir(back.c_str()) == 0);
    return 0;
}
