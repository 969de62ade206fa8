/*
 * Builds the fixed app_info answer from the compiled version and notice.
 */
#include "backend/app_types.hpp"

namespace lt::backend {

AppInfo current_app_info() { return AppInfo{std::string(kAppVersion), std::string(kDisclaimer)}; }

}  // namespace lt::backend
