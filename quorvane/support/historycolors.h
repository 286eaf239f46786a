#pragma once

#include <cstdint>

// The colours of the history log's entries (Windows colour values
// 0x00BBGGRR), for every part of the program that writes to it. A header of
// constants only: the copy engine's core uses it without linking the support
// library.
namespace modQuorvane {

inline constexpr std::uint32_t HeadingColor = 0x400000;  // dark blue, bold: headings
inline constexpr std::uint32_t OutputColor = 0x404040;   // dark grey: command output, notes
inline constexpr std::uint32_t ErrorColor = 0xAC;        // dark red, bold: errors
inline constexpr std::uint32_t PlainColor = 0x000000;    // black: plain results
inline constexpr std::uint32_t OutlineColor = 0x800000;  // navy: the banner and the folder outlines

}  // namespace modQuorvane
