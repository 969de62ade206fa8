/*
 * Replaces a player's identifiers in dump data with salted pseudonyms. The calls run in order:
 * compute_dump_salt, collect_identifiers, make_anonymizer, then scrubbing or anonymize_value.
 * make_anonymizer sorts the identifiers into texts long enough to search for and texts that read
 * as numbers. The Anonymizer is shared mutable state whose two memo maps grow with each call, so a
 * repeated input gets its first pseudonym again, and number pseudonyms depend on the order values
 * are met. anonymize_value walks a nlohmann tree or a PackedJson document by the same rules.
 */
#include "lcu/dump/anonymizer.hpp"

#include <sodium.h>

#include <algorithm>
#include <utility>

#include "lcu/dump/object_keys.hpp"
#include "lcu/json/text.hpp"
#include "lcu/util/fatal.hpp"

namespace lcu::dump {
namespace {

// A missing key (the root, or elements of a root array) never counts as identifying.
bool is_identifying_key(std::optional<std::string_view> key) {
  return key && std::find(IDENTIFYING_KEYS.begin(), IDENTIFYING_KEYS.end(), *key) != IDENTIFYING_KEYS.end();
}

// next is computed before insertion; when the number is already mapped, try_emplace leaves the map
// unchanged and returns the old pseudonym. First distinct number gives 900000001, second
// 900000002, the first again 900000001.
std::uint64_t pseudonymize_number(Anonymizer& anonymizer, std::uint64_t number) {
  const auto next = PSEUDONYM_NUMBER_BASE + anonymizer.number_pseudonyms.size();
  return anonymizer.number_pseudonyms.try_emplace(number, next).first->second;
}

// A missing member adds nothing; a null member becomes the text "null" through its compact JSON.
void append_session_identifier(std::vector<std::string>& out, const nlohmann::json& session, const char* key) {
  const auto it = session.find(key);
  if (it == session.end()) return;
  out.push_back(it->is_string() ? it->get<std::string>() : json::compact_text(*it));
}

// Replaces the object's keys that are exactly a collected identifier.
void pseudonymize_keys(Anonymizer& anonymizer, nlohmann::json& object) {
  const auto& ids = anonymizer.identifiers;
  // Keys are matched against all identifiers, not only id_strings, so a short key such as "98765"
  // is renamed too; returning nullopt keeps the key.
  rename_object_keys(object, [&anonymizer, &ids](const std::string& key) -> std::optional<std::string> {
    if (std::find(ids.begin(), ids.end(), key) == ids.end()) return std::nullopt;
    return pseudonymize_string(anonymizer, key);
  });
}

}  // namespace

DumpSalt compute_dump_salt() {
  // sodium_init returns 1 when already started, so any non-negative result is accepted; it must
  // succeed before randombytes_buf is used.
  LT_EXPECT(sodium_init() >= 0, "libsodium failed to start");
  DumpSalt salt;
  randombytes_buf(salt.data(), salt.size());
  return salt;
}

std::vector<std::string> collect_identifiers(const std::optional<Summoner>& summoner,
                                             const std::optional<nlohmann::json>& session) {
  std::vector<std::string> ids;
  if (summoner) {
    ids.push_back(summoner->puuid);
    // Unread ids are 0 here; those, and an empty puuid, are dropped by the erase_if below.
    ids.push_back(std::to_string(summoner->summoner_id));
    ids.push_back(std::to_string(summoner->account_id));
  }
  if (session && session->is_object()) {
    // Members are read in this fixed order, whatever their order in the session object.
    for (const char* key : {"puuid", "accountId", "summonerId"}) append_session_identifier(ids, *session, key);
  }
  // Only empty texts and exactly "0" go; duplicates stay.
  std::erase_if(ids, [](const std::string& id) { return id.empty() || id == "0"; });
  return ids;
}

std::optional<std::uint64_t> identifier_number(std::string_view text) {
  // Only one plus is removed, so "++1" fails on the second plus as a non-digit.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // value * 10 + digit fits exactly when value <= (UINT64_MAX - digit) / 10. For
    // "18446744073709551616", value is 1844674407370955161 before the last digit 6, and the bound
    // is 1844674407370955160, so it is rejected; with last digit 5 the bound equals value and the
    // text is accepted.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // Leading zeros are accepted ("007" is 7), but any text worth zero, such as "+0", is not a
  // number identifier.
  if (value == 0) return std::nullopt;
  return value;
}

Anonymizer make_anonymizer(std::vector<std::string> identifiers, const DumpSalt& salt) {
  Anonymizer anonymizer;
  for (const auto& id : identifiers) {
    // One identifier can land in both lists, for example "12345678"; "98765" has only 5 bytes and
    // becomes a number only.
    if (id.size() >= kMinTextIdentifierBytes) anonymizer.id_strings.push_back(id);
    if (auto number = identifier_number(id)) anonymizer.id_numbers.push_back(*number);
  }
  anonymizer.identifiers = std::move(identifiers);
  anonymizer.salt = salt;
  return anonymizer;
}

std::string pseudonymize_string(Anonymizer& anonymizer, std::string_view text) {
  const std::string key(text);
  // The memo check comes before hashing, so a text is hashed once per Anonymizer.
  if (auto it = anonymizer.string_pseudonyms.find(key); it != anonymizer.string_pseudonyms.end()) return it->second;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, anonymizer.salt.data(), anonymizer.salt.size());
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  // 6 digest bytes give 12 hex characters, plus the terminator sodium_bin2hex writes.
  char hex[2 * 6 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, 6);
  std::string pseudonym = "anon-" + std::string(hex, 12);
  anonymizer.string_pseudonyms.emplace(key, pseudonym);
  return pseudonym;
}

std::optional<std::string> scrubbed_if_any(Anonymizer& anonymizer, std::string_view text) {
  std::optional<std::string> current;
  for (const std::string& id : anonymizer.id_strings) {
    // Each identifier searches the text the previous ones left; current stays empty until the
    // first hit, so nothing is copied when no identifier occurs.
    const std::string_view now = current ? std::string_view(*current) : text;
    std::size_t at = now.find(id);
    if (at == std::string_view::npos) continue;
    const std::string pseudonym = pseudonymize_string(anonymizer, id);
    std::string replaced;
    replaced.reserve(now.size());
    std::size_t from = 0;
    // from moves past each match, so occurrences are replaced left to right without overlap. now
    // may view *current, which is overwritten only after this loop, so the view stays valid while
    // it is read.
    for (; at != std::string_view::npos; at = now.find(id, from)) {
      replaced.append(now.substr(from, at - from)).append(pseudonym);
      from = at + id.size();
    }
    replaced.append(now.substr(from));
    current = std::move(replaced);
  }
  return current;
}

bool scrub_identifiers_in_place(Anonymizer& anonymizer, std::string& text) {
  auto scrubbed = scrubbed_if_any(anonymizer, text);
  if (!scrubbed) return false;
  text = std::move(*scrubbed);
  return true;
}

std::string scrub_identifiers(Anonymizer& anonymizer, std::string_view text) {
  std::string out(text);
  scrub_identifiers_in_place(anonymizer, out);
  return out;
}

void anonymize_value(Anonymizer& anonymizer, nlohmann::json& value, std::optional<std::string_view> key) {
  // Only values held as unsigned integers qualify; negative integers and doubles with the same
  // digits stay.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // Zero is never replaced, even under an identifying key.
    if (number == 0) return;
    const auto& ids = anonymizer.id_numbers;
    if (is_identifying_key(key) || std::find(ids.begin(), ids.end(), number) != ids.end()) {
      value = pseudonymize_number(anonymizer, number);
    }
  } else if (value.is_string()) {
    auto& text = value.get_ref<std::string&>();
    // An empty text under an identifying key goes through scrubbing instead, which leaves it
    // empty.
    if (is_identifying_key(key) && !text.empty()) {
      text = pseudonymize_string(anonymizer, text);
    } else {
      scrub_identifiers_in_place(anonymizer, text);
    }
  } else if (value.is_array()) {
    // Elements inherit the array's key, so nested arrays under an identifying key are replaced
    // throughout.
    for (auto& element : value) anonymize_value(anonymizer, element, key);
  } else if (value.is_object()) {
    // Values are handled first and keys renamed afterwards, so renaming does not disturb this
    // iteration.
    for (auto& [member_key, member] : value.items()) anonymize_value(anonymizer, member, member_key);
    pseudonymize_keys(anonymizer, value);
  }
}

namespace {

// The caller decides identifying from the key and passes the flag down. slot is replaced by a
// newly made node only when its value changes.
void anonymize_packed(Anonymizer& anonymizer, json::PackedJson& document, json::PackedJson::Node& slot,
                      bool identifying) {
  switch (document.kind(slot)) {
    case json::PackedJson::Kind::Unsigned: {
      const std::uint64_t number = document.unsigned_number(slot);
      if (number == 0) return;
      const auto& ids = anonymizer.id_numbers;
      if (identifying || std::find(ids.begin(), ids.end(), number) != ids.end()) {
        slot = document.make_unsigned(pseudonymize_number(anonymizer, number));
      }
      break;
    }
    case json::PackedJson::Kind::String: {
      const std::string_view text = document.string(slot);
      if (identifying && !text.empty()) {
        slot = document.make_string(pseudonymize_string(anonymizer, text));
      } else if (auto scrubbed = scrubbed_if_any(anonymizer, text)) {
        slot = document.make_string(*scrubbed);
      }
      break;
    }
    case json::PackedJson::Kind::Array:
      for (auto& element : document.children(slot)) anonymize_packed(anonymizer, document, element, identifying);
      break;
    case json::PackedJson::Kind::Object: {
      const auto members = document.children(slot);
      // Children are read as alternating key and value nodes: the key at i, its value at i + 1.
      for (std::size_t i = 0; i < members.size(); i += 2) {
        anonymize_packed(anonymizer, document, members[i + 1], is_identifying_key(document.string(members[i])));
      }
      const auto& ids = anonymizer.identifiers;
      // Keys are renamed after all values, matching against every identifier, as in
      // pseudonymize_keys.
      document.rename_keys(slot, [&anonymizer, &ids](std::string_view key) -> std::optional<std::string> {
        if (std::find(ids.begin(), ids.end(), key) == ids.end()) return std::nullopt;
        return pseudonymize_string(anonymizer, key);
      });
      break;
    }
    default:
      break;
  }
}

}  // namespace

void anonymize_value(Anonymizer& anonymizer, json::PackedJson& value) {
  anonymize_packed(anonymizer, value, value.root(), false);
}

std::string scrub_user_path(std::string_view path) {
  for (const std::string_view marker :
       {std::string_view("\\Users\\"), std::string_view("/Users/"), std::string_view("/home/")}) {
    // Markers are tried in list order, so the first marker in the list that occurs wins even if
    // another appears earlier in the path.
    const std::size_t at = path.find(marker);
    if (at == std::string_view::npos) continue;
    const std::size_t name = at + marker.size();
    // find_first_of gives npos when no separator follows; min clamps it to the end. For "/home/",
    // name and end are both 6, giving "/home/<user>".
    const std::size_t end = std::min(path.find_first_of("\\/", name), path.size());
    return std::string(path.substr(0, name)) + "<user>" + std::string(path.substr(end));
  }
  return std::string(path);
}

}  // namespace lcu::dump
