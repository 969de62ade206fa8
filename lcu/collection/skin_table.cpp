/*
 * Builds and completes the skin table. skins.json is read either all at once or while it arrives,
 * and both ways pass each parsed member through one callback, where a repeated key keeps the later
 * skin. Every lookup and insert goes through format_id, so the decimal text of an id is the only
 * key form. After parsing, expand_quest_skin_tiers adds an entry for each missing tier of a tiered
 * skin. SkinsJsonReadWhileArriving needs watcher() handed to the request before finish() or
 * give_up() is called.
 */
#include "lcu/collection/skin_table.hpp"

#include <charconv>

#include "lcu/json/parallel_reader.hpp"

namespace lcu::collection {

std::string format_id(std::int64_t id) {
  // The longest int64 text, "-9223372036854775808", is 20 characters, so 24 bytes always suffice
  // and the to_chars error is not checked.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, id);
  return std::string(buffer, result.ptr);
}

std::optional<std::int64_t> compose_skin_id(std::int64_t champion_id, std::int64_t number) {
  std::int64_t scaled = 0;
  std::int64_t id = 0;
  // Each step is checked. With champion_id = INT64_MAX / 1000, a number of 807 reaches INT64_MAX
  // exactly, while 808 overflows the add and gives no id.
  if (__builtin_mul_overflow(champion_id, std::int64_t{1000}, &scaled)) return std::nullopt;
  if (__builtin_add_overflow(scaled, number, &id)) return std::nullopt;
  return id;
}

std::optional<GameDataSkin> insert_skin(SkinTable& table, std::string_view key, GameDataSkin skin) {
  auto found = table.find(key);
  if (found == table.end()) {
    table.emplace(std::string(key), std::move(skin));
    return std::nullopt;
  }
  // The old skin is moved out before it is overwritten so it can be handed back; the stored key
  // string is left as it was.
  std::optional<GameDataSkin> previous(std::move(found->second));
  found->second = std::move(skin);
  return previous;
}

namespace {

// The table of a whole reading, whichever way it was read.
template <class Read>
Result<SkinTable, GameDataError> skin_table_of(Read&& read) {
  SkinTable table;
  // About 1,800 skins in a current client; reserving avoids most rehashing.
  table.reserve(2048);
  // The reader calls this once per member. The key string is moved into the table only when it is
  // new; otherwise the existing key text stays.
  auto result = read([&table](std::string&& key, GameDataSkin&& skin) {
    auto found = table.find(std::string_view(key));
    if (found == table.end()) {
      table.emplace(std::move(key), std::move(skin));
    } else {
      found->second = std::move(skin);  // a repeated member name: the later skin wins
    }
  });
  if (!result) return fail(std::move(result.error()));
  return table;
}

}  // namespace

Result<SkinTable, GameDataError> parse_skins_json(json::Text text) {
  return skin_table_of(
      [&text](auto&& on_entry) { return json::read_object_entries_in_parallel<GameDataSkin>(text, on_entry); });
}

struct SkinsJsonReadWhileArriving::Reading {
  json::ObjectEntriesReadWhileArriving<GameDataSkin> entries;
};

// Reading keeps the arriving-entries reader behind a pointer, so its type stays out of the header;
// the constructor always sets reading_.
SkinsJsonReadWhileArriving::SkinsJsonReadWhileArriving() : reading_(std::make_unique<Reading>()) {}
SkinsJsonReadWhileArriving::~SkinsJsonReadWhileArriving() = default;

BodyWatcher& SkinsJsonReadWhileArriving::watcher() { return reading_->entries.watcher(); }

void SkinsJsonReadWhileArriving::give_up() { reading_->entries.give_up(); }

Result<SkinTable, GameDataError> SkinsJsonReadWhileArriving::finish(json::Text text) {
  // This shares skin_table_of with parse_skins_json, so repeated names and failures are handled
  // the same way.
  return skin_table_of([this, &text](auto&& on_entry) { return reading_->entries.finish(text, on_entry); });
}

const GameDataSkin* find_skin(const SkinTable& table, std::int64_t id) {
  // A skin stored under other text for the same number, such as "01", is not found for id 1.
  const auto found = table.find(std::string_view(format_id(id)));
  return found == table.end() ? nullptr : &found->second;
}

GameDataSkin make_tier_skin(const GameDataSkin& parent, const GameDataSkin& tier) {
  GameDataSkin skin;
  skin.id = tier.id;
  skin.name = tier.name;
  skin.is_base = false;
  skin.is_legacy = parent.is_legacy;
  skin.rarity = parent.rarity;
  // Only the tile falls back to the parent's; a tier without splash or load-screen paths keeps
  // them empty.
  skin.tile_path = tier.tile_path ? tier.tile_path : parent.tile_path;
  skin.splash_path = tier.splash_path;
  skin.uncentered_splash_path = tier.uncentered_splash_path;
  skin.load_screen_path = tier.load_screen_path;
  skin.chromas = tier.chromas;
  // No quest-skin info: tiers nested inside a tier are never added.
  return skin;
}

std::vector<std::int64_t> collect_tier_ids(const GameDataSkin& skin) {
  std::vector<std::int64_t> ids;
  if (!skin.quest_skin_info) return ids;
  ids.reserve(skin.quest_skin_info->tiers.size());
  for (const GameDataSkin& tier : skin.quest_skin_info->tiers) ids.push_back(tier.id);
  return ids;
}

void expand_quest_skin_tiers(SkinTable& table) {
  // Collected apart so the table is never changed while it is being visited; the key test
  // sees the table as it stood when the call began.
  std::vector<GameDataSkin> added;
  for (const auto& [key, parent] : table) {
    if (!parent.quest_skin_info) continue;
    for (const GameDataSkin& tier : parent.quest_skin_info->tiers) {
      if (tier.id <= 0 || tier.id == parent.id) continue;
      // The table does not change during this loop, so a tier id listed by two parents, or twice
      // by one, is queued each time. insert_skin then lets the last queued copy replace the
      // earlier ones.
      if (table.find(std::string_view(format_id(tier.id))) != table.end()) continue;
      added.push_back(make_tier_skin(parent, tier));
    }
  }
  // Inserts happen only after the visit ends, so a rehash caused by an insert cannot disturb the
  // iteration.
  for (GameDataSkin& skin : added) {
    const std::string key = format_id(skin.id);
    insert_skin(table, key, std::move(skin));
  }
}

}  // namespace lcu::collection
