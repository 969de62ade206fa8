// The strict decimal readers against a slow reference: same acceptance, same values, and the
// decimal text of a value reads back as that value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "lcu/util/decimal.hpp"

namespace {

// Reference: sign, digits only, value kept in 128 bits (saturated once it is far too large).
struct Reference {
  bool ok = false;
  bool negative = false;
  unsigned __int128 value = 0;
};

Reference reference(std::string_view t, bool allow_minus) {
  Reference r;
  if (!t.empty() && (t[0] == '+' || (allow_minus && t[0] == '-'))) {
    r.negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return r;
  for (char c : t) {
    if (c < '0' || c > '9') return r;
    if (r.value < (static_cast<unsigned __int128>(1) << 100)) r.value = r.value * 10 + static_cast<unsigned>(c - '0');
  }
  r.ok = true;
  return r;
}

template <class T>
void check_unsigned(std::optional<T> got, std::string_view text, unsigned __int128 max) {
  const Reference r = reference(text, false);
  const bool expect = r.ok && r.value <= max;
  if (got.has_value() != expect) std::abort();
  if (got && *got != static_cast<T>(r.value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_unsigned(lcu::parse_u16(text), text, 0xFFFF);
  check_unsigned(lcu::parse_u32(text), text, 0xFFFFFFFFu);
  check_unsigned(lcu::parse_u64(text), text, ~std::uint64_t{0});

  const auto i = lcu::parse_i64(text);
  const Reference r = reference(text, true);
  using U128 = unsigned __int128;
  const U128 limit = r.negative ? (U128{1} << 63) : (U128{1} << 63) - 1;
  if (i.has_value() != (r.ok && r.value <= limit)) std::abort();
  if (i) {
    const __int128 expected = r.negative ? -static_cast<__int128>(r.value) : static_cast<__int128>(r.value);
    if (*i != expected) std::abort();
    if (lcu::parse_i64(lcu::decimal_text(*i)) != i) std::abort();
  }
  return 0;
}
