/*
 * Converts names between the host's form and DOS's, keeping no state from call to call. For a
 * directory listing, names that already fit 8.3 claim their upper-cased form first, and the others
 * are reduced to a basis and numbered until the result is free. Typed names and search patterns
 * are checked and cut on a separate route that never makes an alias. Matching works on fixed
 * 11-character fields, so both sides pass through the same padding before they are compared.
 */
#include "platform/dos/DosNames.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <tuple>
#include <utility>

namespace {

constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 3;

bool IsNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCased(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperCase);
  return upper;
}

// True for empty text, so callers that need at least one character test for that themselves.
bool AllNameCharacters(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsNameCharacter);
}

// Part of a host name made fit for an alias: allowed characters in capitals, blanks and dots
// dropped, one "_" for each other character. A UTF-8 sequence counts as one character, so
// its continuation bytes are dropped.
std::string AliasCharacters(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<uint8_t>(c);
    if (IsNameCharacter(c)) {
      out.push_back(UpperCase(c));
    } else if (c != ' ' && c != '.' && (byte < 0x80 || byte >= 0xC0)) {
      out.push_back('_');
    }
  }
  return out;
}

struct AliasBasis {
  std::string name;
  std::string extension;
  bool operator<(const AliasBasis& other) const {
    return std::tie(name, extension) < std::tie(other.name, other.extension);
  }
};

// Leading dots are skipped and the last remaining dot starts the extension: "my.file.text" gives
// MYFILE and TEX, while ".profile" gives PROFILE and no extension.
AliasBasis BasisOf(std::string_view host_name) {
  std::size_t first = host_name.find_first_not_of('.');
  std::string_view rest = first == std::string_view::npos ? "" : host_name.substr(first);
  std::size_t dot = rest.rfind('.');
  AliasBasis basis;
  basis.name = AliasCharacters(rest.substr(0, dot));
  if (dot != std::string_view::npos) {
    basis.extension = AliasCharacters(rest.substr(dot + 1)).substr(0, kExtensionLength);
  }
  // A name of dots or blanks alone leaves nothing, and an alias needs something before its "~".
  if (basis.name.empty()) basis.name.push_back('_');
  return basis;
}

std::string AliasFor(const AliasBasis& basis, unsigned number) {
  std::string tail = std::to_string(number);
  // The number takes its room from the name: ~1 leaves six characters, ~10 leaves five. The min
  // keeps the unsigned subtraction from wrapping when the number is very long.
  std::string alias = basis.name.substr(0, kNameLength - std::min(tail.size() + 1, kNameLength));
  alias += '~';
  alias += tail;
  if (!basis.extension.empty()) alias.append(1, '.').append(basis.extension);
  return alias;
}

// The field must already hold blanks, as only the positions the text reaches are written. Text
// after a "*" or beyond the width is ignored.
void FillField(std::string_view text, char* field, std::size_t width) {
  for (std::size_t i = 0; i < width && i < text.size(); ++i) {
    if (text[i] == '*') {
      std::fill(field + i, field + width, '?');
      return;
    }
    field[i] = UpperCase(text[i]);
  }
}

bool IsPatternCharacter(char c) { return IsNameCharacter(c) || c == '?' || c == '*'; }

}  // namespace

bool IsShortName(std::string_view host_name) {
  std::size_t dot = host_name.find('.');
  std::string_view name = host_name.substr(0, dot);
  if (name.empty() || name.size() > kNameLength || !AllNameCharacters(name)) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view extension = host_name.substr(dot + 1);
  return !extension.empty() && extension.size() <= kExtensionLength && AllNameCharacters(extension);
}

std::vector<std::string> ShortNamesOf(std::span<const std::string> host_names) {
  std::vector<std::size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), 0);
  // Byte order puts capitals before small letters, so of CASE.VOC and case.voc the first keeps its
  // name and the second becomes CASE~1.VOC.
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return host_names[a] < host_names[b]; });

  std::vector<std::string> dos_names(host_names.size());
  std::set<std::string> taken;
  std::vector<std::size_t> needing_alias;
  // All valid names are claimed before any alias is made. Otherwise an alias could take the name
  // of a real file such as LONGNA~1.TXT.
  for (std::size_t index : order) {
    const std::string& host = host_names[index];
    if (IsShortName(host) && taken.insert(UpperCased(host)).second) {
      dos_names[index] = UpperCased(host);
    } else {
      needing_alias.push_back(index);
    }
  }
  // The next number to try per alias prefix, so that a directory of many names alike stays
  // linear: the six characters before "~" and the extension are all an alias shows.
  std::map<AliasBasis, unsigned> next_number;
  for (std::size_t index : needing_alias) {
    AliasBasis basis = BasisOf(host_names[index]);
    // From ~10 on an alias shows only five characters of the name, so two prefixes can produce the
    // same one; the check against `taken` below still keeps them apart.
    AliasBasis prefix{basis.name.substr(0, kNameLength - 2), basis.extension};
    unsigned& number = next_number.try_emplace(prefix, 1).first->second;
    std::string alias = AliasFor(basis, number);
    while (!taken.insert(alias).second) alias = AliasFor(basis, ++number);
    ++number;
    dos_names[index] = std::move(alias);
  }
  return dos_names;
}

std::optional<std::string> TypedShortName(std::string_view typed) {
  std::size_t dot = typed.find('.');
  std::string_view name = typed.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : typed.substr(dot + 1);
  // A second dot ends up in the extension and fails here. Characters beyond the cut are checked
  // too.
  if (name.empty() || !AllNameCharacters(name) || !AllNameCharacters(extension)) {
    return std::nullopt;
  }
  std::string result(name.substr(0, kNameLength));
  if (!extension.empty()) result.append(1, '.').append(extension.substr(0, kExtensionLength));
  return result;
}

std::optional<FcbName> ToFcbName(std::string_view text) {
  FcbName fcb;
  fcb.fill(' ');
  // Split at the dot, "." would come out as all blanks and ".." would be refused.
  if (text == "." || text == "..") {
    std::copy(text.begin(), text.end(), fcb.begin());
    return fcb;
  }
  std::size_t dot = text.find('.');
  std::string_view name = text.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  if (!std::all_of(name.begin(), name.end(), IsPatternCharacter) ||
      !std::all_of(extension.begin(), extension.end(), IsPatternCharacter)) {
    return std::nullopt;
  }
  FillField(name, fcb.data(), kNameLength);
  FillField(extension, fcb.data() + kNameLength, kExtensionLength);
  return fcb;
}

bool MatchesDosPattern(std::string_view pattern, std::string_view dos_name) {
  std::optional<FcbName> wanted = ToFcbName(pattern);
  std::optional<FcbName> name = ToFcbName(dos_name);
  if (!wanted || !name) return false;
  // A lone "*" leaves the extension blank in the pattern, so it matches only names without one.
  for (std::size_t i = 0; i < wanted->size(); ++i) {
    if ((*wanted)[i] != '?' && (*wanted)[i] != (*name)[i]) return false;
  }
  return true;
}

DosPath SplitDosPath(std::string_view path) {
  DosPath split;
  if (path.size() >= 2 && path[1] == ':') {
    char letter = UpperCase(path[0]);
    split.valid_drive = letter >= 'A' && letter <= 'Z';
    split.drive = split.valid_drive ? letter : 0;
    path.remove_prefix(2);
  }
  auto is_separator = [](char c) { return c == '\\' || c == '/'; };
  if (!path.empty() && is_separator(path.front())) {
    split.absolute = true;
    path.remove_prefix(1);
  }
  // A bare root or drive has no components; without this return it would get one empty component.
  if (path.empty()) return split;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(path[i])) {
      split.components.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return split;
}

// For 14 March 1995, 10:20:31, the date is 15, 3 and 14 packed as 1E6Eh and the time 10, 20 and 15
// packed as 528Fh, giving 1E6E528Fh.
uint32_t PackDosDateTime(const CalendarTime& time) {
  if (time.year < 1980) return (1u << 5 | 1u) << 16;
  if (time.year > 2107) return PackDosDateTime({2107, 12, 31, 23, 59, 58});
  uint32_t date = static_cast<uint32_t>((time.year - 1980) << 9 | time.month << 5 | time.day);
  uint32_t clock =
      static_cast<uint32_t>(time.hour << 11 | time.minute << 5 | std::min(time.second, 59) / 2);
  return date << 16 | clock;
}
