#pragma once
// The body of `upload_snapshot`: a snapshot of the linked player's collection, read fresh from
// the League client, sent to the website as a gzip stream with a nonce the website hands out
// for each upload; the website's summary as the page's UploadResult.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backend/website/website_client.hpp"
#include "lcu/connection/client.hpp"
#include "lcu/util/result.hpp"
#include "platform/tasks/task.hpp"

namespace lt::backend {

// In this order, the first failure giving the text: stored credentials ("not_linked"), the
// League client (not connected), the time of the snapshot, the player identity, the game
// version (and its form), the inventory (unreadable: the inventory text, never an empty
// snapshot), the signed inventory (optional evidence), the PUUID compared with the linked one
// (after all League client reads and before any website request), the upload challenge
// through with_access_token, the gzip body, a second access token, and the upload, which is
// never repeated. Error texts are in the UI language of the moment they are made.
webview::Task<lcu::Result<UploadResult, std::string>> upload_snapshot(WebsiteClient& client,
                                                                      std::optional<lcu::LcuClient> league);

// The page's summary of the website's answer; the profile path of the answer when it is a
// string, else the stored one that came with the upload's token.
UploadResult upload_result_from(const nlohmann::json& answer, std::string_view base_url,
                                std::string_view stored_profile_path);

}  // namespace lt::backend
