/*
 * Encodes a stereo float buffer as variable-bitrate Ogg Vorbis and returns the whole stream as
 * bytes. The three header packets are written and flushed first, then samples go to the encoder in
 * chunks of up to 4096 frames. After each chunk every finished block is analysed and turned into
 * packets and pages, which are appended to the output. Writing zero samples marks the end of
 * input, and the loop stops once the end-of-stream page has been written.
 */
#include "tools/gen/ogg_vorbis.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

namespace mossvale::gen {

std::vector<uint8_t> encode_ogg_vorbis(const StereoBuffer& sound, float quality) {
  std::vector<uint8_t> out;
  auto emit = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };

  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 2, sound.sample_rate, quality) != 0)
    throw std::runtime_error("vorbis encoder set-up failed");
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "TITLE", "Mossvale");
  vorbis_comment_add_tag(&comment, "ARTIST", "QUILLFEN Studio");

  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x4D563344);  // fixed serial: deterministic output

  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  // Headers must enter the stream in this order, and flushing puts them on their own pages before
  // any audio.
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) emit(page);

  // Only as many frames as the shorter channel are encoded.
  const size_t total = std::min(sound.left.size(), sound.right.size());
  const size_t chunk = 4096;
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    size_t n = std::min(chunk, total - done);
    if (n == 0) {
      // A zero-length write tells the encoder the input is over, so it finishes the last packets.
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&dsp, int(n));
      std::copy_n(sound.left.begin() + long(done), n, buf[0]);
      std::copy_n(sound.right.begin() + long(done), n, buf[1]);
      vorbis_analysis_wrote(&dsp, int(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          emit(page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
    // If no end-of-stream page has come out yet, pending data is forced out and the loop ends.
    if (n == 0 && !eos) {
      while (ogg_stream_flush(&stream, &page) != 0) emit(page);
      eos = true;
    }
  }

  // Encoder state is released in the reverse order of setting up.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace mossvale::gen
