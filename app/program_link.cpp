/*
 * Defines the single link and references into its members, which hold no copies.
 */
#include "app/program_link.h"

ControllerLink ProgramLink;
SerialPort& PortHandle = ProgramLink.port;
ReplyBytes& ReplyBuffer = ProgramLink.replyBuffer;
std::size_t& ReplyLength = ProgramLink.replyLength;

void ResetProgramLink() {
    ProgramLink.Reset();
}
