/*
 * Gives libcurl easy, share and string-list handles unique_ptr ownership. Each is released by its
 * matching libcurl cleanup call when the pointer is reset or destroyed.
 */
#pragma once
// Owning wrappers for libcurl handles.
#include <curl/curl.h>

#include <memory>

namespace lcu::curl {

struct EasyDeleter {
  void operator()(CURL* h) const noexcept { curl_easy_cleanup(h); }
};
struct ShareDeleter {
  void operator()(CURLSH* h) const noexcept { curl_share_cleanup(h); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const noexcept { curl_slist_free_all(l); }
};

using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using SharePtr = std::unique_ptr<CURLSH, ShareDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

}  // namespace lcu::curl
