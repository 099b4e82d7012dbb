// A sound file made into a Creative Voice file: read (SoundInput), brought to one rate and
// channel count (Resample), encoded block by block in the asked codec (PcmEncoders,
// AdpcmEncoder), laid out (VocLayout), decoded again by the voice driver's interpreter to
// measure what was lost, and written so that a failure never leaves a half file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "converter/AdpcmEncoder.h"
#include "converter/VocLayout.h"
#include "platform/sound/VocCodecs.h"

struct VocConversionRequest {
  std::string input_path;
  std::string output_path;
  VocCodec codec = VocCodec::Pcm8;
  std::optional<uint32_t> rate_hz;  // none: the input's own
  bool mono = false;
  bool name_text = false;  // a text block with the input's file name
  AdpcmSearch search;
  std::size_t max_block_body = kVocMaxBody;
};

struct VocConversionReport {
  std::string input_format;
  double input_rate_hz = 0;  // of its first piece
  int input_channels = 0;
  bool resampled = false;
  bool mixed = false;  // channels mixed to mono, or a mono piece put on both sides
  bool dithered = false;
  VocLayout layout;
  std::size_t blocks = 0;
  std::size_t frames = 0;          // of the sound encoded
  std::size_t decoded_frames = 0;  // what the written file plays: ADPCM fills its last byte
  std::size_t bytes = 0;           // of the file
  std::size_t clipped = 0;         // samples beyond full scale, written at the codec's end value
  float peak = 0;                  // the largest magnitude of the sound encoded
  // Of the written file's decoding against the sound encoded; none when they are equal.
  std::optional<double> snr_db;
};

// Converts as asked and writes the file; none with a one-line reason when it cannot (the
// output, if it existed, is left as it was).
std::optional<VocConversionReport> ConvertToVoc(const VocConversionRequest& request,
                                                std::string& error);

// The lines that tell what was written, in the words of --info: codec, rate, form, blocks,
// size, then the signal-to-noise ratio and what was done to the sound on the way.
std::vector<std::string> DescribeVocConversion(const VocConversionReport& report);

// The warning for a sound that clipped, or "" when nothing did.
std::string VocClipWarning(const VocConversionReport& report);
