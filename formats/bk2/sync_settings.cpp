#include "formats/bk2/sync_settings.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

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

// The names of the enumerations' values: NesHawk's region, and quickerNES's two ports.
struct EnumName {
  std::string_view name;
  std::int64_t value;
};
constexpr EnumName kRegions[] = {{"Default", 0}, {"NTSC", 1}, {"PAL", 2}, {"Dendy", 3}};
constexpr EnumName kPort1[] = {{"Unplugged", 0},   {"Gamepad", 1},     {"FourScore", 2},
                               {"ArkanoidNES", 4}, {"ArkanoidFam", 5}, {"ArkanoidFami", 5}};
constexpr EnumName kPort2[] = {
    {"Unplugged", 0}, {"Gamepad", 1}, {"FourScore", 3}, {"FourScore2", 3}};

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The value an enumeration's text names: one of its names in any letter case, or a number
// written as text; nothing for anything else.
template <std::size_t kCount>
std::optional<std::int64_t> enumValue(std::string_view text, const EnumName (&names)[kCount]) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  for (const EnumName& name : names) {
    if (equalNoCase(text, name.name)) return name.value;
  }
  std::int64_t number = 0;
  std::string_view digits = text;
  const bool negative = digits.starts_with('-');
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (negative) number = -number;
  if (number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return number;
}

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
    // An enumeration read by its name, as BizHawk's JSON reader reads one.
    if (place() == Place::settings) {
      if (key_ == "RegionOverride") fields.region = enumValue(text, kRegions);
      if (key_ == "Port1") fields.port1 = enumValue(text, kPort1);
      if (key_ == "Port2") fields.port2 = enumValue(text, kPort2);
    }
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
Device quickerNesPort(std::int64_t port, std::int64_t fourScore, std::string& otherName) {
  if (port == 0) return Device::unplugged;
  if (port == 1) return Device::gamepad;
  if (port == fourScore) return Device::fourScore;
  otherName = port == 4 || port == 5 ? std::string("Arkanoid") : std::to_string(port);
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

// The settings' defaults, where a field is missing or not of its kind: quickerNES's Port1 a
// gamepad and Port2 unplugged, QuickNES's left port connected and its right one not.
void readQuickNes(const Fields& fields, Ports& ports) {
  ports.quickNes = true;
  if (fields.hasPort1 || fields.hasPort2) {
    ports.names = PadNames::byPort;
    ports.left = quickerNesPort(fields.port1.value_or(1), 2, ports.otherName);
    ports.right = quickerNesPort(fields.port2.value_or(0), 3, ports.otherName);
    return;
  }
  ports.left = fields.leftConnected.value_or(true) ? Device::gamepad : Device::unplugged;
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
