// Where a call was made, for the run-time error report's address. It stands in for
// std::source_location, which clang 14 cannot build with libstdc++ 12 (no
// __builtin_source_location there); the builtins used here exist in both compilers. As with
// std::source_location, a defaulted `SourceSite site = SourceSite::current()` parameter names
// the caller's place.
#pragma once

struct SourceSite {
  static constexpr SourceSite current(const char* file = __builtin_FILE(),
                                      unsigned line = __builtin_LINE()) noexcept {
    return SourceSite{file, line};
  }
  constexpr const char* file_name() const noexcept { return file; }
  constexpr unsigned line() const noexcept { return line_number; }

  const char* file = "";
  unsigned line_number = 0;
};
