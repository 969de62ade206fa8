// Every text a website error can become, in both languages, byte for byte.
#include "backend/website/website_error.hpp"

#include <gtest/gtest.h>

#include "lcu/util/ui_language.hpp"

namespace lt::backend {
namespace {

// One expected pair for an error. Null in both text fields means the expectation is built in the
// test from the code itself, so the 300-character code needs no literal.
struct Case {
  WebsiteError error;
  const char* german;
  const char* english;
};

// Lists each of the 21 table codes, both special forms with and without findings, and near misses
// in case, prefix and trailing blanks that must reach the generic text.
const Case kCases[] = {
    // The fixed texts; status and findings are not shown.
    {{"relink", {}, 0},
     "Die Verknüpfung ist abgelaufen oder wurde gesperrt. Bitte neu verknüpfen.",
     "The link expired or was revoked. Please link again."},
    {{"refresh_expired", {"x"}, 401},
     "Die Verknüpfung ist abgelaufen oder wurde gesperrt. Bitte neu verknüpfen.",
     "The link expired or was revoked. Please link again."},
    {{"invalid_refresh_token", {}, 400},
     "Die Verknüpfung ist abgelaufen oder wurde gesperrt. Bitte neu verknüpfen.",
     "The link expired or was revoked. Please link again."},
    {{"keyring", {}, 0},
     "Der Schlüsselbund des Systems ist nicht erreichbar.",
     "The system keychain is not available."},
    {{"network", {}, 503},
     "Die Website ist nicht erreichbar. Internetverbindung prüfen.",
     "The website cannot be reached. Check your internet connection."},
    {{"not_linked", {}, 0}, "Noch kein Account verknüpft.", "No account linked yet."},
    {{"no_pending", {}, 0}, "Keine laufende Verknüpfung.", "No link in progress."},
    {{"rate_limited", {}, 429},
     "Zu viele Versuche. Uploads sind auf 3 pro 10 Minuten und 20 pro Tag begrenzt.",
     "Too many attempts. Uploads are limited to 3 per 10 minutes and 20 per day."},
    {{"invalid_nonce", {}, 400},
     "Die Upload-Freigabe war abgelaufen. Bitte erneut hochladen.",
     "The upload permission expired. Please upload again."},
    {{"riot_api_error", {}, 502},
     "Die Riot-API hat einen Fehler gemeldet. Bitte später erneut versuchen.",
     "The Riot API reported an error. Please try again later."},
    {{"unknown_region", {}, 400},
     "Diese Region unterstützt die Website noch nicht.",
     "The website does not support this region yet."},
    {{"too_many_checks", {}, 429},
     "Zu viele Prüfungen für diese Verknüpfung. Bitte neu starten.",
     "Too many checks for this link request. Please start again."},
    {{"account_mismatch", {}, 409},
     "Im Client ist ein anderer Account eingeloggt als der verknüpfte.",
     "A different account than the linked one is logged in to the client."},
    {{"riot_rate_limited", {}, 503},
     "Die Riot-API ist gerade ausgelastet. Bitte in ein paar Minuten erneut versuchen.",
     "The Riot API is busy right now. Please try again in a few minutes."},
    {{"challenge_expired", {}, 410},
     "Die Verknüpfung ist abgelaufen. Bitte neu starten.",
     "The link request expired. Please start again."},
    {{"challenge_not_found", {}, 404},
     "Die Verknüpfung ist abgelaufen. Bitte neu starten.",
     "The link request expired. Please start again."},
    {{"catalog_not_ready", {}, 503},
     "Die Website lädt gerade die Item-Daten. Bitte später erneut versuchen.",
     "The website is still loading item data. Please try again later."},
    {{"linking_unavailable", {}, 503},
     "Die Verknüpfung ist auf der Website noch nicht freigeschaltet (Riot-API-Key fehlt). Export funktioniert trotzdem.",
     "Linking is not enabled on the website yet (Riot API key missing). Export still works."},
    {{"riot_account_not_found", {}, 404},
     "Die Riot-ID wurde bei Riot nicht gefunden.",
     "Riot could not find this Riot ID."},
    // Client-side limits; the answer limit is named in the text.
    {{"answer_too_large", {}, 0},
     "Die Antwort der Website ist zu groß (mehr als 4 MiB) und wurde abgebrochen.",
     "The website's answer is too large (more than 4 MiB) and was cut off."},
    {{"credentials_too_large", {}, 0},
     "Die Website hat zu große Zugangsdaten geschickt. Es wurde nichts gespeichert.",
     "The website sent credentials that are too large. Nothing was stored."},
    // The rejected snapshot's findings, in order.
    {{"plausibility_failed", {"too_many_skins", "future_date"}, 422},
     "Der Server hat den Snapshot abgelehnt (too_many_skins, future_date).",
     "The server rejected the snapshot (too_many_skins, future_date)."},
    {{"plausibility_failed", {}, 422},
     "Der Server hat den Snapshot abgelehnt ().",
     "The server rejected the snapshot ()."},
    // The schema prefix: the whole code is shown.
    {{"schema:", {}, 400},
     "Der Snapshot passt nicht zum Upload-Schema (schema:).",
     "The snapshot does not match the upload schema (schema:)."},
    {{"schema:/items/3/itemId", {"ignored"}, 400},
     "Der Snapshot passt nicht zum Upload-Schema (schema:/items/3/itemId).",
     "The snapshot does not match the upload schema (schema:/items/3/itemId)."},
    // Everything else: status and code. Case and trailing blanks matter.
    {{"schema", {}, 400}, "Website-Fehler 400 (schema)", "Website error 400 (schema)"},
    {{"Schema:x", {}, 400}, "Website-Fehler 400 (Schema:x)", "Website error 400 (Schema:x)"},
    {{"Relink", {}, 401}, "Website-Fehler 401 (Relink)", "Website error 401 (Relink)"},
    {{"network ", {}, 503}, "Website-Fehler 503 (network )", "Website error 503 (network )"},
    {{"unknown", {}, 0}, "Website-Fehler 0 (unknown)", "Website error 0 (unknown)"},
    {{"unknown", {}, 404}, "Website-Fehler 404 (unknown)", "Website error 404 (unknown)"},
    {{"", {}, 500}, "Website-Fehler 500 ()", "Website error 500 ()"},
    {{std::string(300, 'x'), {}, 418}, nullptr, nullptr},  // filled in below: the whole code
};

// Each case is checked once in German and twice in English. The code is streamed into every
// failure so the failing case can be found.
TEST(WebsiteErrorMessage, EveryTextInBothLanguages) {
  for (const Case& c : kCases) {
    // A copy of the code, so the expected generic text can be built by concatenation.
    const std::string long_code = c.error.code;
    // Only the last case has null texts, so its expected status of 418 is written here to match
    // that entry.
    const std::string german = c.german ? c.german : "Website-Fehler 418 (" + long_code + ")";
    const std::string english = c.english ? c.english : "Website error 418 (" + long_code + ")";
    {
      // The setting is limited to this block, so German is in force only for the check inside it.
      lcu::ScopedUiLanguage de(lcu::kUiGerman);
      EXPECT_EQ(website_error_message(c.error), german) << c.error.code;
    }
    // Any value but 0 is English.
    for (std::uint8_t lang : {lcu::kUiEnglish, std::uint8_t{7}}) {
      // A new scope for each value, so each check reads the language set just before it.
      lcu::ScopedUiLanguage en(lang);
      EXPECT_EQ(website_error_message(c.error), english) << c.error.code;
    }
  }
}

// The same error object must give German and then English once the global changes; the language is
// not fixed when the error is built.
TEST(WebsiteErrorMessage, TheLanguageIsReadForEveryMessage) {
  const WebsiteError error = new_website_error("no_pending");
  // The defaulted operator== compares code, findings and status, so this also pins the status 0
  // and empty findings.
  EXPECT_EQ(error, (WebsiteError{"no_pending", {}, 0}));
  lcu::ScopedUiLanguage de(lcu::kUiGerman);
  EXPECT_EQ(website_error_message(error), "Keine laufende Verknüpfung.");
  // Writes the global directly while the scoped German setting is still alive; the next call must
  // already see English.
  lcu::ui_language.store(lcu::kUiEnglish);
  EXPECT_EQ(website_error_message(error), "No link in progress.");
}

}  // namespace
}  // namespace lt::backend
