// Picture decoding and texture making: the work done for every texture at load.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "device/null_device.h"
#include "device/picture_decode.h"
#include "device/texture_loader.h"

namespace {

std::vector<std::uint8_t> dxt1_file(std::uint32_t side) {
  // A 128-byte header: the 4-byte magic and the 124 bytes given by the field at offset 4. After it
  // comes one 8-byte block per 4 × 4 pixels, so side 256 gives 64 × 64 blocks, or 32768 bytes.
  std::vector<std::uint8_t> b(128, 0);
  auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
  std::memcpy(b.data(), "DDS ", 4);
  put(4, 124);
  put(8, 0x1007);
  put(12, side);
  put(16, side);
  put(28, 1);
  put(76, 32);
  put(80, 4);
  put(84, mossvale::D3DFMT_DXT1);
  for (std::uint32_t i = 0; i < (side / 4) * (side / 4); ++i) {
    // Only the fifth byte changes, taking the block index mod 256, so the blocks are not all
    // identical.
    const std::uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, static_cast<std::uint8_t>(i), 0x1B, 0xE4, 0x55};
    b.insert(b.end(), block, block + 8);
  }
  return b;
}

void BM_DecodeDxt1(benchmark::State& state) {
  const auto file = dxt1_file(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    mossvale::DecodedPicture p;
    benchmark::DoNotOptimize(mossvale::decode_dds(file.data(), file.size(), p));
  }
  // Items are pixels: side squared per decode.
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_DecodeDxt1)->Arg(256)->Arg(1024);

// Full mip chain converted to 16 bits, as the texture store's second try does.
void BM_TextureWithMipChain(benchmark::State& state) {
  const auto file = dxt1_file(static_cast<std::uint32_t>(state.range(0)));
  mossvale::NullDevice device;
  for (auto _ : state) {
    mossvale::TexturePtr t;
    // Each iteration makes a new texture from the same bytes on the null device, and the call's
    // result is kept from being optimised away.
    benchmark::DoNotOptimize(mossvale::create_texture_from_file_in_memory_ex(
        device, file.data(), file.size(), 0, 0, 0, 0, mossvale::D3DFMT_R5G6B5, mossvale::D3DPOOL_MANAGED,
        mossvale::D3DX_DEFAULT, mossvale::D3DX_DEFAULT, 0, t));
  }
}
BENCHMARK(BM_TextureWithMipChain)->Arg(256)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
