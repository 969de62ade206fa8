#pragma once
// Sorting many records by a text without reaching into each record for every comparison.
//
// A sort compares each record a dozen times or more; when the text lives in the record (or in
// its heap buffer), every comparison costs cache misses across megabytes. A TextOrderKey holds
// the text's first bytes as numbers that order exactly as the bytes do, so most comparisons
// touch only the keys, which lie side by side. Texts up to kPacked bytes (the collection's
// dates among them) never need the text itself.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lcu {

class TextOrderKey {
 public:
  static constexpr std::size_t kPacked = 24;

  // `text` must outlive the key and stay unchanged.
  explicit TextOrderKey(const std::string& text);

  // The sign of text.compare(other's text): bytes compared as unsigned, a prefix first.
  int compare(const TextOrderKey& other) const;

 private:
  std::array<std::uint64_t, kPacked / 8> words_{};  // big-endian, zero past the end
  std::size_t size_;
  const std::string* text_;
};

}  // namespace lcu
