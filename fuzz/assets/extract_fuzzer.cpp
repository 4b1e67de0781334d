// Fuzz target: any bytes as an archive. Every entry name the block walk finds
// is requested (with the asset password, without one, and once under a name
// that is not there), so the decoder, the cipher and the solid re-decoding all
// see damaged input.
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
    while (names.size() < 8 && rar::next_file_header(file, h) == rar::BlockWalk::kFileHeader) {
      names.push_back(h.name);
      if (h.next_block > file.size) break;
      file.position = std::uint32_t(h.next_block);
    }
  }
  names.push_back("no such entry");

  for (const std::string& name : names) {
    for (const char* password : {"QF", static_cast<const char*>(nullptr)}) {
      std::uint8_t* out = nullptr;
      std::uint32_t out_size = 0;
      const bool ok = extract_archive_entry(out, out_size, name.c_str(), file, password);
      std::unique_ptr<std::uint8_t[]> owned(out);
      if (!ok && (out != nullptr || out_size != 0)) __builtin_trap();  // failure must leave nothing
    }
  }
  return 0;
}
