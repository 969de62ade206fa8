/*
 * Turns a website error into the one line of text shown on the page, in German or English, using
 * the UI language read at the moment of each call. A fixed table maps known codes to their two
 * texts. A code without a row falls through, in order, to the findings text for a rejected
 * snapshot, to the schema text, and finally to a generic text naming status and code.
 * new_website_error builds the client-side form, with status 0 and no findings. The table is
 * scanned first, so a code listed there never reaches the later branches.
 */
#include "backend/website/website_error.hpp"

#include <array>

#include "lcu/util/ui_language.hpp"

namespace lt::backend {

namespace {

// One table row: a code and its two texts. The views point at string literals or at the shared
// constants below, so every row stays valid for the whole program.
struct FixedText {
  std::string_view code;
  std::string_view german;
  std::string_view english;
};

// Shared by the three codes that mean the stored link is gone; each asks the user to link again.
constexpr std::string_view kRelinkDe = "Die Verknüpfung ist abgelaufen oder wurde gesperrt. Bitte neu verknüpfen.";
constexpr std::string_view kRelinkEn = "The link expired or was revoked. Please link again.";
// Shared by both challenge codes: an expired challenge and a missing one both ask the user to
// start over.
constexpr std::string_view kChallengeDe = "Die Verknüpfung ist abgelaufen. Bitte neu starten.";
constexpr std::string_view kChallengeEn = "The link request expired. Please start again.";

// Codes in one group share their text. "unknown" has none: it takes the generic text.
constexpr std::array<FixedText, 21> kFixedTexts = {{
    {"relink", kRelinkDe, kRelinkEn},
    {"refresh_expired", kRelinkDe, kRelinkEn},
    {"invalid_refresh_token", kRelinkDe, kRelinkEn},
    {"keyring", "Der Schlüsselbund des Systems ist nicht erreichbar.", "The system keychain is not available."},
    {"network", "Die Website ist nicht erreichbar. Internetverbindung prüfen.",
     "The website cannot be reached. Check your internet connection."},
    {"not_linked", "Noch kein Account verknüpft.", "No account linked yet."},
    {"no_pending", "Keine laufende Verknüpfung.", "No link in progress."},
    {"rate_limited", "Zu viele Versuche. Uploads sind auf 3 pro 10 Minuten und 20 pro Tag begrenzt.",
     "Too many attempts. Uploads are limited to 3 per 10 minutes and 20 per day."},
    {"invalid_nonce", "Die Upload-Freigabe war abgelaufen. Bitte erneut hochladen.",
     "The upload permission expired. Please upload again."},
    {"riot_api_error", "Die Riot-API hat einen Fehler gemeldet. Bitte später erneut versuchen.",
     "The Riot API reported an error. Please try again later."},
    {"unknown_region", "Diese Region unterstützt die Website noch nicht.",
     "The website does not support this region yet."},
    {"too_many_checks", "Zu viele Prüfungen für diese Verknüpfung. Bitte neu starten.",
     "Too many checks for this link request. Please start again."},
    {"account_mismatch", "Im Client ist ein anderer Account eingeloggt als der verknüpfte.",
     "A different account than the linked one is logged in to the client."},
    {"riot_rate_limited", "Die Riot-API ist gerade ausgelastet. Bitte in ein paar Minuten erneut versuchen.",
     "The Riot API is busy right now. Please try again in a few minutes."},
    {"challenge_expired", kChallengeDe, kChallengeEn},
    {"challenge_not_found", kChallengeDe, kChallengeEn},
    {"catalog_not_ready", "Die Website lädt gerade die Item-Daten. Bitte später erneut versuchen.",
     "The website is still loading item data. Please try again later."},
    {"linking_unavailable",
     "Die Verknüpfung ist auf der Website noch nicht freigeschaltet (Riot-API-Key fehlt). Export funktioniert "
     "trotzdem.",
     "Linking is not enabled on the website yet (Riot API key missing). Export still works."},
    {"riot_account_not_found", "Die Riot-ID wurde bei Riot nicht gefunden.", "Riot could not find this Riot ID."},
    // The website's answer limit, named in the text (website_client.hpp holds it).
    {"answer_too_large", "Die Antwort der Website ist zu groß (mehr als 4 MiB) und wurde abgebrochen.",
     "The website's answer is too large (more than 4 MiB) and was cut off."},
    {"credentials_too_large", "Die Website hat zu große Zugangsdaten geschickt. Es wurde nichts gespeichert.",
     "The website sent credentials that are too large. Nothing was stored."},
}};

}  // namespace

// Status 0 and empty findings mark the error as client-side. For a code with no table row, the
// generic text then reads e.g. "Website error 0 (unknown)".
WebsiteError new_website_error(std::string_view code) { return WebsiteError{std::string(code), {}, 0}; }

std::string website_error_message(const WebsiteError& error) {
  // Read on every call rather than kept, so a language switch shows in the very next message.
  const bool german = lcu::ui_is_german();
  // Linear scan of the 21 rows with an exact byte comparison: "Relink", or "network " with a
  // trailing blank, finds no row and ends in the generic text. For a matched row, status and
  // findings are not used.
  for (const FixedText& fixed : kFixedTexts) {
    if (fixed.code == error.code) return std::string(german ? fixed.german : fixed.english);
  }
  // Findings are joined with ", " in the server's order inside parentheses. With no findings, the
  // text ends in "().".
  if (error.code == "plausibility_failed") {
    std::string out(german ? "Der Server hat den Snapshot abgelehnt (" : "The server rejected the snapshot (");
    for (std::size_t i = 0; i < error.findings.size(); ++i) {
      if (i > 0) out += ", ";
      out += error.findings[i];
    }
    return out + ").";
  }
  // Case-sensitive prefix test, met by the bare "schema:" as well. The whole code, not just the
  // part after the prefix, goes inside the parentheses, e.g. "(schema:/items/3/itemId)".
  if (error.code.starts_with("schema:")) {
    return std::string(german ? "Der Snapshot passt nicht zum Upload-Schema ("
                              : "The snapshot does not match the upload schema (") +
           error.code + ").";
  }
  // Fallback, also for "unknown", which has no row: status 404 and code "x" give "Website error
  // 404 (x)". An empty code gives "()".
  return std::string(german ? "Website-Fehler " : "Website error ") + std::to_string(error.status) + " (" + error.code +
         ")";
}

}  // namespace lt::backend
