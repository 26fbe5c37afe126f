#pragma once

// The device configuration: bits of the setting OPMODESETTINGS, set in the service mode.
namespace OpModeSettings {
constexpr int HYGIENE_FILTER = 2;
constexpr int GAS_TYPE_SELECTION = 4;
constexpr int BODY_LENGTH_ENTRY = 8;
constexpr int EMERGENCY_KEY_BILEVEL = 16;
constexpr int LOW_AUDIO_VOLUME = 32;
constexpr int ALARM_LED_OFF = 64;
} // namespace OpModeSettings

// True when OPMODESETTINGS has any bit of the mask; false without a data pool.
bool isOpModeSettingSet(int mask);

// Remaining hygiene-filter life in percent: 100 - HygFilter_s x 100 / 86400, at least 0.
int getHygFilterPercent();
