// The working directory guard: change, revert, nesting, Reconfirm, and every trace and error
// it writes, on a real tree in a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "TestPlatform.h"
#include "TestSupport.h"
#include "Tesu_DebugMessenger.h"
#include "Tesu_MsgMan.h"
#include "Tesu_SetWorkingDirectory.h"

namespace {

namespace fs = std::filesystem;
using Guard = Tesu::SetWorkingDirectory;

// Prefixes of the expected trace lines: the debug lines come from the logger "utilities", the
// errors from tesutil. In each line the prefix is followed by a space and the directory, as said()
// builds it.
const std::string kSet = "DEBUG[utilities] - Current working directory set to";
const std::string kReverted = "DEBUG[utilities] - Current working directory reverted to";
const std::string kFrom = "DEBUG[utilities] - Reconfirming current working directory from";
const std::string kNoSet = "ERROR:tesutil - Unable to set working directory to";
const std::string kNoReset = "ERROR:tesutil - Unable to reset working directory to";
const std::string kNoRevert = "ERROR:tesutil - Unable to revert working directory to";
// A message naming a directory as the guard keeps it: with a trailing separator.
std::string said(const std::string& text, const std::string& dir) {
    // For example, said(kSet, d) is kSet, a space, tesutest::Native(d + "/") and a newline. Every
    // expected trace in these tests is a concatenation of such lines.
    return text + " " + tesutest::Native(dir + "/") + "\n";
}

// Starts every test in <temp>/start with the logger "utilities" at verbose level.
class WorkingDirectoryTest : public ::testing::Test {
  protected:
    // t is the canonical form of the temporary path, so it can be compared with
    // fs::current_path(), which resolves links. The constructor body moves into start, so every
    // guard here is measured against start.
    WorkingDirectoryTest()
        : t(fs::canonical(temp.path()).string()), start(t + "/start"), d(t + "/d") {
        fs::create_directory(start);
        fs::create_directory(d);
        fs::current_path(start);
        Tesu::DebugMessengerFactory::GetLogger("utilities")
            ->SetLevel(Tesu::DebugMessenger::DEBUG_VERBOSE);
    }
    static std::string cwd() { return fs::current_path().string(); }

    // Members are constructed in declaration order. restorer and levels therefore exist before the
    // constructor body changes the directory and the logger level. temp must come before t,
    // because t's initializer reads temp.path().
    tesutest::WorkingDirectoryRestorer restorer;
    tesutest::LoggerLevelsReset levels;
    tesutest::TempDir temp;
    const std::string t, start, d;
    tesutest::MessageCapture capture;
};

TEST_F(WorkingDirectoryTest, ChangesForItsLifetimeAndBackAndNests) {
    // Either separator, relative or absolute; a file or a missing name means its directory.
    temp.write("d/file.txt", "");
    // There are five spellings that must all land in d: absolute, backslashes with a trailing
    // separator, relative to start, a file inside d, and a missing name inside d. Each must write
    // exactly one set line and one revert line.
    for (const std::string& arg :
         {d, t + "\\d\\", std::string("../d"), d + "/file.txt", d + "/none"}) {
        // The capture is cleared so that each spelling's trace is compared on its own.
        capture.clear();
        {
            Guard guard(arg);
            EXPECT_EQ(cwd(), tesutest::Native(d)) << arg;
        }
        EXPECT_EQ(cwd(), tesutest::Native(start));
        EXPECT_EQ(capture.text(), said(kSet, d) + said(kReverted, start)) << arg;
    }
    capture.clear();
    // The directory name holds a space and printf-style specifiers. The expected trace shows it
    // written unchanged.
    const std::string inner = temp.mkdir("d/a b %s%n");
    {
        // With nesting, the inner guard reverts to d, where the outer one put it, and only the
        // outer guard returns to start.
        Guard outer(d);
        { Guard guard(inner); }
        EXPECT_EQ(cwd(), tesutest::Native(d));
    }
    EXPECT_EQ(capture.text(),
              said(kSet, d) + said(kSet, inner) + said(kReverted, d) + said(kReverted, start));
}

TEST_F(WorkingDirectoryTest, MissingTargetIsReportedAndTheGuardStillReverts) {
    {
        // The missing leaf names its directory t/none, which is missing too. The set fails with
        // kNoSet, the directory stays at start, and Reconfirm from start retries and writes kFrom
        // and then kNoReset.
        Guard guard(t + "/none/missing");
        EXPECT_EQ(cwd(), tesutest::Native(start));
        guard.Reconfirm();
    }
    EXPECT_EQ(cwd(), tesutest::Native(start));
    EXPECT_EQ(capture.text(), said(kNoSet, t + "/none") + said(kFrom, start) +
                                  said(kNoReset, t + "/none") + said(kReverted, start));
}

TEST_F(WorkingDirectoryTest, ReconfirmReturnsWhenMovedAwayAndAVanishedPreviousIsReported) {
    {
        Guard guard(d);
        // Reconfirm while already in d writes nothing; the trace holds only one kFrom line.
        guard.Reconfirm();
        fs::current_path(t);
        guard.Reconfirm();
        EXPECT_EQ(cwd(), tesutest::Native(d));
        // Removing start makes the revert fail. The guard writes kNoRevert and the directory stays
        // in d.
        fs::remove(start);
    }
    EXPECT_EQ(cwd(), tesutest::Native(d));
    EXPECT_EQ(capture.text(), said(kSet, d) + said(kFrom, t) + said(kNoRevert, start));
}

// A stream buffer that fails every write once armed.
struct FailingBuffer : std::streambuf {
    bool armed = false;
    // The buffer has no put area, so each character reaches overflow. Returning c reports success,
    // and throwing once armed makes the ostream set badbit.
    int_type overflow(int_type c) override {
        if (armed) {
            throw std::runtime_error("device full");
        }
        return c;
    }
};

TEST_F(WorkingDirectoryTest, FailureWhileRevertingIsReportedAndNeverEscapes) {
    FailingBuffer buffer;
    std::ostream failing(&buffer);
    // Because badbit is enabled, the exception is rethrown out of the write into the message
    // manager.
    failing.exceptions(std::ios::badbit);
    std::ostringstream record;
    Tesu::MsgMan manager(Tesu::MsgMan::DIAG_SILENT);
    manager.addMsgStream(record);
    manager.addMsgStream(failing);
    {
        Guard guard(d);
        // The buffer is armed after construction, so the set line is written and only the revert's
        // output throws.
        buffer.armed = true;
    }
    // failing is detached before the checks, so no later message reaches the throwing stream.
    manager.removeMsgStream(failing);
    EXPECT_EQ(cwd(), tesutest::Native(start));
    // record still holds the revert line plus an error about the exception. The guard reports it
    // instead of letting it out of its destructor, and the directory is back at start.
    EXPECT_EQ(record.str(),
              said(kSet, d) + said(kReverted, start) +
                  said("ERROR:tesutil - Exception while reverting working directory to", start));
}

}  // namespace
