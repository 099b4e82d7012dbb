// A text with a declared maximum length, as the program's texts are: every store keeps only as
// many leading characters as fit. Characters are code page 437 bytes held in a std::string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Keeps a text cut to its first Capacity characters. The constructors and assignments that take
// text all end in a string_view version that stores substr(0, Capacity), so text_ never exceeds
// the limit, and a text from another capacity is cut again. Joining with + returns a plain
// std::string without a limit, so the cut comes only when the result is stored back.
template <std::size_t Capacity>
class CountedString {
  static_assert(Capacity >= 1 && Capacity <= 255, "a counted string holds at most 255 characters");

 public:
  CountedString() = default;
  CountedString(std::string_view text) : text_(text.substr(0, Capacity)) {}
  CountedString(const std::string& text) : CountedString(std::string_view(text)) {}
  // The pointer must not be null, and the text ends at its first zero byte.
  CountedString(const char* text) : CountedString(std::string_view(text)) {}
  template <std::size_t Other>
  CountedString(const CountedString<Other>& other) : CountedString(other.View()) {}

  CountedString& operator=(std::string_view text) {
    text_.assign(text.substr(0, Capacity));
    return *this;
  }
  CountedString& operator=(const std::string& text) { return *this = std::string_view(text); }
  CountedString& operator=(const char* text) { return *this = std::string_view(text); }
  template <std::size_t Other>
  CountedString& operator=(const CountedString<Other>& other) {
    return *this = other.View();
  }

  static constexpr std::size_t MaxLength() { return Capacity; }
  std::size_t Length() const { return text_.size(); }
  bool Empty() const { return text_.empty(); }
  std::string_view View() const { return text_; }
  const std::string& Str() const { return text_; }
  operator std::string_view() const { return text_; }
  // The index is 0-based; an index equal to Length() gives a zero character.
  char operator[](std::size_t index) const { return text_[index]; }

  // The right side is compared uncut: a capacity of 3 holding "ABC" differs from "ABCD", though
  // storing "ABCD" gives "ABC".
  friend bool operator==(const CountedString& a, std::string_view b) { return a.text_ == b; }
  friend std::string operator+(const CountedString& a, std::string_view b) {
    return a.text_ + std::string(b);
  }
  friend std::string operator+(std::string_view a, const CountedString& b) {
    return std::string(a) + b.text_;
  }
  template <std::size_t Other>
  friend std::string operator+(const CountedString& a, const CountedString<Other>& b) {
    return a.text_ + b.Str();
  }

 private:
  std::string text_;
};

using String255 = CountedString<255>;
