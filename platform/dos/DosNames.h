// The 8.3 name rules of DOS as pure functions over bytes: which host names DOS can show as they
// are, the aliases for the others, the form DOS gives a typed name, path splitting, wildcard
// matching and the packed date and time. No file system is touched here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/Clock.h"

// True when `host_name` is a valid 8.3 name apart from letter case: one to eight name
// characters, optionally a dot and one to three extension characters, all of them characters
// DOS allows (letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~).
bool IsShortName(std::string_view host_name);

// The names DOS shows for the host names of one directory, index for index. A valid 8.3 name
// is shown upper-cased; every other name, and a second name that differs from an earlier one
// only in case, gets an alias BASE~N.EXT that is unique in the directory. The result depends
// only on the set of names, never on their order or on the machine.
std::vector<std::string> ShortNamesOf(std::span<const std::string> host_names);

// A name as the program typed it, cut to 8.3 the way DOS cuts it (name to 8 characters,
// extension to 3), case kept. Empty when DOS could not form a name from it: no name part, a
// second dot, or a character DOS forbids (control characters, blanks, bytes above 7Fh,
// wildcards, " + , / : ; < = > [ \ ] |).
std::optional<std::string> TypedShortName(std::string_view typed);

// The 11-character directory-entry form of a name or a pattern: name blank-padded to 8, then
// extension padded to 3, in capitals. A "*" fills the rest of its field with "?". "." and ".."
// keep their dots. Empty when the text holds a character DOS forbids in a pattern.
using FcbName = std::array<char, 11>;
std::optional<FcbName> ToFcbName(std::string_view name_or_pattern);

// DOS's wildcard match: "?" matches any character or the padding, so "*.*" matches names
// without an extension and "TEST?.VOC" matches TEST.VOC. Letter case is ignored.
bool MatchesDosPattern(std::string_view pattern, std::string_view dos_name);

// A DOS path split up: the drive letter (upper-cased, 0 when none was given), whether it starts
// at the root, and the components between backslashes (or slashes), empty ones included.
struct DosPath {
  char drive = 0;
  bool valid_drive = true;  // false when the two first characters are a colon after a non-letter
  bool absolute = false;
  std::vector<std::string> components;
};
DosPath SplitDosPath(std::string_view path);

// The packed DOS date (high word) and time (low word). Years before 1980 give 1 January 1980
// 00:00:00 and years after 2107 the last moment DOS can store; seconds are kept in 2 s steps.
uint32_t PackDosDateTime(const CalendarTime& time);
