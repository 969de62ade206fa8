# Build-time settings of the program: its version (the project's, CMakeLists.txt), the outside
# addresses it talks to and the key it trusts for updates. Each is a cache variable (set with -DNAME=value) and ends up as a constant in
# ${CMAKE_BINARY_DIR}/generated/lt_settings.hpp. The page's content security policy is built
# from the two image origins, so changing them here changes what the page may load.
#
# A test build can point the website and the mirror at loopback fakes by setting
# LT_WEBSITE_BASE_URL / LT_COMMUNITY_MIRROR_ORIGIN before this file is included (or on the
# command line); the update endpoint follows the website unless set on its own.

set(LT_WEBSITE_BASE_URL "https://velmora.corvelle.dev" CACHE STRING
  "Base address of the Velmora website API (https, no trailing /)")
set(LT_COMMUNITY_MIRROR_ORIGIN "https://raw.communitydragon.org" CACHE STRING
  "Origin of the community mirror of the game's static data (JSON and images)")
set(LT_GAME_CDN_ORIGIN "https://ddragon.leagueoflegends.com" CACHE STRING
  "Origin of the game maker's static-data CDN (images)")
set(LT_UPDATE_ENDPOINT "" CACHE STRING
  "Update manifest address with {{target}}, {{arch}}, {{current_version}}; empty: the website's /api/v1/updates path")
set(LT_UPDATE_PUBKEY
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMzcyMjQyRkVFNTVERTFGMQpSV1R4NFYzbC9rSWlONndPZFdBMmpyYXpPN2RwTXE1dWc0Njk4cDVkbGd2Qml3V1E1V0l3MytqQgo="
  CACHE STRING "Update-signing public key: base64 of a minisign public-key file")

set(_lt_update_endpoint "${LT_UPDATE_ENDPOINT}")
if(_lt_update_endpoint STREQUAL "")
  set(_lt_update_endpoint "${LT_WEBSITE_BASE_URL}/api/v1/updates/{{target}}/{{arch}}/{{current_version}}")
endif()

set(LT_SETTINGS_WEBSITE_BASE_URL "${LT_WEBSITE_BASE_URL}")
if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "the project version must be MAJOR.MINOR.PATCH, got '${PROJECT_VERSION}'")
endif()
set(LT_SETTINGS_COMMUNITY_MIRROR_ORIGIN "${LT_COMMUNITY_MIRROR_ORIGIN}")
set(LT_SETTINGS_GAME_CDN_ORIGIN "${LT_GAME_CDN_ORIGIN}")
set(LT_SETTINGS_UPDATE_ENDPOINT "${_lt_update_endpoint}")
set(LT_SETTINGS_UPDATE_PUBKEY "${LT_UPDATE_PUBKEY}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/lt_settings.hpp.in"
  "${CMAKE_BINARY_DIR}/generated/lt_settings.hpp" @ONLY)
