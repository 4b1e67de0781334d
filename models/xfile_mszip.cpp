// MSZIP bodies of "tzip"/"bzip" files: a 32-bit size of the whole uncompressed
// file (header included), then blocks of
//   uncompressed size (16 bits), compressed size (16 bits, "CK" included),
//   "CK", raw deflate data
// each inflating to at most 32 KiB with the previous block's output as the
// preset dictionary.
#include <zlib.h>

#include <cstring>

#include "models/xfile_tokens.h"
#include "platform/little_endian.h"

namespace mossvale::xfile {
namespace {

// The largest uncompressed size one block may declare, and also the step at which deflate_mszip
// cuts its input.
constexpr std::size_t kBlockSize = 32768;

std::uint16_t get16(const std::uint8_t* p) { return read_le16(p); }

void put16(std::vector<std::uint8_t>& out, std::size_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

}  // namespace

// Inflates each block into out. The block sizes must add up exactly to the declared total minus
// the 16 header bytes; e.g. a declared 40016 needs 40000 bytes of output. limit caps that size
// before anything is reserved, so a huge declaration fails without allocating.
bool inflate_mszip(std::span<const std::uint8_t> body, std::vector<std::uint8_t>& out,
                   std::size_t limit, std::string& error) {
  if (body.size() < 4) {
    error = "compressed file without its size";
    return false;
  }
  const std::uint32_t total = read_le32(body.data());
  if (total < 16 || total - 16 > limit) {
    error = "compressed file declares an impossible size";
    return false;
  }
  const std::size_t expected = total - 16;
  out.clear();
  out.reserve(expected);
  std::size_t pos = 4;
  std::size_t previous_start = 0;
  std::size_t previous_size = 0;
  while (pos < body.size()) {
    if (body.size() - pos < 4) {
      error = "compressed block header truncated";
      return false;
    }
    const std::size_t plain_size = get16(&body[pos]);
    const std::size_t packed_size = get16(&body[pos + 2]);
    pos += 4;
    // packed_size includes the two "CK" bytes, so it must be at least 2 and fit in the rest of the
    // body. It is checked before body[pos] is read, so those bytes exist when tested.
    if (plain_size == 0 || plain_size > kBlockSize || packed_size < 2 ||
        packed_size > body.size() - pos || body[pos] != 'C' || body[pos + 1] != 'K') {
      error = "damaged compressed block";
      return false;
    }
    if (out.size() + plain_size > expected) {
      error = "compressed blocks exceed the declared size";
      return false;
    }
    // Each block gets a new raw-deflate stream (negative window bits, so no zlib header). It is
    // primed with the previous block's output as the dictionary, so back-references across the
    // block boundary resolve.
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
      error = "out of memory";
      return false;
    }
    if (previous_size > 0) {
      inflateSetDictionary(&z, out.data() + previous_start, static_cast<uInt>(previous_size));
    }
    const std::size_t start = out.size();
    out.resize(start + plain_size);
    z.next_in = const_cast<Bytef*>(&body[pos + 2]);
    z.avail_in = static_cast<uInt>(packed_size - 2);
    z.next_out = out.data() + start;
    z.avail_out = static_cast<uInt>(plain_size);
    // The block must end its deflate stream and fill exactly plain_size bytes; stopping short or
    // needing more space fails.
    const int rc = inflate(&z, Z_FINISH);
    const bool complete = rc == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    if (!complete) {
      error = "compressed block does not inflate to its size";
      return false;
    }
    previous_start = start;
    previous_size = plain_size;
    pos += packed_size;
  }
  if (out.size() != expected) {
    error = "compressed data shorter than the declared size";
    return false;
  }
  return true;
}

// Writes the layout that inflate_mszip reads: the total with 16 added for the file header, then
// one block per 32 KiB of input, each primed with the preceding block as its dictionary.
std::vector<std::uint8_t> deflate_mszip(std::span<const std::uint8_t> plain) {
  std::vector<std::uint8_t> out;
  const std::size_t total = plain.size() + 16;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((total >> (8 * i)) & 0xFF));
  std::size_t previous = 0;
  for (std::size_t start = 0; start < plain.size(); start += kBlockSize) {
    const std::size_t n = std::min(kBlockSize, plain.size() - start);
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (start > 0) deflateSetDictionary(&z, plain.data() + previous, static_cast<uInt>(start - previous));
    std::vector<std::uint8_t> packed(deflateBound(&z, static_cast<uLong>(n)) + 16);
    z.next_in = const_cast<Bytef*>(plain.data() + start);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(packed.size() - z.avail_out);
    deflateEnd(&z);
    put16(out, n);
    // The stored compressed size includes the two "CK" bytes, matching the check in inflate_mszip.
    put16(out, packed.size() + 2);
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), packed.begin(), packed.end());
    previous = start;
  }
  return out;
}

}  // namespace mossvale::xfile
