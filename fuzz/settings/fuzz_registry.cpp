// The registry file parser on arbitrary bytes: parsing never fails or reads
// out of bounds, and writing the parsed document back and parsing it again
// gives the same values and the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  mossvale::RegistryDocument doc = mossvale::RegistryDocument::parse(text);
  (void)doc.find_value("HKEY_CURRENT_USER\\Software\\QUILLFEN Studio\\Mossvale 3D Screensaver",
                       "ShowFPS");
  doc.set_value("HKEY_CURRENT_USER\\Software\\QUILLFEN Studio\\Mossvale 3D Screensaver",
                {"ShowFPS", mossvale::kRegDword, {2, 0, 0, 0}});
  const std::string once = doc.serialise();
  const mossvale::RegistryDocument again = mossvale::RegistryDocument::parse(once);
  for (const std::string& key : doc.key_names()) {
    if (!again.has_key(key)) std::abort();
  }
  const mossvale::RegistryValue* v = again.find_value(
      "HKEY_CURRENT_USER\\Software\\QUILLFEN Studio\\Mossvale 3D Screensaver", "ShowFPS");
  if (v == nullptr || v->type != mossvale::kRegDword || v->data.size() != 4 || v->data[0] != 2) {
    std::abort();
  }
  const std::string twice = again.serialise();
  if (mossvale::RegistryDocument::parse(twice).serialise() != twice) std::abort();
  return 0;
}
