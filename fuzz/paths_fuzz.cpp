// Path texts: a base and a path text, inside a small tree (directories, files, links to a
// directory and to itself). Properties: Port::FileName gives its text back, a head ending in a
// separator, a native text as long without "\", an absolute form normalised and idempotent; the
// path operations add at most one "/", give that absolute path with at most a "/" added, its
// head or itself as the directory, and a relative path that is it or "./" after the base's.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include "FuzzSupport.h"
#include "Port_FileName.h"
#include "Tesu_Utilities.h"

using Text = Port::StringBase<char>;
using Tesu::Utilities;

static bool Ends(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
static std::string Absolute(const std::string& text) {
    return Port::FileName(Text(text)).GetAbsolutePath(false).str();
}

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
    const std::string base = in.ConsumeRandomLengthString(256),
                      text = in.ConsumeRemainingBytesAsString();
    const Port::FileName name{Text(text)};
    const std::string head = name.GetHead().str(), absolute = Absolute(text),
                      native = name.MakeNative().str();
    FUZZ_CHECK(name.GetText().str() == text && head + name.GetTail().str() == text);
    FUZZ_CHECK(head.empty() || Port::FileName::IsSeparator(head.back()));
    FUZZ_CHECK(native.size() == text.size() && native.find('\\') == std::string::npos);
    // Normalised: "/" first, no "//", "/./", "/../" or "\", no "/." or "/.." last, and "/" last
    // only as the root.
    const std::string p = absolute + "/";
    FUZZ_CHECK(p[0] == '/' && (p == "//" || p.find("//") == p.npos) && p.find("/./") == p.npos &&
               p.find("/../") == p.npos && p.find('\\') == p.npos);
    FUZZ_CHECK(Absolute(absolute) == absolute);
    const std::string absoluteHead = name.GetHead(false, true).str();
    FUZZ_CHECK(Ends(absoluteHead, "/") && absolute.rfind(absoluteHead, 0) == 0);

    const bool terminated = Utilities::IsTerminatedWithPathSeparator(Text(text));
    FUZZ_CHECK(terminated == (!text.empty() && Port::FileName::IsSeparator(text.back())));
    const std::string withSeparator = Utilities::TerminateWithPathSeparator(Text(text)).str();
    FUZZ_CHECK(withSeparator == text ||
               (!text.empty() && !terminated && withSeparator == text + "/"));
    const std::string full = Utilities::GetAbsolutePath(Text(text)).str(),
                      again = Utilities::GetAbsolutePath(Text(full)).str();
    const std::string directory = Utilities::GetAbsoluteDirectory(Text(text)).str();
    const std::string relative = Utilities::MakeRelativePath(Text(base), Text(text)).str();
    const std::string baseDirectory = Utilities::GetAbsoluteDirectory(Text(base)).str();
    FUZZ_CHECK(text.empty() ? full.empty() && directory.empty() && relative.empty()
                            : (full == absolute || full == absolute + "/") &&
                                  (again == absolute || again == absolute + "/"));
    // A directory is its own; anything else gives the head of its absolute path.
    FUZZ_CHECK(text.empty() ||
               directory == (Ends(full, "/") ? full : full.substr(0, full.rfind('/') + 1)));
    FUZZ_CHECK(text.empty() ||
               (relative == full ? baseDirectory.empty() || full.rfind(baseDirectory, 0) != 0
                                 : relative.rfind("./", 0) == 0 && !baseDirectory.empty() &&
                                       baseDirectory + relative.substr(2) == full));
    FUZZ_CHECK(::chdir(back.c_str()) == 0);
    return 0;
}
