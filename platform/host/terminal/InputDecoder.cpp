#include "platform/host/terminal/InputDecoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "platform/host/PcKeys.h"
#include "platform/host/terminal/Cp437.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCtrlC = 0x03;
// A sequence that has not ended after this many bytes is not one the decoder could know.
constexpr std::size_t kLongestSequence = 64;
constexpr int kMaxParameter = 65535;

using Bytes = std::span<const uint8_t>;

DecodeResult Need() { return DecodeResult{}; }

DecodeResult Drop(std::size_t consumed) {
  return DecodeResult{DecodeStatus::Dropped, consumed, {}};
}

DecodeResult KeyEvent(PcKey key, std::size_t consumed) {
  DecodeResult result{DecodeStatus::Event, consumed, {}};
  result.event.type = HostEvent::Type::Key;
  result.event.key = key;
  return result;
}

DecodeResult MaybeKey(std::optional<PcKey> key, std::size_t consumed) {
  return key ? KeyEvent(*key, consumed) : Drop(consumed);
}

DecodeResult MouseEvent(MouseReport report, std::size_t consumed) {
  DecodeResult result{DecodeStatus::Event, consumed, {}};
  result.event.type = HostEvent::Type::Mouse;
  result.event.mouse = report;
  return result;
}

// A control sequence split into its parts: ESC [ <private> <parameters> <intermediates> <final>.
struct ControlSequence {
  char private_marker = 0;  // '<', '=', '>' or '?' when the sequence starts with one
  std::array<int, 4> parameters{};
  int parameter_count = 0;
  std::string_view intermediates;
  char final = 0;
  std::size_t length = 0;

  int Parameter(int index, int fallback) const {
    return index < parameter_count && parameters[index] > 0 ? parameters[index] : fallback;
  }
};

// Reads the numbers of a parameter string; a kitty sub-parameter after ':' is skipped.
void ParseParameters(std::string_view text, ControlSequence& sequence) {
  int index = 0;
  bool in_subparameter = false;
  for (char c : text) {
    if (c == ';') {
      ++index;
      in_subparameter = false;
    } else if (c == ':') {
      in_subparameter = true;
    } else if (c >= '0' && c <= '9' && !in_subparameter && index < 4) {
      int& value = sequence.parameters[index];
      value = std::min(kMaxParameter, value * 10 + (c - '0'));
    }
  }
  sequence.parameter_count = std::min(index + 1, 4);
}

// The key a terminal sends as CSI n ~ (xterm, VT220, the Linux console and rxvt).
std::optional<NamedKey> TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return NamedKey::Home;
    case 2:
      return NamedKey::Insert;
    case 3:
      return NamedKey::Delete;
    case 4:
    case 8:
      return NamedKey::End;
    case 5:
      return NamedKey::PageUp;
    case 6:
      return NamedKey::PageDown;
    case 11:
      return NamedKey::F1;
    case 12:
      return NamedKey::F2;
    case 13:
      return NamedKey::F3;
    case 14:
      return NamedKey::F4;
    case 15:
      return NamedKey::F5;
    case 17:
      return NamedKey::F6;
    case 18:
      return NamedKey::F7;
    case 19:
      return NamedKey::F8;
    case 20:
      return NamedKey::F9;
    case 21:
      return NamedKey::F10;
    case 23:
      return NamedKey::F11;
    case 24:
      return NamedKey::F12;
    default:
      return std::nullopt;
  }
}

// rxvt and the Linux console send Shift-F3 to Shift-F10 as the VT220's F13 to F20.
// (Their Shift-F1 and Shift-F2 are CSI 23~ and 24~, which xterm sends for F11 and F12: those
// stay F11 and F12.)
std::optional<NamedKey> ShiftedFunctionKey(int number) {
  switch (number) {
    case 25:
      return NamedKey::F3;
    case 26:
      return NamedKey::F4;
    case 28:
      return NamedKey::F5;
    case 29:
      return NamedKey::F6;
    case 31:
      return NamedKey::F7;
    case 32:
      return NamedKey::F8;
    case 33:
      return NamedKey::F9;
    case 34:
      return NamedKey::F10;
    default:
      return std::nullopt;
  }
}

// The key of a letter-final sequence: CSI A, SS3 P, CSI 1;5A and so on.
std::optional<NamedKey> LetterKey(char final) {
  switch (final) {
    case 'A':
      return NamedKey::Up;
    case 'B':
      return NamedKey::Down;
    case 'C':
      return NamedKey::Right;
    case 'D':
      return NamedKey::Left;
    case 'H':
      return NamedKey::Home;
    case 'F':
      return NamedKey::End;
    case 'P':
      return NamedKey::F1;
    case 'Q':
      return NamedKey::F2;
    case 'R':
      return NamedKey::F3;
    case 'S':
      return NamedKey::F4;
    case 'Z':
      return NamedKey::BackTab;
    default:
      return std::nullopt;
  }
}

// rxvt's modified cursor keys: CSI a-d with Shift, SS3 a-d with Ctrl.
std::optional<NamedKey> RxvtArrow(char final) {
  if (final < 'a' || final > 'd') return std::nullopt;
  return LetterKey(static_cast<char>(final - 'a' + 'A'));
}

DecodeResult TildeSequence(const ControlSequence& sequence) {
  const int number = sequence.Parameter(0, 0);
  Modifiers modifiers = ModifiersFromParameter(sequence.Parameter(1, 1));
  // rxvt says Shift, Ctrl or both with the final byte instead of a parameter.
  if (sequence.final == '$') modifiers.shift = true;
  if (sequence.final == '^') modifiers.ctrl = true;
  if (sequence.final == '@') modifiers.shift = modifiers.ctrl = true;
  if (std::optional<NamedKey> key = TildeKey(number)) {
    return KeyEvent(NamedKeyCode(*key, modifiers), sequence.length);
  }
  if (std::optional<NamedKey> key = ShiftedFunctionKey(number)) {
    modifiers.shift = true;
    return KeyEvent(NamedKeyCode(*key, modifiers), sequence.length);
  }
  return Drop(sequence.length);  // bracketed paste's markers 200 and 201 among others
}

// Kitty's CSI code ; modifiers u, for the keys a legacy sequence cannot tell apart.
std::optional<PcKey> KittyKey(int code, Modifiers modifiers) {
  if (code == 27 || code == 13 || code == 127 || code == 8) {
    const uint8_t character = static_cast<uint8_t>(code);
    if (modifiers.alt) return AltKey(character);
    if (modifiers.ctrl && code == 13) return PcKey{10, 28};  // Ctrl-Enter is Ctrl-J on a PC
    return CharacterKey(character);
  }
  if (code == 9) {
    if (modifiers.alt || modifiers.ctrl || modifiers.shift) {
      return NamedKeyCode(NamedKey::BackTab, modifiers);
    }
    return CharacterKey(9);
  }
  if (code >= 0x20 && code < 0x7F) {
    const uint8_t character = static_cast<uint8_t>(code);
    if (modifiers.alt && modifiers.ctrl) return std::nullopt;
    if (modifiers.alt) return AltKey(character);
    if (modifiers.ctrl) {
      if (character >= 'a' && character <= 'z') return CharacterKey(character - 'a' + 1);
      return std::nullopt;
    }
    return CharacterKey(modifiers.shift ? ShiftedCharacter(character) : character);
  }
  if (modifiers.alt || modifiers.ctrl || code < 0x80 || code >= 0xE000) return std::nullopt;
  if (std::optional<uint8_t> pc = UnicodeToCp437(static_cast<char32_t>(code))) {
    return CharacterKey(*pc);
  }
  return std::nullopt;
}

constexpr int kKittyRelease = 3;

DecodeResult KittySequence(std::string_view parameters, const ControlSequence& sequence) {
  // The event type (1 press, 2 repeat, 3 release) follows the modifiers after a colon.
  const std::size_t semicolon = parameters.find(';');
  if (semicolon != std::string_view::npos) {
    const std::size_t colon = parameters.find(':', semicolon);
    if (colon != std::string_view::npos && colon + 1 < parameters.size() &&
        parameters[colon + 1] - '0' == kKittyRelease) {
      return Drop(sequence.length);
    }
  }
  const Modifiers modifiers = ModifiersFromParameter(sequence.Parameter(1, 1));
  return MaybeKey(KittyKey(sequence.Parameter(0, 0), modifiers), sequence.length);
}

MouseReport MouseFromButtonBits(int bits, bool release, int column, int row, bool& valid) {
  MouseReport report;
  report.column = std::max(1, column);
  report.row = std::max(1, row);
  valid = true;
  if ((bits & 64) != 0) {
    const int wheel = bits & 3;
    valid = (bits & 128) == 0 && wheel < 2;  // 66 and 67 are the sideways wheel
    report.kind = wheel == 0 ? MouseReport::Kind::WheelUp : MouseReport::Kind::WheelDown;
    return report;
  }
  if ((bits & 128) != 0) {
    valid = false;  // buttons 8 to 11: a PC mouse has none
    return report;
  }
  if ((bits & 32) != 0) {
    report.kind = MouseReport::Kind::Motion;
    return report;
  }
  report.button = static_cast<uint8_t>(bits & 3);
  report.kind = release ? MouseReport::Kind::Release : MouseReport::Kind::Press;
  return report;
}

DecodeResult SgrMouseSequence(const ControlSequence& sequence) {
  if (sequence.parameter_count != 3 || !sequence.intermediates.empty()) {
    return Drop(sequence.length);
  }
  bool valid = false;
  const MouseReport report =
      MouseFromButtonBits(sequence.parameters[0], sequence.final == 'm', sequence.parameters[1],
                          sequence.parameters[2], valid);
  if (!valid || (report.kind == MouseReport::Kind::Press && report.button == 3)) {
    return Drop(sequence.length);
  }
  return MouseEvent(report, sequence.length);
}

DecodeResult InterpretControlSequence(std::string_view parameters,
                                      const ControlSequence& sequence) {
  if (sequence.private_marker == '<' && (sequence.final == 'M' || sequence.final == 'm')) {
    return SgrMouseSequence(sequence);
  }
  // Other private sequences and intermediates are the terminal's answers to queries.
  if (sequence.private_marker != 0 || !sequence.intermediates.empty()) {
    return Drop(sequence.length);
  }
  switch (sequence.final) {
    case '~':
    case '$':
    case '^':
    case '@':
      return TildeSequence(sequence);
    case 'u':
      return KittySequence(parameters, sequence);
    default:
      break;
  }
  const Modifiers modifiers = ModifiersFromParameter(sequence.Parameter(1, 1));
  if (std::optional<NamedKey> key = LetterKey(sequence.final)) {
    return KeyEvent(NamedKeyCode(*key, modifiers), sequence.length);
  }
  if (std::optional<NamedKey> key = RxvtArrow(sequence.final)) {
    return KeyEvent(NamedKeyCode(*key, Modifiers{true, false, false}), sequence.length);
  }
  return Drop(sequence.length);  // focus reports, keypad 5 and everything else
}

bool IsParameterByte(uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsIntermediateByte(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsFinalByte(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// ESC [ [ A to ESC [ [ E: the Linux console's F1 to F5.
DecodeResult LinuxConsoleFunctionKey(Bytes bytes, bool timed_out) {
  if (bytes.size() < 4) return timed_out ? Drop(bytes.size()) : Need();
  const uint8_t letter = bytes[3];
  if (letter >= 'A' && letter <= 'E') {
    const auto key = static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (letter - 'A'));
    return KeyEvent(NamedKeyCode(key, Modifiers{}), 4);
  }
  return Drop(IsFinalByte(letter) ? 4 : 3);
}

// ESC [ M b x y: the X10 mouse form, each value sent as a byte plus 32.
DecodeResult LegacyMouse(Bytes bytes, bool timed_out, uint8_t& pressed_button) {
  constexpr std::size_t kLength = 6;
  if (bytes.size() < kLength) return timed_out ? Drop(bytes.size()) : Need();
  const int bits = bytes[3] - 32;
  const bool release = (bits & 3) == 3 && (bits & (32 | 64)) == 0;
  bool valid = false;
  MouseReport report = MouseFromButtonBits(release ? pressed_button : bits, release, bytes[4] - 32,
                                           bytes[5] - 32, valid);
  if (!valid || bits < 0) return Drop(kLength);
  if (report.kind == MouseReport::Kind::Press) pressed_button = report.button;
  return MouseEvent(report, kLength);
}

DecodeResult DecodeControlSequence(Bytes bytes, bool timed_out, InputDecoder& decoder) {
  if (bytes.size() == 2) {
    return timed_out ? MaybeKey(AltKey('['), 2) : Need();
  }
  if (bytes[2] == '[') return LinuxConsoleFunctionKey(bytes, timed_out);
  if (bytes[2] == 'M') return LegacyMouse(bytes, timed_out, decoder.legacy_pressed_button);

  ControlSequence sequence;
  std::size_t at = 2;
  if (bytes[at] >= 0x3C && bytes[at] <= 0x3F)
    sequence.private_marker = static_cast<char>(bytes[at++]);
  const std::size_t parameters_start = at;
  while (at < bytes.size() && IsParameterByte(bytes[at])) ++at;
  const std::size_t intermediates_start = at;
  // rxvt ends Shift-modified keys with '$', which ECMA-48 counts as an intermediate byte.
  const bool rxvt_dollar = sequence.private_marker == 0 && at < bytes.size() && bytes[at] == '$';
  while (!rxvt_dollar && at < bytes.size() && IsIntermediateByte(bytes[at])) ++at;
  if (at >= kLongestSequence) {
    // Longer than any sequence a key sends: drop what was scanned; SkipsSequenceByte drops the
    // rest of it, as it arrives or at once.
    decoder.skipping_sequence = true;
    return Drop(at);
  }
  if (at >= bytes.size()) return timed_out ? Drop(bytes.size()) : Need();
  if (!rxvt_dollar && !IsFinalByte(bytes[at])) return Drop(at);  // a broken sequence ends here

  const auto text = [&](std::size_t from, std::size_t to) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()) + from, to - from);
  };
  const std::string_view parameters = text(parameters_start, intermediates_start);
  ParseParameters(parameters, sequence);
  sequence.intermediates = text(intermediates_start, at);
  sequence.final = static_cast<char>(bytes[at]);
  sequence.length = at + 1;
  return InterpretControlSequence(parameters, sequence);
}

// SS3 keys: ESC O, an optional modifier digit (old xterms), and a final letter.
std::optional<PcKey> Ss3Key(char final, Modifiers modifiers) {
  if (std::optional<NamedKey> key = LetterKey(final)) return NamedKeyCode(*key, modifiers);
  if (std::optional<NamedKey> key = RxvtArrow(final)) {
    return NamedKeyCode(*key, Modifiers{false, false, true});
  }
  // The keypad in application mode.
  if (final >= 'p' && final <= 'y') return CharacterKey(static_cast<uint8_t>('0' + final - 'p'));
  constexpr std::string_view kKeypadFinals = "MIjkmnoX";
  constexpr std::string_view kKeypadCharacters = "\r\t*+-./=";
  const std::size_t at = kKeypadFinals.find(final);
  if (at != std::string_view::npos) {
    return CharacterKey(static_cast<uint8_t>(kKeypadCharacters[at]));
  }
  return std::nullopt;
}

DecodeResult DecodeSs3(Bytes bytes, bool timed_out) {
  if (bytes.size() == 2) return timed_out ? MaybeKey(AltKey('O'), 2) : Need();
  std::size_t at = 2;
  int modifier_parameter = 0;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
    modifier_parameter = std::min(kMaxParameter, modifier_parameter * 10 + (bytes[at] - '0'));
    ++at;
  }
  if (at == 2 && !IsFinalByte(bytes[2])) return MaybeKey(AltKey('O'), 2);
  if (at >= bytes.size()) return timed_out ? Drop(bytes.size()) : Need();
  if (!IsFinalByte(bytes[at])) return Drop(at);
  if (at == 2) modifier_parameter = 1;
  return MaybeKey(Ss3Key(static_cast<char>(bytes[at]), ModifiersFromParameter(modifier_parameter)),
                  at + 1);
}

// The length of a UTF-8 sequence from its first byte; 0 when the byte cannot start one.
std::size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

DecodeResult DecodeUtf8(Bytes bytes, bool timed_out) {
  const std::size_t length = Utf8Length(bytes[0]);
  if (length == 0) return Drop(1);
  char32_t character = bytes[0] & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return timed_out ? Drop(bytes.size()) : Need();
    if ((bytes[i] & 0xC0) != 0x80) return Drop(i);
    character = (character << 6) | (bytes[i] & 0x3F);
  }
  constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
  const bool overlong = character < kSmallest[length];
  const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
  if (overlong || surrogate || character > 0x10FFFF) return Drop(length);
  std::optional<uint8_t> pc = UnicodeToCp437(character);
  return pc ? KeyEvent(CharacterKey(*pc), length) : Drop(length);
}

DecodeResult WithAlt(DecodeResult inner) {
  if (inner.status == DecodeStatus::NeedMore) return inner;
  ++inner.consumed;
  if (inner.status == DecodeStatus::Dropped || inner.event.type != HostEvent::Type::Key) {
    return inner;  // a mouse report after a stray ESC stays a mouse report
  }
  std::optional<PcKey> alt = AddAlt(inner.event.key);
  if (!alt) return Drop(inner.consumed);
  inner.event.key = *alt;
  return inner;
}

DecodeResult DecodeEscape(Bytes bytes, bool timed_out, InputDecoder& decoder);

// ESC followed by a key's bytes: Alt with that key.
DecodeResult DecodeAltPrefix(Bytes bytes, bool timed_out, InputDecoder& decoder) {
  const Bytes rest = bytes.subspan(1);
  if (rest[0] == kEsc) {
    if (rest.size() == 1) return timed_out ? MaybeKey(AltKey(kEsc), 2) : Need();
    return WithAlt(DecodeEscape(rest, timed_out, decoder));
  }
  if (rest[0] == kCtrlC) return Drop(1);  // the ESC goes; Ctrl-C is still the break
  if (rest[0] >= 0x80) return WithAlt(DecodeUtf8(rest, timed_out));
  return MaybeKey(AltKey(rest[0]), 2);
}

}  // namespace

namespace {

DecodeResult DecodeEscape(Bytes bytes, bool timed_out, InputDecoder& decoder) {
  if (bytes.size() == 1) return timed_out ? KeyEvent(CharacterKey(kEsc), 1) : Need();
  if (bytes[1] == '[') return DecodeControlSequence(bytes, timed_out, decoder);
  if (bytes[1] == 'O') return DecodeSs3(bytes, timed_out);
  return DecodeAltPrefix(bytes, timed_out, decoder);
}

// The tail of an over-long sequence: its parameter and intermediate bytes, and its final byte.
bool SkipsSequenceByte(uint8_t byte, bool& skipping) {
  if (!skipping) return false;
  if (byte >= 0x20 && byte <= 0x3F) return true;
  skipping = false;
  return IsFinalByte(byte);
}

}  // namespace

DecodeResult InputDecoder::Decode(std::span<const uint8_t> bytes, bool timed_out) {
  if (bytes.empty()) return Need();
  const uint8_t first = bytes[0];
  if (SkipsSequenceByte(first, skipping_sequence)) return Drop(1);
  if (first == kEsc) return DecodeEscape(bytes, timed_out, *this);
  if (first == kCtrlC) {
    DecodeResult result{DecodeStatus::Event, 1, {}};
    result.event.type = HostEvent::Type::Break;
    return result;
  }
  if (first < 0x80) return KeyEvent(CharacterKey(first), 1);
  return DecodeUtf8(bytes, timed_out);
}

void InputDecoder::DecodeAvailable(std::vector<uint8_t>& pending, bool timed_out,
                                   std::vector<HostEvent>& out) {
  std::size_t used = 0;
  while (used < pending.size()) {
    const DecodeResult result = Decode(std::span(pending).subspan(used), timed_out);
    if (result.status == DecodeStatus::NeedMore) break;
    if (result.status == DecodeStatus::Event) out.push_back(result.event);
    used += result.consumed;
  }
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
}
