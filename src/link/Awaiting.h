#pragma once
// What the program waits for from the test set: one reply at a time. A device command says
// which reply it expects; the reply (or the end of the wait) puts the state back to Nothing.

namespace lx {

enum class Awaiting {
    Nothing,               // no command outstanding; a reply that comes anyway is dropped
    Identification,        // the answer to "VER", sent when the port has been opened
    Results,               // the result dump, the answer to "RESULTS TAB"
    Thresholds,            // the threshold dump, the answer to "DUMP"
    EraseAcknowledgement,  // the answer to "RESULTS ERASE"
    Waveform,              // a TDR capture, the answer to "press f4" (debug mode)
};

// True while the other device commands must wait: the result dump, the threshold dump and
// the erase acknowledgement change what the program or the set holds, so they are never
// interrupted. The identification and the waveform are replaced by the next command.
constexpr bool blocksCommands(Awaiting a)
{
    return a == Awaiting::Results || a == Awaiting::Thresholds || a == Awaiting::EraseAcknowledgement;
}

}  // namespace lx
