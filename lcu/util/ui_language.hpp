#pragma once
// The language of every user-facing text, one byte for the whole process: 0 is German (the value
// at start), any other value English. The page's language switch is its only writer; each
// bilingual message reads it once, at the moment the message is made. Atomic because the writer
// and the readers run on different threads; relaxed because nothing else is ordered by it.
#include <atomic>
#include <cstdint>
#include <string_view>

namespace lcu {

inline constexpr std::uint8_t kUiGerman = 0;
inline constexpr std::uint8_t kUiEnglish = 1;

extern std::atomic<std::uint8_t> ui_language;

inline bool ui_is_german() noexcept { return ui_language.load(std::memory_order_relaxed) == kUiGerman; }

// The German or the English text, as the UI language says right now.
inline std::string_view pick_text(std::string_view german, std::string_view english) noexcept {
  return ui_is_german() ? german : english;
}

// Sets the UI language for the lifetime of the object and restores the old value afterwards
// (tests; the running program only ever stores through `ui_language`).
class ScopedUiLanguage {
 public:
  explicit ScopedUiLanguage(std::uint8_t value) noexcept
      : saved_(ui_language.exchange(value, std::memory_order_relaxed)) {}
  ~ScopedUiLanguage() { ui_language.store(saved_, std::memory_order_relaxed); }
  ScopedUiLanguage(const ScopedUiLanguage&) = delete;
  ScopedUiLanguage& operator=(const ScopedUiLanguage&) = delete;

 private:
  std::uint8_t saved_;
};

}  // namespace lcu
