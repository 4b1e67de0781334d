// Fuzz target: any bytes as an archive. The first and the last entry names the
// block walk finds are requested (with the asset password, and the first also
// without one), and a name that is not there, so the decoder, the cipher and
// the solid re-decoding all see damaged input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "assets/rar_headers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mossvale;
  if (size > 0xFFFFFFFFu) return 0;
  MemoryFile file{data, std::uint32_t(size), 0};

  std::vector<std::string> names;
  rar::MainHeader main;
  if (rar::read_main_header(file, main)) {
    file.position += main.head_size - rar::kMainHeaderSize;
    rar::FileHeader h;
    std::string last;
    for (int n = 0; n < 64 && rar::next_file_header(file, h) == rar::BlockWalk::kFileHeader; ++n) {
      if (names.empty()) names.push_back(h.name);
      last = h.name;
      if (h.next_block > file.size) break;
      file.position = std::uint32_t(h.next_block);
    }
    if (names.size() == 1 && last != names[0]) names.push_back(last);
  }
  names.push_back("no such entry");

  auto request = [&](const std::string& name, const char* password) {
    std::uint8_t* out = nullptr;
    std::uint32_t out_size = 0;
    const bool ok = extract_archive_entry(out, out_size, name.c_str(), file, password);
    std::unique_ptr<std::uint8_t[]> owned(out);
    if (!ok && (out != nullptr || out_size != 0)) __builtin_trap();  // a failure leaves nothing
  };
  for (const std::string& name : names) request(name, "QF");
  request(names[0], nullptr);
  return 0;
}
