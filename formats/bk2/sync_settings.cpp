#include "formats/bk2/sync_settings.h"

#include <nlohmann/json.hpp>
#include <string>

namespace reelwright::bk2 {
namespace {

using Json = nlohmann::json;

Device deviceOf(const Json& value, std::string& otherName) {
  if (!value.is_string()) return Device::unplugged;
  const std::string name = value.get<std::string>();
  if (name == "UnpluggedNES" || name == "UnpluggedFam") return Device::unplugged;
  if (name == "ControllerNES") return Device::gamepad;
  if (name == "FourScore") return Device::fourScore;
  otherName = name;
  return Device::other;
}

Device quickNesPort(const Json& value, int fourScore, std::string& otherName) {
  if (!value.is_number_integer()) return Device::unplugged;
  const int port = value.get<int>();
  if (port == 0) return Device::unplugged;
  if (port == 1) return Device::gamepad;
  if (port == fourScore) return Device::fourScore;
  otherName = port == 4 || port == 5 ? std::string("Arkanoid") : std::to_string(port);
  return Device::other;
}

void readNesHawk(const Json& settings, Ports& ports) {
  const Json& controls = settings.value("Controls", Json::object());
  if (!controls.is_object()) return;
  ports.known = true;
  if (controls.value("Famicom", false)) {
    // A Famicom's two gamepads are built in; its expansion port may hold more.
    ports.left = ports.right = Device::gamepad;
    if (deviceOf(controls.value("FamicomExpPort", Json()), ports.otherName) == Device::other) {
      ports.left = Device::other;
    }
    return;
  }
  ports.left = deviceOf(controls.value("NesLeftPort", Json()), ports.otherName);
  ports.right = deviceOf(controls.value("NesRightPort", Json()), ports.otherName);
}

void readQuickNes(const Json& settings, Ports& ports) {
  ports.known = true;
  if (settings.contains("Port1") || settings.contains("Port2")) {
    ports.left = quickNesPort(settings.value("Port1", Json()), 2, ports.otherName);
    ports.right = quickNesPort(settings.value("Port2", Json()), 3, ports.otherName);
    return;
  }
  ports.left = settings.value("LeftPortConnected", false) ? Device::gamepad : Device::unplugged;
  ports.right = settings.value("RightPortConnected", false) ? Device::gamepad : Device::unplugged;
}

}  // namespace

Ports readSyncSettings(std::string_view json) try {
  Ports ports;
  const Json parsed = Json::parse(json.begin(), json.end(), nullptr, false);
  if (!parsed.is_object() || !parsed.contains("o") || !parsed["o"].is_object()) return ports;
  const Json& settings = parsed["o"];
  const std::string type = settings.value("$type", std::string());
  const std::string className = type.substr(0, type.find(','));
  if (className.ends_with("+NESSyncSettings")) {
    readNesHawk(settings, ports);
  } else if (className.ends_with("+QuickNESSyncSettings")) {
    readQuickNes(settings, ports);
  } else {
    return ports;
  }
  const Json& region = settings.value("RegionOverride", Json(0));
  if (region.is_number_integer()) ports.region = region.get<int>();
  return ports;
} catch (const Json::exception&) {
  return {};  // a value of another type than the settings have
}

}  // namespace reelwright::bk2
