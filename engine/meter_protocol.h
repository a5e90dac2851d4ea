#pragma once

#include <array>

// The names both ends of the meter channels use: the host answers and sends them, the App calls and
// reads them. Names only, so the host and the App share them without linking each other. A new call
// gets one constant in its group below, its argument keys beside it, and a row in `appCalls`.
namespace meter_protocol {

inline constexpr const char* methodChannel = "qor/meter";
inline constexpr const char* liveChannel = "qor/live";

// Calls from the App to the host.
namespace method {
inline constexpr const char* startMeter = "startMeter";
inline constexpr const char* stopMeter = "stopMeter";
inline constexpr const char* isMeterRunning = "isMeterRunning";
inline constexpr const char* setConfig = "setConfig";
inline constexpr const char* getConfig = "getConfig";
inline constexpr const char* getToday = "getToday";
inline constexpr const char* getUsage = "getUsage";
inline constexpr const char* clearUsage = "clearUsage";
inline constexpr const char* debugAddUsage = "debugAddUsage";
inline constexpr const char* getLaunchAtLogin = "getLaunchAtLogin";
inline constexpr const char* setLaunchAtLogin = "setLaunchAtLogin";
inline constexpr const char* getDeviceInfo = "getDeviceInfo";
inline constexpr const char* getNativeLogs = "getNativeLogs";
inline constexpr const char* hasMobileData = "hasMobileData";
inline constexpr const char* getNetworkType = "getNetworkType";
inline constexpr const char* isIgnoringBatteryOptimizations = "isIgnoringBatteryOptimizations";
inline constexpr const char* openNotificationSettings = "openNotificationSettings";
inline constexpr const char* openBatterySettings = "openBatterySettings";
inline constexpr const char* openAutostartSettings = "openAutostartSettings";
inline constexpr const char* shareText = "shareText";
inline constexpr const char* shareImage = "shareImage";
inline constexpr const char* updaterState = "updaterState";
inline constexpr const char* checkForUpdates = "checkForUpdates";
inline constexpr const char* getPlan = "getPlan";
inline constexpr const char* getPanel = "getPanel";
}  // namespace method

// Every call the App makes; each host answers all of them.
inline constexpr std::array appCalls = {
    method::startMeter,
    method::stopMeter,
    method::isMeterRunning,
    method::setConfig,
    method::getConfig,
    method::getToday,
    method::getUsage,
    method::clearUsage,
    method::debugAddUsage,
    method::getLaunchAtLogin,
    method::setLaunchAtLogin,
    method::getDeviceInfo,
    method::getNativeLogs,
    method::hasMobileData,
    method::getNetworkType,
    method::isIgnoringBatteryOptimizations,
    method::openNotificationSettings,
    method::openBatterySettings,
    method::openAutostartSettings,
    method::shareText,
    method::shareImage,
    method::updaterState,
    method::checkForUpdates,
    method::getPlan,
    method::getPanel,
};

// Calls from the host to the App.
namespace hostCall {
inline constexpr const char* command = "command";          // a menu command: `name`, `arg`
inline constexpr const char* meterConfig = "meterConfig";  // a menu-bar choice: one config key and its value
inline constexpr const char* updater = "updater";          // the updater's state map
inline constexpr const char* panel = "panel";              // the map of getPanel, when its value changes
}  // namespace hostCall

// Argument keys.
namespace arg {
inline constexpr const char* from = "from";        // getUsage: first day, "yyyy-MM-dd"
inline constexpr const char* to = "to";            // getUsage: last day, inclusive
inline constexpr const char* enabled = "enabled";  // setLaunchAtLogin
inline constexpr const char* text = "text";        // shareText, shareImage
inline constexpr const char* subject = "subject";  // shareText
inline constexpr const char* title = "title";      // shareText, shareImage
inline constexpr const char* anchor = "anchor";    // shareText, shareImage: [left, top, width, height]
inline constexpr const char* png = "png";          // shareImage: the image bytes
inline constexpr const char* name = "name";        // shareImage: file name; command: the command
inline constexpr const char* commandArg = "arg";   // command: its number
}  // namespace arg

// The configuration keys of setConfig, getConfig and meterConfig.
namespace config {
inline constexpr const char* unitBits = "unitBits";
inline constexpr const char* iconMode = "iconMode";
inline constexpr const char* menuBarStyle = "menuBarStyle";
inline constexpr const char* accent = "accent";  // 0xAARRGGBB
// The data plan: the allowance in bytes (0: no plan), the day of the month its cycle starts on
// (1–31), and the traffic that counts, "mobile" or "all".
inline constexpr const char* planBytes = "planBytes";
inline constexpr const char* planResetDay = "planResetDay";
inline constexpr const char* planScope = "planScope";
}  // namespace config

// The reply of getPlan: the three config keys above ("planBytes" 0 alone when there is no plan),
// the current cycle's first day and the first day of the next one ("yyyy-MM-dd"), the bytes used in
// it so far and the highest warning level reached (0, 75, 90 or 100).
namespace plan {
inline constexpr const char* cycleStart = "cycleStart";
inline constexpr const char* cycleEnd = "cycleEnd";
inline constexpr const char* used = "used";
inline constexpr const char* level = "level";
}  // namespace plan

// The reply of getPanel and the argument of the host's "panel" call: whether the desktop can show the
// panel item now (a StatusNotifierItem host is there, or an XEmbed tray).
namespace panel {
inline constexpr const char* available = "available";
}  // namespace panel

// The keys of one live event: rates in bytes per second, the network type, and the time in
// milliseconds since the epoch.
namespace live {
inline constexpr const char* rx = "rx";
inline constexpr const char* tx = "tx";
inline constexpr const char* net = "net";
inline constexpr const char* ts = "ts";
}  // namespace live

}  // namespace meter_protocol
