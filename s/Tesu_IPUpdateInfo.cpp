#include "Tesu_IPUpdateInfo.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "Port_File.h"
#include "Port_FileName.h"
#include "Port_Init.h"
#include "Port_Msg.h"
#include "Port_PathList.h"
#include "Port_String.h"

TESU_MODULE_PORTABILITY_INIT("Tesu_IPUpdateInfo")

namespace Tesu {

const Port::StringBase<char> IPUpdateInfo::CORES_LEVEL_TAG("cores_level=");

namespace {

// The update log's name, directly in an installation root.
constexpr const char* kLogName = "IPupdate.log";
// The text that the level follows in the report.
constexpr const char* kReportPrefix = "Cores Update # ";
// The longest level text reported; the rest of a longer level line is left out.
constexpr std::size_t kLongestLevel = 1024 * 1024;
// The size of the pieces lines are read in.
constexpr std::size_t kLinePiece = 64 * 1024;

// Results of the three operations.
constexpr unsigned int kLogFound = 0;
constexpr unsigned int kNoLog = 1;
constexpr unsigned int kLogNotOpened = 2;
constexpr unsigned int kTagFound = 3;
constexpr unsigned int kTagAbsent = 4;

}  // namespace

unsigned int IPUpdateInfo::GetCoresLevel(Port::StringBase<char>& report) {
    Port::StringBase<char> location;
    const unsigned int found = GetIPUpdateLogLocation(location);
    if (found != kLogFound) {
        return found;
    }

    // Closed on every way out, an exception of the layer included; a failed close changes
    // nothing that was read, so it is not reported.
    const std::unique_ptr<Port::Stream, bool (*)(Port::Stream*)> stream(
        Port::File::open(location, Port::File::READ, true), &Port::File::close);
    if (!stream) {
        Port_MsgManData::createObject("tesutil", "../s/Tesu_IPUpdateInfo", __LINE__,
                                      "$Revision: 1.8 $")
            .issueError("Couldn't open %s for reading.\n", location.GetText());
        return kLogNotOpened;
    }

    // Lines are read a piece at a time, so that a line of any length costs a bounded amount:
    // the tag is looked for in each piece together with the end of the piece before, and the
    // level text is kept up to kLongestLevel characters.
    unsigned int result = kTagAbsent;
    Port::StringBase<char> window;  // the tail of the line's last piece, then the next piece
    Port::StringBase<char> piece;
    Port::StringBase<char> level;
    bool more = false;
    while (result != kTagFound && !stream->geteof()) {
        window.Empty();
        do {
            stream->readline(piece, kLinePiece, more);
            window.Append(piece);
            result = ReadCoreLevelFromLine(window, level);
            const std::size_t keep = std::min(window.GetLength(), CORES_LEVEL_TAG.GetLength() - 1);
            window.Assign(window.GetText() + window.GetLength() - keep, keep);
        } while (result != kTagFound && more);
    }
    while (result == kTagFound && more && level.GetLength() < kLongestLevel) {
        stream->readline(piece, kLongestLevel - level.GetLength(), more);
        level.Append(piece);
    }
    if (result == kTagFound) {
        report.Assign(kReportPrefix);
        report.Append(level.GetText(), std::min(level.GetLength(), kLongestLevel));
    }
    return result;
}

unsigned int IPUpdateInfo::GetIPUpdateLogLocation(Port::StringBase<char>& location) {
    const Port::PathList& roots = Port::QuarnelPath::GetInstance();
    for (Port::PathListIterator root = roots.begin(); root != roots.end(); root++) {
        // The separator is appended even when the root already ends in one.
        location.Assign(*root, false);
        location.Append(1, Port::FileName::GetPathSeparator());
        location.Append(kLogName);
        if (Port::File::canread(location)) {
            return kLogFound;
        }
    }
    return kNoLog;
}

unsigned int IPUpdateInfo::ReadCoreLevelFromLine(Port::StringBase<char>& line,
                                                 Port::StringBase<char>& level) {
    const std::size_t tag = line.GetIndexOfString(CORES_LEVEL_TAG, Port::COMPARE_EXACT);
    if (tag == Port::NPOS) {
        return kTagAbsent;
    }
    // Everything after the tag to the end of the line, unchanged; empty when the tag ends it.
    level.Assign(line.Extract(Port_Range{tag + CORES_LEVEL_TAG.GetLength(), line.GetLength()}),
                 false);
    return kTagFound;
}

}  // namespace Tesu
