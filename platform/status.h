#pragma once
// 32-bit status codes: negative means failure. The values are the ones the
// Windows platform uses (HRESULT), so codes read the same everywhere.
#include <cstdint>

namespace mossvale {

using Status = std::int32_t;

constexpr Status S_OK = 0;
constexpr Status S_FALSE = 1;
constexpr Status E_FAIL = static_cast<Status>(0x80004005u);
constexpr Status E_INVALIDARG = static_cast<Status>(0x80070057u);
constexpr Status E_OUTOFMEMORY = static_cast<Status>(0x8007000Eu);
constexpr Status E_NOTIMPL = static_cast<Status>(0x80004001u);

constexpr bool succeeded(Status s) { return s >= 0; }
constexpr bool failed(Status s) { return s < 0; }

}  // namespace mossvale
