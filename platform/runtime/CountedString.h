// A text with a declared maximum length, as the program's texts are: every store keeps only as
// many leading characters as fit. Characters are code page 437 bytes, held in place after a
// length byte as on the PC, so a record with a CountedString<8> field is as small as the DOS
// record was (the picker's heap records depend on it: the heap is 35,008 bytes).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

template <std::size_t Capacity>
class CountedString {
  static_assert(Capacity >= 1 && Capacity <= 255, "a counted string holds at most 255 characters");

 public:
  CountedString() = default;
  CountedString(std::string_view text) { Assign(text); }
  CountedString(const std::string& text) : CountedString(std::string_view(text)) {}
  CountedString(const char* text) : CountedString(std::string_view(text)) {}
  template <std::size_t Other>
  CountedString(const CountedString<Other>& other) : CountedString(other.View()) {}

  CountedString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  CountedString& operator=(const std::string& text) { return *this = std::string_view(text); }
  CountedString& operator=(const char* text) { return *this = std::string_view(text); }
  template <std::size_t Other>
  CountedString& operator=(const CountedString<Other>& other) {
    return *this = other.View();
  }

  static constexpr std::size_t MaxLength() { return Capacity; }
  std::size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  std::string_view View() const { return std::string_view(chars_.data(), length_); }
  std::string Str() const { return std::string(View()); }
  operator std::string_view() const { return View(); }
  char operator[](std::size_t index) const { return chars_[index]; }

  friend bool operator==(const CountedString& a, std::string_view b) { return a.View() == b; }
  friend std::string operator+(const CountedString& a, std::string_view b) {
    return a.Str() + std::string(b);
  }
  friend std::string operator+(std::string_view a, const CountedString& b) {
    return std::string(a) + b.Str();
  }
  template <std::size_t Other>
  friend std::string operator+(const CountedString& a, const CountedString<Other>& b) {
    return a.Str() + b.Str();
  }

 private:
  void Assign(std::string_view text) {
    length_ = static_cast<uint8_t>(std::min(text.size(), Capacity));
    std::char_traits<char>::move(chars_.data(), text.data(), length_);  // may be our own text
  }

  uint8_t length_ = 0;
  std::array<char, Capacity> chars_{};
};

using String255 = CountedString<255>;
