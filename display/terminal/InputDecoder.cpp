#include "display/terminal/InputDecoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "display/Cp437.h"
#include "platform/host/PcKeys.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCtrlC = 0x03;
constexpr int kMaxParameter = 65535;

using Bytes = std::span<const uint8_t>;

// What one call may look at: the front of the input, no longer than the longest sequence.
// Keeps count of how far the call read, for InputDecoder::bytes_examined.
class Input {
 public:
  Input(Bytes bytes, bool timed_out, std::size_t& furthest, std::size_t offset = 0)
      : bytes_(bytes), timed_out_(timed_out), furthest_(furthest), offset_(offset) {}

  std::size_t size() const { return bytes_.size(); }
  // No byte followed these within the escape time-out: a sequence they leave unfinished is
  // final.
  bool TimedOut() const { return timed_out_; }

  uint8_t operator[](std::size_t index) const {
    furthest_ = std::max(furthest_, offset_ + index + 1);
    return bytes_[index];
  }

  // The same input from byte `start` on: the key after an ESC that stands for Alt.
  Input From(std::size_t start) const {
    return Input(bytes_.subspan(start), timed_out_, furthest_, offset_ + start);
  }

  // Bytes already read, as text.
  std::string_view Text(std::size_t from, std::size_t to) const {
    return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + from, to - from);
  }

 private:
  Bytes bytes_;
  bool timed_out_;
  std::size_t& furthest_;
  std::size_t offset_;
};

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

// The bytes of a sequence that come after its first two: parameters, intermediates, a final.
bool IsTailByte(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }

// ESC [ [ A to ESC [ [ E: the Linux console's F1 to F5.
DecodeResult LinuxConsoleFunctionKey(const Input& input) {
  if (input.size() < 4) return input.TimedOut() ? Drop(input.size()) : Need();
  const uint8_t letter = input[3];
  if (letter >= 'A' && letter <= 'E') {
    const auto key = static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (letter - 'A'));
    return KeyEvent(NamedKeyCode(key, Modifiers{}), 4);
  }
  return Drop(IsFinalByte(letter) ? 4 : 3);
}

// ESC [ M b x y: the X10 mouse form, each value sent as a byte plus 32.
DecodeResult LegacyMouse(const Input& input, uint8_t& pressed_button) {
  constexpr std::size_t kLength = 6;
  if (input.size() < kLength) return input.TimedOut() ? Drop(input.size()) : Need();
  const int bits = input[3] - 32;
  const bool release = (bits & 3) == 3 && (bits & (32 | 64)) == 0;
  bool valid = false;
  MouseReport report = MouseFromButtonBits(release ? pressed_button : bits, release, input[4] - 32,
                                           input[5] - 32, valid);
  if (!valid || bits < 0) return Drop(kLength);
  if (report.kind == MouseReport::Kind::Press) pressed_button = report.button;
  return MouseEvent(report, kLength);
}

DecodeResult DecodeControlSequence(const Input& input, uint8_t& pressed_button) {
  if (input.size() == 2) return input.TimedOut() ? MaybeKey(AltKey('['), 2) : Need();
  if (input[2] == '[') return LinuxConsoleFunctionKey(input);
  if (input[2] == 'M') return LegacyMouse(input, pressed_button);

  ControlSequence sequence;
  std::size_t at = 2;
  if (input[at] >= 0x3C && input[at] <= 0x3F) {
    sequence.private_marker = static_cast<char>(input[at++]);
  }
  const std::size_t parameters_start = at;
  while (at < input.size() && IsParameterByte(input[at])) ++at;
  const std::size_t intermediates_start = at;
  // rxvt ends Shift-modified keys with '$', which ECMA-48 counts as an intermediate byte.
  const bool rxvt_dollar = sequence.private_marker == 0 && at < input.size() && input[at] == '$';
  while (!rxvt_dollar && at < input.size() && IsIntermediateByte(input[at])) ++at;
  if (at >= input.size()) return input.TimedOut() ? Drop(input.size()) : Need();
  if (!rxvt_dollar && !IsFinalByte(input[at])) return Drop(at);  // a broken sequence ends here

  const std::string_view parameters = input.Text(parameters_start, intermediates_start);
  ParseParameters(parameters, sequence);
  sequence.intermediates = input.Text(intermediates_start, at);
  sequence.final = static_cast<char>(input[at]);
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

DecodeResult DecodeSs3(const Input& input) {
  if (input.size() == 2) return input.TimedOut() ? MaybeKey(AltKey('O'), 2) : Need();
  std::size_t at = 2;
  int modifier_parameter = 0;
  while (at < input.size() && input[at] >= '0' && input[at] <= '9') {
    modifier_parameter = std::min(kMaxParameter, modifier_parameter * 10 + (input[at] - '0'));
    ++at;
  }
  if (at == 2 && !IsFinalByte(input[2])) return MaybeKey(AltKey('O'), 2);
  if (at >= input.size()) return input.TimedOut() ? Drop(input.size()) : Need();
  if (!IsFinalByte(input[at])) return Drop(at);
  if (at == 2) modifier_parameter = 1;
  return MaybeKey(Ss3Key(static_cast<char>(input[at]), ModifiersFromParameter(modifier_parameter)),
                  at + 1);
}

// The length of a UTF-8 sequence from its first byte; 0 when the byte cannot start one.
std::size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

DecodeResult DecodeUtf8(const Input& input) {
  const std::size_t length = Utf8Length(input[0]);
  if (length == 0) return Drop(1);
  char32_t character = input[0] & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= input.size()) return input.TimedOut() ? Drop(input.size()) : Need();
    if ((input[i] & 0xC0) != 0x80) return Drop(i);
    character = (character << 6) | (input[i] & 0x3F);
  }
  constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
  const bool overlong = character < kSmallest[length];
  const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
  if (overlong || surrogate || character > 0x10FFFF) return Drop(length);
  std::optional<uint8_t> pc = UnicodeToCp437(character);
  return pc ? KeyEvent(CharacterKey(*pc), length) : Drop(length);
}

// `inner` decoded the bytes after an ESC that stands for Alt.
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

// ESC ESC: Alt with the cursor or function key whose sequence follows (rxvt sends Alt so), else
// Alt-Escape. Alt goes with one key, so a further ESC starts a key of its own: a run of ESCs
// is a run of Alt-Escapes and never waits on more than two bytes.
DecodeResult DecodeAltEscape(const Input& input, uint8_t& pressed_button) {
  if (input.size() == 2) return input.TimedOut() ? MaybeKey(AltKey(kEsc), 2) : Need();
  if (input[2] == '[') return WithAlt(DecodeControlSequence(input.From(1), pressed_button));
  if (input[2] == 'O') return WithAlt(DecodeSs3(input.From(1)));
  return MaybeKey(AltKey(kEsc), 2);
}

DecodeResult DecodeEscape(const Input& input, uint8_t& pressed_button) {
  if (input.size() == 1) return input.TimedOut() ? KeyEvent(CharacterKey(kEsc), 1) : Need();
  const uint8_t next = input[1];
  if (next == '[') return DecodeControlSequence(input, pressed_button);
  if (next == 'O') return DecodeSs3(input);
  if (next == kEsc) return DecodeAltEscape(input, pressed_button);
  if (next == kCtrlC) return Drop(1);  // the ESC goes; Ctrl-C is still the break
  // ESC followed by a key's bytes: Alt with that key.
  if (next >= 0x80) return WithAlt(DecodeUtf8(input.From(1)));
  return MaybeKey(AltKey(next), 2);
}

DecodeResult DecodeKey(const Input& input, uint8_t& pressed_button) {
  const uint8_t first = input[0];
  if (first == kEsc) return DecodeEscape(input, pressed_button);
  if (first == kCtrlC) {
    DecodeResult result{DecodeStatus::Event, 1, {}};
    result.event.type = HostEvent::Type::Break;
    return result;
  }
  if (first < 0x80) return KeyEvent(CharacterKey(first), 1);
  return DecodeUtf8(input);
}

// The rest of a sequence that grew too long, up to and with its final byte. Its last byte so
// far waits, so that a time-out can still end the sequence: what is typed after the pause is
// not taken for more of it.
DecodeResult SkipSequenceTail(const Input& input, InputDecoder& decoder) {
  std::size_t at = 0;
  while (at < input.size() && IsTailByte(input[at])) ++at;
  if (at == input.size()) {
    if (!input.TimedOut()) return at > 1 ? Drop(at - 1) : Need();
    decoder.skipping_sequence = false;
    return Drop(at);
  }
  decoder.skipping_sequence = false;
  if (IsFinalByte(input[at])) return Drop(at + 1);
  if (at > 0) return Drop(at);
  return DecodeKey(input, decoder.legacy_pressed_button);  // a control or an ESC cut it
}

}  // namespace

DecodeResult InputDecoder::Decode(std::span<const uint8_t> bytes, bool timed_out) {
  if (bytes.empty()) return Need();
  // No call looks past the longest sequence, so each costs a bounded amount however much
  // input waits; the bytes past it exist, so its end is no time-out.
  const bool cut = bytes.size() > kLongestSequence;
  std::size_t furthest = 0;
  const Input input(bytes.first(std::min(bytes.size(), kLongestSequence)), timed_out && !cut,
                    furthest);
  DecodeResult result =
      skipping_sequence ? SkipSequenceTail(input, *this) : DecodeKey(input, legacy_pressed_button);
  if (result.status == DecodeStatus::NeedMore && input.size() == kLongestSequence) {
    // Too long to be a key's: it goes whole, this much now and the rest as it arrives. The
    // last byte stays for SkipSequenceTail, which keeps one waiting for a time-out to end it.
    skipping_sequence = true;
    result = Drop(input.size() - 1);
  }
  bytes_examined += furthest;
  return result;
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
