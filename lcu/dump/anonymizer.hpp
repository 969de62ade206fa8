#pragma once
// Pseudonyms for the player's identifiers in an anonymized dump. Every dump gets a fresh secret
// salt, so the same identifier reads the same everywhere inside one dump and differently in
// every other dump; the salt is never written, logged or sent.
//
// Texts become "anon-" + 12 lower-case hex digits (the start of SHA-256 over salt and text);
// numbers stay numbers: the n-th distinct number met (n from 0) becomes 900000001 + n.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/connection/client.hpp"
#include "lcu/json/packed_value.hpp"

namespace lcu::dump {

// Object keys whose values are always pseudonymized (exact, case-sensitive).
inline constexpr std::array<std::string_view, 18> IDENTIFYING_KEYS = {
    "puuid",         "summonerId",   "accountId",
    "gameName",      "tagLine",      "gameTag",
    "displayName",   "internalName", "summonerInternalName",
    "summonerName",  "playerName",   "pid",
    "statusMessage", "uuid",         "email",
    "idToken",       "accessToken",  "token"};

inline constexpr std::uint64_t PSEUDONYM_NUMBER_BASE = 900000001;

// Identifiers shorter than this are never searched for inside texts (too many false hits).
inline constexpr std::size_t kMinTextIdentifierBytes = 6;

using DumpSalt = std::array<unsigned char, 32>;

// 32 bytes from the operating system's secure random source, new for every call.
DumpSalt compute_dump_salt();

// The player's known identifiers: the summoner's puuid, summonerId and accountId (decimal), then
// the login session's "puuid", "accountId" and "summonerId" (a string as its text, any other
// value as its compact JSON), without empty texts and texts that are exactly "0". Duplicates stay.
std::vector<std::string> collect_identifiers(const std::optional<Summoner>& summoner,
                                             const std::optional<nlohmann::json>& session);

// The whole text as a non-zero unsigned 64-bit decimal, an optional single leading "+" allowed.
std::optional<std::uint64_t> identifier_number(std::string_view text);

struct Anonymizer {
  std::vector<std::string> identifiers;   // all collected identifiers, in order (object keys)
  std::vector<std::string> id_strings;    // those of 6 bytes or more, in order
  std::vector<std::uint64_t> id_numbers;  // those that read as identifier_number, in order
  std::unordered_map<std::string, std::string> string_pseudonyms;
  std::unordered_map<std::uint64_t, std::uint64_t> number_pseudonyms;
  DumpSalt salt{};
};

Anonymizer make_anonymizer(std::vector<std::string> identifiers, const DumpSalt& salt);

// "anon-" + the first 6 bytes of SHA-256(salt || text) in lower-case hex; remembered per text.
std::string pseudonymize_string(Anonymizer& anonymizer, std::string_view text);

// Every occurrence of each identifier of id_strings, in list order, replaced by its pseudonym;
// each identifier works on the text the previous ones left (so inside earlier pseudonyms too).
std::string scrub_identifiers(Anonymizer& anonymizer, std::string_view text);
// The same on the text itself; false, and nothing copied, when no identifier occurs.
bool scrub_identifiers_in_place(Anonymizer& anonymizer, std::string& text);
// The scrubbed text, or nothing (and nothing copied) when no identifier occurs.
std::optional<std::string> scrubbed_if_any(Anonymizer& anonymizer, std::string_view text);

// The walk over one value, `key` being the key it sits under (none at the root), depth first:
// - a positive integer read as unsigned 64-bit under an identifying key, or equal to one of
//   id_numbers, becomes its number pseudonym; other numbers stay;
// - a non-empty string under an identifying key becomes its pseudonym as a whole; any other
//   string goes through scrub_identifiers;
// - array elements in index order under the array's key; object members in ascending key order
//   under their own keys;
// - an object key that is exactly one of the collected identifiers becomes its pseudonym.
void anonymize_value(Anonymizer& anonymizer, nlohmann::json& value, std::optional<std::string_view> key = std::nullopt);
// The same walk over a compact value, from its root (under no key).
void anonymize_value(Anonymizer& anonymizer, json::PackedJson& value);

// The user name in a path cut out: after the first of "\Users\", "/Users/", "/home/" that occurs
// (tried in that order, case-sensitive), up to the next "\" or "/" or the end, becomes "<user>".
// A path without any of them comes back unchanged.
std::string scrub_user_path(std::string_view path);

}  // namespace lcu::dump
