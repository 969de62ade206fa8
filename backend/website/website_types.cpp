/*
 * Gives each website result type a JSON text and a type description by handing the type to the
 * generic lcu helpers.
 */
#include "backend/website/website_types.hpp"

#include "lcu/util/record_meta.hpp"
#include "lcu/util/record_writer.hpp"

namespace lt::backend {

std::string to_json(const IconName& name) { return lcu::json::to_json(name); }
std::string to_json(const LinkChallenge& challenge) { return lcu::json::to_json(challenge); }
std::string to_json(const AccountLink& link) { return lcu::json::to_json(link); }
std::string to_json(const UploadResult& result) { return lcu::json::to_json(result); }
std::string to_json(const LinkCheck& check) { return lcu::json::to_json(check); }

// Each returns the reference that describe gives for its type; the caller does not own it.
const lcu::meta::TypeMeta& icon_name_meta() { return lcu::meta::describe<IconName>(); }
const lcu::meta::TypeMeta& link_challenge_meta() { return lcu::meta::describe<LinkChallenge>(); }
const lcu::meta::TypeMeta& account_link_meta() { return lcu::meta::describe<AccountLink>(); }
const lcu::meta::TypeMeta& upload_result_meta() { return lcu::meta::describe<UploadResult>(); }
const lcu::meta::TypeMeta& link_check_meta() { return lcu::meta::describe<LinkCheck>(); }

}  // namespace lt::backend
