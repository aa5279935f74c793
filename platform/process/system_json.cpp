// The scenario's "system" object, which describes the simulated machine:
//   "system": {"sysv": 4169, "menu": 0, "bbox": null,
//              "processes": [{"type": "APPL", "creator": "RkPw", "name": "other copy",
//                             "pid": 4242, "user": "alice"}]}
// Each Gestalt answer is a number, or null for a call that fails; a missing one keeps the
// default (a system above 10.2 without Classic). The program itself is always running.
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/process.h"

namespace plat::process {
namespace {

using nlohmann::json;

// Leaves *out untouched when the key is absent, so the field keeps the SystemDescription default;
// null clears the answer, which makes that Gestalt call fail.
Result<void> ReadAnswer(const json& system, const char* key, std::optional<SInt32>* out) {
  if (!system.contains(key)) return {};
  const json& v = system[key];
  if (v.is_null()) {
    *out = std::nullopt;
    return {};
  }
  // Answers are 32-bit values; accept them signed or unsigned.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 0xFFFFFFFFull) {
    *out = SInt32(UInt32(v.get<std::uint64_t>()));
    return {};
  }
  // nlohmann stores non-negative integers as unsigned, so only negative ones reach here; values
  // above 0x7FFFFFFF in the branch above wrap, e.g. 4294967295 becomes -1. Floats and strings
  // fail.
  if (v.is_number_integer() && !v.is_number_unsigned() &&
      v.get<std::int64_t>() >= std::numeric_limits<SInt32>::min() &&
      v.get<std::int64_t>() <= std::numeric_limits<SInt32>::max()) {
    *out = SInt32(v.get<std::int64_t>());
    return {};
  }
  return Failure{std::string("system.") + key + " must be a 32-bit integer or null"};
}

// Packs exactly four bytes big-endian, the first in the top byte; a multi-byte UTF-8 character
// uses up several of the four.
std::optional<OSType> FourChars(const json& v) {
  if (!v.is_string()) return std::nullopt;
  const std::string s = v.get<std::string>();
  if (s.size() != 4) return std::nullopt;
  return (OSType(UInt8(s[0])) << 24) | (OSType(UInt8(s[1])) << 16) | (OSType(UInt8(s[2])) << 8) |
         OSType(UInt8(s[3]));
}

}  // namespace

Result<SystemDescription> ParseSystem(const json& system) {
  SystemDescription out;
  if (!system.is_object()) return Failure{"system must be an object"};
  // Unknown fields are rejected before any value is read, so a misspelt key is reported even when
  // another field is also bad.
  for (auto& [key, value] : system.items()) {
    if (key != "sysv" && key != "menu" && key != "bbox" && key != "processes")
      return Failure{"system." + key + " is not a known field"};
  }
  // Each pointer names the field ReadAnswer fills; the first bad answer stops parsing.
  for (auto [key, field] : {std::pair{"sysv", &out.sysv}, std::pair{"menu", &out.menu},
                            std::pair{"bbox", &out.bbox}}) {
    if (auto read = ReadAnswer(system, key, field); !read) return Failure{read.error()};
  }
  if (system.contains("processes")) {
    const json& list = system["processes"];
    if (!list.is_array()) return Failure{"system.processes must be a list"};
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string where = "system.processes[" + std::to_string(i) + "]";
      const json& p = list[i];
      if (!p.is_object()) return Failure{where + " must be an object"};
      // The const operator[] needs the key present, hence each contains check before it; type and
      // creator have no default.
      const auto type = p.contains("type") ? FourChars(p["type"]) : std::nullopt;
      if (!type) return Failure{where + ".type must be a four-character string"};
      const auto creator = p.contains("creator") ? FourChars(p["creator"]) : std::nullopt;
      if (!creator) return Failure{where + ".creator must be a four-character string"};
      // The default name uses the entry's simulated id: entry 0 is id 2, after the program's own
      // id 1.
      std::string name = "process " + std::to_string(i + 2);
      if (p.contains("name")) {
        if (!p["name"].is_string()) return Failure{where + ".name must be a string"};
        name = p["name"].get<std::string>();
      }
      UInt32 pid = 0;
      if (p.contains("pid")) {
        const json& v = p["pid"];
        // 0 is refused because a stored 0 means no pid was given; the upper bound keeps the value
        // within a signed 32-bit range.
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() == 0 || v.get<std::uint64_t>() > 0x7FFFFFFFull)
          return Failure{where + ".pid must be a positive process id"};
        pid = UInt32(v.get<std::uint64_t>());
      }
      std::string user = "user";
      if (p.contains("user")) {
        if (!p["user"].is_string()) return Failure{where + ".user must be a string"};
        user = p["user"].get<std::string>();
      }
      // Unknown keys are checked only after the known ones, so a bad type is reported first.
      for (auto& [key, value] : p.items()) {
        if (key != "type" && key != "creator" && key != "name" && key != "pid" && key != "user")
          return Failure{where + "." + key + " is not a known field"};
      }
      out.processes.push_back({*type, *creator, std::move(name), pid, std::move(user)});
    }
  }
  return out;
}

Result<SystemDescription> ParseSystemJson(const std::string& scenarioText) {
  // Parsing without exceptions yields a discarded value on malformed text.
  const json doc = json::parse(scenarioText, nullptr, false);
  if (doc.is_discarded()) return Failure{"the scenario is not valid JSON"};
  if (!doc.is_object()) return Failure{"the scenario must be a JSON object"};
  // A scenario with no system object gets the default description, with no listed processes.
  if (!doc.contains("system")) return SystemDescription{};
  return ParseSystem(doc["system"]);
}

}  // namespace plat::process
