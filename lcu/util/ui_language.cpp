/*
 * Defines the single process-wide UI language byte; it starts as German.
 */
#include "lcu/util/ui_language.hpp"

namespace lcu {

std::atomic<std::uint8_t> ui_language{kUiGerman};

}  // namespace lcu
