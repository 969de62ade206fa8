#pragma once
// Typed-binding descriptions of the connection status and the two records inside it, so the
// page's type definitions are generated from the same shapes the status writer produces.
#include "lcu/util/type_meta.hpp"

namespace lcu {

// Where the three types are declared (lcu/connection/connection_status.hpp); a test checks that each line
// still opens its declaration.
inline constexpr meta::DeclPlace kCredentialSourcePlace{"lcu/connection/connection_status.hpp", 16};
inline constexpr meta::DeclPlace kSummonerBriefPlace{"lcu/connection/connection_status.hpp", 33};
inline constexpr meta::DeclPlace kConnectionStatusPlace{"lcu/connection/connection_status.hpp", 42};

// `lcu::watcher::ConnectionStatus`: a union tagged "state", camelCase variants and fields.
const meta::TypeMeta& connection_status_meta();
// `lcu::discovery::CredentialSource`: a union tagged "kind".
const meta::TypeMeta& credential_source_meta();
// `lcu::watcher::SummonerBrief`: a camelCase record.
const meta::TypeMeta& summoner_brief_meta();

}  // namespace lcu
