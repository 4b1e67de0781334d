#pragma once
// Values of PresentParameters::full_screen_presentation_interval: the
// default and ONE wait for the display's refresh; IMMEDIATE presents at once.
#include <cstdint>

namespace mossvale {

constexpr std::uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr std::uint32_t D3DPRESENT_INTERVAL_ONE = 1;
constexpr std::uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

}  // namespace mossvale
