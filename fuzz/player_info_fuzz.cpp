// The command-line player's reading of a voice file and its --info listing, over any bytes
// (half the time behind a proper header, so that the blocks are reached), and its playing time.
// Aborts when a header refused gives no reason or
// a reason of more than one line, when the listing's blocks do not follow one another inside
// the file, when the playing time is not a time, and when a line of the listing is not
// as VisibleText shows it (a control character, C1 or invalid UTF-8): the listing goes to the
// terminal, and a text block's bytes are the file's own.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/VisibleText.h"
#include "player/VocListing.h"
#include "player/VocTime.h"

namespace {

void Require(bool promise) {
  if (!promise) abort();
}

// "Creative Voice File", EOF, the first block at 26, version 1.10 and its check word.
constexpr uint8_t kHeader[26] = {'C', 'r',  'e', 'a', 't', 'i', 'v',  'e', ' ',
                                 'V', 'o',  'i', 'c', 'e', ' ', 'F',  'i', 'l',
                                 'e', 0x1A, 26,  0,   10,  1,   0x29, 0x11};

bool HasControl(std::string_view line) { return VisibleText(line) != line; }

void CheckListingText(const std::string& text) {
  Require(!text.empty() && text.back() == '\n');
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    Require(!HasControl(rest.substr(0, end)));
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  std::vector<uint8_t> file;
  if (data.ConsumeBool()) file.assign(std::begin(kHeader), std::end(kHeader));
  const std::vector<uint8_t> rest = data.ConsumeRemainingBytes<uint8_t>();
  file.insert(file.end(), rest.begin(), rest.end());

  std::string reason;
  const std::optional<VocHeader> header = ReadVocHeader(file, reason);
  if (!header) {
    Require(!reason.empty() && reason.find('\n') == std::string::npos && !HasControl(reason));
    return 0;
  }
  Require(header->first_block <= file.size());
  const VocListing listing = ListVocBlocks(file, *header);
  std::size_t next = header->first_block;
  for (const VocBlockLine& block : listing.blocks) {
    Require(block.offset >= next && block.offset < file.size());
    next = block.offset + 1;
  }
  // The time is counted block by block, a repeat's passes as one pass times its count.
  const VocTime time = VocDataTime(std::span(file).subspan(header->first_block));
  Require(std::isfinite(time.seconds) && time.seconds >= 0);
  CheckListingText(FormatVocListing("file.voc", file.size(), *header, listing, "1.000 s"));
  return 0;
}
