#pragma once
// An ECMA-130 sector check that shares nothing with the encoder: the EDC by bit-serial division
// and the P/Q codes by their syndromes, with a bitwise field product.

#include <cstddef>
#include <cstdint>
#include <string>

namespace voluminar::test {

// The EDC of count bytes (x^32+x^31+x^16+x^15+x^4+x^3+x+1, bits taken least significant first).
uint32_t Ecma130Edc(const uint8_t* data, size_t count);

// Empty when every P column and Q diagonal of bytes 12..2351 (as they stand) is a codeword;
// otherwise names the first that is not.
std::string CheckEccSyndromes(const uint8_t* sector);

// Empty for a valid Mode 1 or Mode 2 Form 1 sector of 2352 bytes: sync, EDC, the zero bytes of
// Mode 1, the sub-header copies of Form 1, and the parity (over a zero header for Form 1).
// Otherwise describes the first fault found.
std::string CheckRawSector(const uint8_t* sector);

}  // namespace voluminar::test
