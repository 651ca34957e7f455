#pragma once
// The program's reversible string scrambler, as stored passwords of older
// installations, the database key and two stored addresses use it.
#include <cstdint>
#include <string>
#include <string_view>

namespace shop {

// The fixed byte: build setting ScrambleByte (a decimal 0-255, "23" by
// default). A setting that is no such number falls back to 23, so both
// programs still agree.
uint8_t ScrambleByte();

// Each UTF-16 code unit of the text keeps only its low byte, XORed with the
// fixed byte; the result is the character with that code (U+0000-U+00FF),
// one per code unit, written as UTF-8. Its own inverse for texts below U+0100;
// above that the high byte is lost.
std::string ShowStr(std::string_view utf8);
// The same with a given byte.
std::string ShowStrWith(std::string_view utf8, uint8_t key);

}  // namespace shop
