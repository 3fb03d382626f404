/*
 * Moves a module by an unsigned difference, so that a move downwards wraps.
 */
#include "decode/Decodesrcarrayunit.h"

void TDecodeSrc::MoveTo(int address) {
    const uint32_t delta = static_cast<uint32_t>(address) - static_cast<uint32_t>(StartAddress);
    Arrays.MoveBy(delta);
    StartAddress = address;
}
