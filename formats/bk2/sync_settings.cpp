#include "formats/bk2/sync_settings.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace reelwright::bk2 {
namespace {

using Json = nlohmann::json;

// The fields of the settings that say what is plugged in, as they were found.
struct Fields {
  std::string type;  // "$type": the settings' class, then its assembly
  std::optional<std::int64_t> region, port1, port2;
  bool hasPort1 = false, hasPort2 = false;  // even with a value that is not a number in range
  std::optional<bool> leftConnected, rightConnected, famicom;
  std::optional<std::string> leftPort, rightPort, expansionPort;
};

// Where in the document a value stands: the settings object "o" and its "Controls" object are
// the only places read.
enum class Place { top, settings, controls, elsewhere };

// Reads the fields as the parser meets them, holding nothing but them and the path to the
// current value: a document deeper or larger than any settings stops the parse.
class SettingsReader final : public nlohmann::json_sax<Json> {
 public:
  Fields fields;

  bool null() override { return value(); }
  bool boolean(bool flag) override {
    if (!value()) return false;
    if (place() == Place::settings) {
      if (key_ == "LeftPortConnected") fields.leftConnected = flag;
      if (key_ == "RightPortConnected") fields.rightConnected = flag;
    } else if (place() == Place::controls && key_ == "Famicom") {
      fields.famicom = flag;
    }
    return true;
  }
  bool number_integer(number_integer_t number) override { return integer(number); }
  bool number_unsigned(number_unsigned_t number) override {
    return number <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())
               ? integer(static_cast<std::int64_t>(number))
               : integer(std::nullopt);
  }
  bool number_float(number_float_t, const string_t&) override { return integer(std::nullopt); }
  bool string(string_t& text) override {
    if (!value()) return false;
    if (place() == Place::settings && key_ == "$type") fields.type = text;
    if (place() == Place::controls) {
      if (key_ == "NesLeftPort") fields.leftPort = text;
      if (key_ == "NesRightPort") fields.rightPort = text;
      if (key_ == "FamicomExpPort") fields.expansionPort = text;
    }
    return true;
  }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    if (!value()) return false;
    Place inner = Place::elsewhere;
    if (depth_ == 0) inner = Place::top;
    if (place() == Place::top && key_ == "o") inner = Place::settings;
    if (place() == Place::settings && key_ == "Controls") inner = Place::controls;
    return enter(inner);
  }
  bool key(string_t& name) override {
    key_ = name;
    if (place() == Place::settings) {
      fields.hasPort1 = fields.hasPort1 || name == "Port1";
      fields.hasPort2 = fields.hasPort2 || name == "Port2";
    }
    return true;
  }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return value() && enter(Place::elsewhere); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  Place place() const { return depth_ == 0 ? Place::elsewhere : path_[depth_ - 1]; }
  // Counts a value; false once there are more than any settings hold.
  bool value() { return ++values_ <= kMostSettingsValues; }
  bool enter(Place inner) {
    if (depth_ == kDeepestSettings) return false;
    path_[depth_++] = inner;
    key_.clear();
    return true;
  }
  bool leave() {
    --depth_;
    key_.clear();
    return true;
  }
  // An integer field, or none for a number that is not an integer or is out of range.
  bool integer(std::optional<std::int64_t> number) {
    if (!value()) return false;
    if (place() != Place::settings) return true;
    // Each field is an int in BizHawk: a number beyond one is out of its range.
    if (number && (*number < std::numeric_limits<std::int32_t>::min() ||
                   *number > std::numeric_limits<std::int32_t>::max())) {
      number.reset();
    }
    if (key_ == "RegionOverride") fields.region = number;
    if (key_ == "Port1") fields.port1 = number;
    if (key_ == "Port2") fields.port2 = number;
    return true;
  }

  Place path_[kDeepestSettings] = {};
  int depth_ = 0;
  int values_ = 0;
  std::string key_;
};

Device deviceOf(const std::optional<std::string>& name, std::string_view missing,
                std::string& otherName) {
  const std::string_view device = name ? std::string_view(*name) : missing;
  if (device == "UnpluggedNES" || device == "UnpluggedFam") return Device::unplugged;
  if (device == "ControllerNES") return Device::gamepad;
  if (device == "FourScore") return Device::fourScore;
  otherName = device;
  return Device::other;
}

// A port of quickerNES: 0 unplugged, 1 a gamepad, `fourScore` the Four Score's half.
Device quickerNesPort(std::optional<std::int64_t> port, std::int64_t fourScore,
                      std::string& otherName) {
  if (!port || *port == 0) return Device::unplugged;
  if (*port == 1) return Device::gamepad;
  if (*port == fourScore) return Device::fourScore;
  otherName = *port == 4 || *port == 5 ? std::string("Arkanoid") : std::to_string(*port);
  return Device::other;
}

void readNesHawk(const Fields& fields, Ports& ports) {
  if (fields.famicom.value_or(false)) {
    // A Famicom's two gamepads are built in; its expansion port may hold more.
    ports.left = ports.right = Device::gamepad;
    if (deviceOf(fields.expansionPort, "UnpluggedFam", ports.otherName) == Device::other) {
      ports.left = Device::other;
    }
    return;
  }
  ports.left = deviceOf(fields.leftPort, "ControllerNES", ports.otherName);
  ports.right = deviceOf(fields.rightPort, "UnpluggedNES", ports.otherName);
}

void readQuickNes(const Fields& fields, Ports& ports) {
  if (fields.hasPort1 || fields.hasPort2) {
    ports.names = PadNames::byPort;
    ports.left = quickerNesPort(fields.port1, 2, ports.otherName);
    ports.right = quickerNesPort(fields.port2, 3, ports.otherName);
    return;
  }
  ports.left = fields.leftConnected.value_or(false) ? Device::gamepad : Device::unplugged;
  ports.right = fields.rightConnected.value_or(false) ? Device::gamepad : Device::unplugged;
}

}  // namespace

Ports readSyncSettings(std::string_view json) {
  SettingsReader reader;
  Ports ports;
  if (!Json::sax_parse(json.begin(), json.end(), &reader)) return ports;
  const Fields& fields = reader.fields;
  const std::string className = fields.type.substr(0, fields.type.find(','));
  if (className.ends_with("+NESSyncSettings")) {
    readNesHawk(fields, ports);
  } else if (className.ends_with("+QuickNESSyncSettings")) {
    readQuickNes(fields, ports);
  } else {
    return ports;
  }
  ports.known = true;
  ports.region = static_cast<int>(fields.region.value_or(0));
  return ports;
}

}  // namespace reelwright::bk2
