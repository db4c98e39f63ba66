// Uses the installed library through its installed headers: a checksum, the application name
// and a message through a message manager. Prints "consumer: OK" when each is as promised.
#include <iostream>
#include <sstream>

#include "Port_Msg.h"
#include "Tesu_MsgMan.h"
#include "Tesu_Utilities.h"

int main() {
    Port::StringBase<char> checksum;
    Tesu::Utilities::CalculateChecksum("1234\n# a comment\n56789\n", checksum);
    std::ostringstream captured;
    {
        Tesu::MsgMan messages(Tesu::MsgMan::DIAG_SILENT);
        messages.addMsgStream(captured);
        Port_MsgManData::createObject("consumer", "main.cpp", __LINE__, "1")
            .issueWarning("in use\n");
        messages.removeMsgStream(captured);
    }
    const bool good = checksum.str() == "cbf43926" &&
                      captured.str() == "WARNING:consumer - in use\n" &&
                      Tesu::Utilities::ApplicationName().str() == "Quarnel Tessel";
    std::cout << "consumer: " << (good ? "OK" : "FAILED") << '\n';
    return good ? 0 : 1;
}
