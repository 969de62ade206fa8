// The strict JSON reader against nlohmann's own parser on arbitrary bytes:
// - whatever the typed text route accepts, the value route accepts with the same record;
// - whatever parse_value accepts, nlohmann accepts with the same value, and the ordered writer
//   writes it exactly as dump() does;
// - what nlohmann accepts within the nesting limit (no BOM, no NUL) parse_value accepts too;
// - no input crashes, hangs or leaks, and every text error carries a position;
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/json_fuzz_records.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/json/text.hpp"
#include "lcu/json/writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto items = lcu::json::read<std::vector<fuzz::Item>>(text);
  const auto one = lcu::json::read<fuzz::Item>(text);
  for (const auto* e : {items ? nullptr : &items.error(), one ? nullptr : &one.error()}) {
    if (e != nullptr && e->line == 0) std::abort();
  }

  const auto tree = lcu::json::parse_value(text);
  if ((items || one) && !tree) std::abort();
  if (tree) {
    const auto theirs = nlohmann::json::parse(text, nullptr, false);
    if (theirs.is_discarded() || theirs != *tree) std::abort();
    lcu::json::JsonWriter writer;
    writer.value(*tree);
    if (writer.text() != lcu::json::compact_text(*tree)) std::abort();

    if (items) {
      const auto by_value = lcu::json::read_value<std::vector<fuzz::Item>>(*tree);
      if (!by_value || by_value->size() != items->size()) std::abort();
      for (std::size_t i = 0; i < items->size(); ++i) {
        if (!fuzz::same((*items)[i], (*by_value)[i])) std::abort();
      }
    }
    if (one) {
      const auto by_value = lcu::json::read_value<fuzz::Item>(nlohmann::json(*tree));
      if (!by_value || !fuzz::same(*one, *by_value)) std::abort();
    }
  } else {
    const auto theirs = nlohmann::json::parse(text, nullptr, false);
    const bool bom = text.rfind("\xEF\xBB\xBF", 0) == 0;
    const bool nul = text.find('\0') != std::string::npos;
    if (!theirs.is_discarded() && !bom && !nul && fuzz::depth_of(theirs) <= lcu::json::kMaxDepth) std::abort();
  }
  return 0;
}
