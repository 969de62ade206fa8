#include "lcu/collection/inventory.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

#include "lcu/json/parallel_reader.hpp"
#include "lcu/json/reader.hpp"

namespace lcu::model {

namespace {

// One entry as the client sends it. Members that decide nothing are still read, because a
// mistyped member makes the whole entry unreadable.
struct RawInventoryEntry {
  std::int64_t item_id = 0;
  std::string inventory_type;
  std::optional<std::string> purchase_date;
  std::optional<std::int64_t> quantity;
  std::optional<std::string> ownership_type;
  std::optional<std::string> expiration_date;
  bool f2p = false;
  bool rental = false;
  bool loyalty = false;
  json::AnyValue loyalty_sources;  // anything, null included
};

// The client's format numbers the members in this order: an entry may also come as an array of
// its values in that order.
constexpr auto json_record(json::For<RawInventoryEntry>) {
  using json::field;
  return json::record<RawInventoryEntry>(
             "RawInventoryEntry", field("item_id", &RawInventoryEntry::item_id),
             field("inventory_type", &RawInventoryEntry::inventory_type),
             field("purchase_date", &RawInventoryEntry::purchase_date), field("quantity", &RawInventoryEntry::quantity),
             field("ownership_type", &RawInventoryEntry::ownership_type),
             field("expiration_date", &RawInventoryEntry::expiration_date), field("f2p", &RawInventoryEntry::f2p),
             field("rental", &RawInventoryEntry::rental), field("loyalty", &RawInventoryEntry::loyalty),
             field("loyalty_sources", &RawInventoryEntry::loyalty_sources))
      .camel_case()
      .positional();
}

OwnershipType ownership_of(const RawInventoryEntry& entry) {
  // The flags win over the text: a free-rotation champion still says "OWNED" at times.
  if (entry.f2p) return OwnershipType::F2p;
  if (entry.rental) return OwnershipType::Rented;
  if (entry.loyalty) return OwnershipType::Loyalty;
  if (!entry.ownership_type) return OwnershipType::Unknown;
  const std::string& text = *entry.ownership_type;
  if (text == "OWNED") return OwnershipType::Owned;
  if (text == "RENTED") return OwnershipType::Rented;
  if (text == "F2P") return OwnershipType::F2p;
  if (text == "LOYALTY") return OwnershipType::Loyalty;
  return OwnershipType::Unknown;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ItemCategory category_of_inventory_type(std::string_view inventory_type) {
  static constexpr std::array<std::pair<std::string_view, ItemCategory>, 19> kTable = {{
      {"CHAMPION", ItemCategory::Champion},
      {"CHAMPION_SKIN", ItemCategory::ChampionSkin},
      {"WARD_SKIN", ItemCategory::WardSkin},
      {"SUMMONER_ICON", ItemCategory::SummonerIcon},
      {"EMOTE", ItemCategory::Emote},
      {"REGALIA_BANNER", ItemCategory::RegaliaBanner},
      {"REGALIA_CREST", ItemCategory::RegaliaCrest},
      {"STATSTONE", ItemCategory::Statstone},
      {"SKIN_AUGMENT", ItemCategory::SkinAugment},
      {"NEXUS_FINISHER", ItemCategory::NexusFinisher},
      {"SKIN_BORDER", ItemCategory::SkinBorder},
      {"ACHIEVEMENT_TITLE", ItemCategory::AchievementTitle},
      {"COMPANION", ItemCategory::TftCompanion},
      {"TFT_MAP_SKIN", ItemCategory::TftMapSkin},
      {"TFT_DAMAGE_SKIN", ItemCategory::TftDamageSkin},
      {"TFT_ZOOM_SKIN", ItemCategory::TftZoomSkin},
      {"TFT_PLAYBOOK", ItemCategory::TftPlaybook},
      {"EVENT_PASS", ItemCategory::EventPass},
      {"BUNDLES", ItemCategory::Bundle},
  }};
  for (const auto& [type, category] : kTable) {
    if (type == inventory_type) return category;
  }
  return ItemCategory::Other;
}

namespace {

// Whether the text is the client's compact UTC timestamp, which normalize_purchase_date rewrites.
bool is_compact_utc(std::string_view text) {
  if (text.size() < 15 || text[8] != 'T') return false;
  for (std::size_t i = 0; i < 15; ++i) {
    if (i != 8 && !is_digit(text[i])) return false;
  }
  // Only a UTC text may be relabelled as UTC.
  const std::string_view rest = text.substr(15);
  bool utc = rest.empty() || rest == "Z";
  if (!utc && rest.size() >= 3 && rest.front() == '.' && rest.back() == 'Z') {
    utc = true;
    for (char c : rest.substr(1, rest.size() - 2)) utc = utc && is_digit(c);
  }
  return utc;
}

// The 20 bytes "YYYY-MM-DDTHH:MM:SSZ" of a compact timestamp (its first 15 bytes are enough).
void write_rfc3339(std::string_view compact, char* out) {
  const char text[20] = {compact[0],  compact[1],  compact[2], compact[3],  '-',         compact[4],  compact[5],
                         '-',         compact[6],  compact[7], 'T',         compact[9],  compact[10], ':',
                         compact[11], compact[12], ':',        compact[13], compact[14], 'Z'};
  std::memcpy(out, text, sizeof text);
}

}  // namespace

std::string normalize_purchase_date(std::string_view text) {
  if (!is_compact_utc(text)) return std::string(text);
  std::string out(20, '\0');
  write_rfc3339(text, out.data());
  return out;
}

namespace {

// normalize_purchase_date in the text's own buffer (the client's text is usually the 20 bytes of
// "YYYYMMDDTHHMMSS.mmmZ").
std::string normalized_purchase_date(std::string&& text) {
  if (!is_compact_utc(text)) return std::move(text);
  char normalized[20];
  write_rfc3339(text, normalized);
  text.assign(normalized, sizeof normalized);
  return std::move(text);
}

}  // namespace

namespace {

InventoryItem to_item(RawInventoryEntry& entry) {
  InventoryItem item;
  item.category = category_of_inventory_type(entry.inventory_type);
  item.game = game_of(item.category);
  item.inventory_type = std::move(entry.inventory_type);
  item.item_id = entry.item_id;
  item.ownership_type = ownership_of(entry);
  if (entry.purchase_date) item.purchase_date = normalized_purchase_date(std::move(*entry.purchase_date));
  return item;
}

using EntryList = json::TolerantList<RawInventoryEntry>;

void append_items(std::vector<RawInventoryEntry>& entries, std::vector<InventoryItem>& out) {
  out.reserve(out.size() + entries.size());
  for (auto& entry : entries) out.push_back(to_item(entry));
}

}  // namespace

std::optional<InventoryItem> normalize_inventory_entry(const nlohmann::json& entry) {
  auto raw = json::read_value<RawInventoryEntry>(entry);
  if (!raw) return std::nullopt;
  return to_item(*raw);
}

void normalize_inventory_entries(const nlohmann::json& entries, std::vector<InventoryItem>& out) {
  if (!entries.is_array()) return;
  for (const nlohmann::json& element : entries) {
    if (auto item = normalize_inventory_entry(element)) out.push_back(std::move(*item));
  }
}

Result<std::vector<InventoryItem>, json::JsonError> normalize_inventory_text(json::Text text) {
  std::vector<InventoryItem> items;
  const auto first = text.view().find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text.view()[first] == '{') {
    // Member arrays in ascending byte order of the names; a repeated name keeps its last value,
    // as in a parsed value. Members of other kinds read as empty lists.
    std::map<std::string, std::vector<RawInventoryEntry>> members;
    auto read = json::read_object_entries<EntryList>(text, [&members](std::string&& name, EntryList&& list) {
      members.insert_or_assign(std::move(name), std::move(list.items));
    });
    if (read) {
      for (auto& [name, entries] : members) append_items(entries, items);
      return items;
    }
  } else if (auto list = json::read_in_parallel<RawInventoryEntry>(
                 text, [](RawInventoryEntry&& entry) { return to_item(entry); })) {
    // The bulk answer is a list of some ten thousand entries, and the next request waits for it.
    return std::move(*list);
  }
  // The text does not read: parse it whole for the parser's own error (and, should the parse
  // succeed after all, its items).
  auto value = json::parse_value(text);
  if (!value) return fail(std::move(value.error()));
  return normalize_inventory(*value);
}

namespace {
struct ToItem {
  InventoryItem operator()(RawInventoryEntry&& entry) const { return to_item(entry); }
};
}  // namespace

struct InventoryReadWhileArriving::Reading {
  json::ListReadWhileArriving<RawInventoryEntry, false, ToItem> list{ToItem{}};
};

InventoryReadWhileArriving::InventoryReadWhileArriving() : reading_(std::make_unique<Reading>()) {}
InventoryReadWhileArriving::~InventoryReadWhileArriving() = default;

BodyWatcher& InventoryReadWhileArriving::watcher() { return reading_->list.watcher(); }

void InventoryReadWhileArriving::give_up() { reading_->list.give_up(); }

Result<std::vector<InventoryItem>, json::JsonError> InventoryReadWhileArriving::finish(json::Text text) {
  // The bulk answer is a list; an object of lists, or a text that does not read, is read as
  // normalize_inventory_text reads it.
  const auto first = text.view().find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text.view()[first] != '{') {
    if (auto items = reading_->list.finish(text)) return std::move(*items);
  } else {
    reading_->list.give_up();
  }
  return normalize_inventory_text(text);
}

std::vector<InventoryItem> normalize_inventory(const nlohmann::json& answer) {
  std::vector<InventoryItem> items;
  if (answer.is_array()) {
    normalize_inventory_entries(answer, items);
  } else if (answer.is_object()) {
    // nlohmann::json keeps members in ascending byte order of their names.
    for (const auto& member : answer) {
      if (member.is_array()) normalize_inventory_entries(member, items);
    }
  }
  return items;
}

}  // namespace lcu::model
