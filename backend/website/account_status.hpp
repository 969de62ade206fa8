#pragma once
// The body of `account_status`: whether this device is linked with a website account, the
// link challenge in progress while it is not, and, online, what the website reports about the
// account. Website failures never fail it: a link the website has ended reads as not linked,
// every other failure leaves the answer from the stored record.
#include "backend/website/website_client.hpp"
#include "platform/tasks/task.hpp"

namespace lt::backend {

// In this order: an expired pending link is dropped for good (else its challenge is copied);
// without a stored record, not linked (with that challenge), whatever `online` says; with one,
// linked with the stored Riot ID and profile address and no challenge; online, "/api/v1/me"
// (through with_access_token) may replace the Riot ID and profile address and fills the last
// upload and visibility. Only the code "relink" turns the answer into the offline one afresh.
webview::Task<AccountLink> read_account_link(WebsiteClient& client, bool online);

}  // namespace lt::backend
