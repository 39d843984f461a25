// `Helper`'s haptics, screen tests and casing (its value conversions live with the store code).

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <stdexcept>

#include "engine/core/component.h"
#include "engine/core/runtime.h"
#include "engine/ui/event_system.h"
#include "platform/haptics/haptics.h"
#include "sdk/data/data_model.h"
#include "sdk/data/helper.h"
#include "sdk/feedback/timer.h"
#include "sdk/services/outside_services.h"

namespace sdk {


void Helper::Vibrate(VibrationType vibrationType) {
  if (!DataModel::IsVibrationOpen().Value()) return;
  platform::HapticPattern pattern{};
  switch (vibrationType) {
    case VibrationType::Light:
    case VibrationType::Click: pattern = platform::HapticPattern::LightImpact; break;
    case VibrationType::Medium: pattern = platform::HapticPattern::MediumImpact; break;
    case VibrationType::Success: pattern = platform::HapticPattern::Success; break;
    case VibrationType::Fail: pattern = platform::HapticPattern::Failure; break;
    case VibrationType::Hard: pattern = platform::HapticPattern::HeavyImpact; break;
    case VibrationType::MenuButton:
    default: return;
  }
  Outside().haptics->Play(pattern);
}

void Helper::VibrateSeries(engine::Component& clasim, VibrationType vibrationType, float tickDuration) {
  if (!DataModel::IsVibrationOpen().Value() || !isNextVibrateReady) return;
  if (vibrateTimer.Get()) clasim.StopRoutine(vibrateTimer);
  isNextVibrateReady = false;
  Vibrate(vibrationType);
  vibrateTimer = clasim.StartRoutine(Timer::RunAfter(tickDuration, [] { isNextVibrateReady = true; }));
}

namespace {

engine::Runtime& CurrentRuntime(const char* what) {
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) throw std::logic_error(std::string("Helper.") + what + ": no running game");
  return *rt;
}

float ScreenRatio() {
  const engine::Vec2 size = CurrentRuntime("screen test").ScreenSize();
  return size.y / size.x;
}

std::string FromUnicode(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

bool Helper::EventCheck() {
  engine::Scene& scene = CurrentRuntime("EventCheck").GetScene();
  // Without an event system there is nothing to ask; say so plainly instead of reading through a
  // missing one.
  const engine::EventSystem* events = scene.FindSystem<engine::EventSystem>();
  if (!events) throw std::logic_error("Helper.EventCheck: the scene has no UI event system");
  const engine::Node* selected = events->Selected();
  return selected == nullptr || selected->Layer() != 5;
}

float Helper::Remap(float currentValue, float limit1, float limit2, float output1, float output2) {
  return (currentValue - limit1) / (limit2 - limit1) * (output2 - output1) + output1;
}

float Helper::GetWidthForPanel(float defaultWidth, float defaultHeight) {
  const engine::Vec2 size = CurrentRuntime("GetWidthForPanel").ScreenSize();
  return size.x / size.y * defaultWidth / (defaultWidth / defaultHeight);
}

bool Helper::isIpad() { return ScreenRatio() <= 1.34f; }
bool Helper::isIphone8_iphone5() {
  const float r = ScreenRatio();
  return r >= 1.36f && r < 2.0f;
}
bool Helper::isIphoneX() { return ScreenRatio() >= 2.0f; }

std::string Helper::ToPascalCase(const std::string& str) {
  const icu::Locale us("en", "US");
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(str);
  text.toLower(us);
  text.toTitle(nullptr, us);
  return FromUnicode(text);
}

std::string Helper::ToUpperCase(const std::string& str) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(str);
  text.toUpper(icu::Locale("en", "US"));
  return FromUnicode(text);
}

std::string Helper::WhereIs(const std::string& _file, const std::string& _type) {
  (void)_file;
  (void)_type;
  return {};
}

}  // namespace sdk
